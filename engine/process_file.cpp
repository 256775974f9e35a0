// The steps of one file's road: the input opened and checked, the output's
// temporary file and the replace question, the conversion, the rename.
#include "engine/process_file.h"

#include <optional>
#include <string>
#include <vector>

#include "check/reading_check.h"
#include "engine/check_marks.h"
#include "engine/convert.h"
#include "engine/verified_conversion.h"
#include "engine/wrong_byte_sink.h"
#include "files/discard_sink.h"
#include "files/file.h"
#include "files/host_path.h"
#include "files/same_file.h"
#include "host/output_file.h"
#include "text/line_ends.h"

namespace {

bool means_yes(int key)
{
    return key == 'y' || key == 'Y' || key == '\r';
}

const int no_more_answers = -1;

// Whether an existing output is to be replaced, as the settings say or the
// user answers; how the file ends when it is not.
std::optional<Outcome> replace_refused(const char* input, const char* output,
                                       const Settings& settings, Reporter& reporter)
{
    if (settings.replace == Replace::always) return std::nullopt;
    const int key = reporter.replace_answer(output);
    if (means_yes(key)) return std::nullopt;
    if (key == no_more_answers) {
        reporter.no_answer(input, output);
        return Outcome::not_converted;
    }
    reporter.skipping(input, output);
    return Outcome::skipped;
}

// Looks at what stands under the output's name and makes the temporary
// file (so that an output that cannot be written is reported without a
// question), then asks when something stands there. How the file ends
// here, if it does; nothing when the conversion can begin.
std::optional<Outcome> prepare_output(OutputFile& out, const File& in, HostPath& path,
                                      const std::string& out_name, const Settings& settings,
                                      Reporter& reporter)
{
    const OutputFile::Place place = out.place();
    if (place == OutputFile::Place::unusable) {
        reporter.cannot_open(out_name.c_str(), "output", out.error());
        return Outcome::not_converted;
    }
    // Only an output that exists can be the input itself.
    if (place == OutputFile::Place::taken && same_file(in.id(), out.host_path())) {
        reporter.onto_itself(path.full());
        return Outcome::not_converted;
    }
    if (place == OutputFile::Place::taken && settings.replace == Replace::never) {
        reporter.kept(path.full(), out_name.c_str());
        return Outcome::skipped;
    }
    if (settings.check) return std::nullopt;
    if (!out.create(in.permissions())) {
        reporter.cannot_open(out_name.c_str(), "output", out.error());
        return Outcome::not_converted;
    }
    if (place == OutputFile::Place::taken) {
        if (const std::optional<Outcome> refused =
                replace_refused(path.full(), out_name.c_str(), settings, reporter)) {
            out.discard();
            return refused;
        }
    }
    return std::nullopt;
}

// What a commit that did not put the output in place means for the file.
Outcome commit_failure(OutputFile::Commit result, const char* input, const char* output,
                       int error, Reporter& reporter)
{
    switch (result) {
    case OutputFile::Commit::same_as_input:
        reporter.onto_itself(input);
        return Outcome::not_converted;
    case OutputFile::Commit::write_failed:
        reporter.write_error(output, error);
        return Outcome::fatal;
    default:
        reporter.cannot_open(output, "output", error);
        return Outcome::not_converted;
    }
}

// --check: the conversion into a sink that keeps nothing (checked as it
// runs with --verify); the output is counted as written, so that a later
// input with the same output is refused as in a real run.
Outcome check_file(File& in, const ConversionNames& names, const Settings& settings,
                   Reporter& reporter, RunOutputs& written, const char* input)
{
    DiscardSink nowhere;
    CONVERSION_SINK(sink, nowhere);
    const Converted converted = settings.verify
                                    ? convert_verified(in, nowhere, names, settings, reporter)
                                    : convert_passes(in, sink, names, settings, reporter);
    if (converted.outcome != Outcome::converted) return converted.outcome;
    written.add(names.output, input);
    reporter.end_line(names.input, names.output, converted.line_count, settings.console_lines,
                      true);
    if (converted.paren_level != 0) reporter.nesting(converted.paren_level);
    return Outcome::converted;
}

constexpr size_t check_block = 64 * 1024;

// The next block of the input, read again from its start, into the check;
// false at its end or (read_failed) after a failure.
bool feed_input(File& in, ReadingCheck& check, uint32_t& line_ends, bool& after_cr,
                bool& read_failed)
{
    uint16_t n = UINT16_MAX;
    const char* run = in.peek_bytes(n);
    if (n == 0) {
        read_failed = !in.good() && !in.eof();
        return false;
    }
    check.input(run, n);
    line_ends += count_line_ends(run, n, after_cr);
    in.skip_bytes(n);
    return true;
}

// --verify: the input read again from its start beside the output's
// temporary file, both in blocks, as the output check wants them (the
// input while little of it waits, else the output), the marks first.
// Nothing when the two read alike; else how the file ends (reported).
std::optional<Outcome> verify_written(File& in, OutputFile& out, const CheckMarks& marks,
                                      const ConversionNames& names, Reporter& reporter)
{
    ReadingCheck check;
    marks.give_to(check);
    in.clear();
    in.seekp(0);
    std::vector<char> block(check_block);
    uint64_t out_offset = 0;
    uint32_t line_ends = 0;
    bool after_cr = false;
    bool read_failed = false;
    bool more_in = in.good();
    bool more_out = true;
    while ((more_in || more_out) && !check.differs()) {
        if (more_in && (check.input_waiting() < check_block || !more_out)) {
            more_in = feed_input(in, check, line_ends, after_cr, read_failed);
            if (!read_failed) continue;
            reporter.gave_up(names.input, GiveUp::read_error, in.error(), line_ends + 1);
            return Outcome::not_converted;
        }
        const long got = out.read_back(out_offset, block.data(), block.size());
        if (got < 0) {
            reporter.write_error(names.output, out.error());
            return Outcome::fatal;
        }
        more_out = got > 0;
        check.output(block.data(), static_cast<size_t>(got));
        out_offset += static_cast<uint64_t>(got);
    }
    const Verdict verdict = check.finish();
    if (verdict.same) return std::nullopt;
    reporter.check_differs(names.input, verdict.input_line, verdict.output_line);
    return Outcome::not_converted;
}

}  // namespace

