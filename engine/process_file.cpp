// The steps of one file's road: the input opened and checked, the output's
// temporary file and the replace question, the conversion, the rename.
#include "engine/process_file.h"

#include <optional>
#include <string>

#include "engine/convert.h"
#include "files/discard_sink.h"
#include "files/file.h"
#include "files/host_path.h"
#include "files/same_file.h"
#include "host/output_file.h"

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

// --check: the conversion into a sink that keeps nothing; the output is
// counted as written, so that a later input with the same output is
// refused as in a real run.
Outcome check_file(File& in, const ConversionNames& names, const Settings& settings,
                   Reporter& reporter, RunOutputs& written, const char* input)
{
    DiscardSink nowhere;
    const Converted converted = convert_passes(in, nowhere, names, settings, reporter);
    if (converted.outcome != Outcome::converted) return converted.outcome;
    written.add(names.output, input);
    reporter.end_line(names.input, names.output, converted.line_count, settings.console_lines,
                      true);
    if (converted.paren_level != 0) reporter.nesting(converted.paren_level);
    return Outcome::converted;
}

}  // namespace

// The order: the input opened and checked; the output prepared (its
// temporary file, the question); the conversion; the rename. Every way out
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
    const Converted converted = convert_passes(in, out.file(), names, settings, reporter);
    if (converted.outcome != Outcome::converted) return converted.outcome;
    const OutputFile::Commit result = out.commit(in.id());
    if (result != OutputFile::Commit::done)
        return commit_failure(result, path.full(), out_name.c_str(), out.error(), reporter);
    written.add(out_name.c_str(), path.full());
    show_conversion_end(names, converted, settings.console_lines, reporter);
    return Outcome::converted;
}