// The order: the input opened and checked; the output prepared (its
// temporary file, the question); the conversion; with --verify the check of
// the output against the input; the rename. Every way out
// before the rename removes the temporary file.
Outcome process_file(String* name, const Settings& settings, Reporter& reporter,
                     RunOutputs& written)
{
    HostPath path(name->str());
    const std::string out_name =
        settings.output_dir + path.base() + std::string(settings.out_ext.str());
    if (const char* earlier = written.input_of(out_name.c_str())) {
        reporter.written_earlier(path.full(), out_name.c_str(), earlier);
        return Outcome::not_converted;
    }

    File in(nullptr, File::Kind::WRITE, File::Existence::EITHER);
    if (in.open(path.full(), File::Kind::READ, File::Existence::MUST_BE_NEW) != File::Status::OPEN) {
        reporter.cannot_open(path.full(), "input", in.error());
        return Outcome::not_converted;
    }

    OutputFile out(out_name.c_str());
    if (const std::optional<Outcome> ended =
            prepare_output(out, in, path, out_name, settings, reporter))
        return *ended;

    const ConversionNames names{in.name(), out_name.c_str()};
    if (settings.check) return check_file(in, names, settings, reporter, written, path.full());
    CheckMarks marks;
    CONVERSION_SINK(sink, out.file());
    const Converted converted =
        convert_passes(in, sink, names, settings, reporter, settings.verify ? &marks : nullptr);
    if (converted.outcome != Outcome::converted) return converted.outcome;
    if (settings.verify) {
        if (const std::optional<Outcome> ended = verify_written(in, out, marks, names, reporter))
            return *ended;
    }
    const OutputFile::Commit result = out.commit(in.id());
    if (result != OutputFile::Commit::done)
        return commit_failure(result, path.full(), out_name.c_str(), out.error(), reporter);
    written.add(out_name.c_str(), path.full());
    show_conversion_end(names, converted, settings.console_lines, reporter);
    return Outcome::converted;
}
