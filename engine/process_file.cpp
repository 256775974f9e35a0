// The steps of one file's road: the input opened and checked, the output's
// temporary file and the replace question, the conversion, the rename.
#include "engine/process_file.h"

#include <optional>

#include "engine/convert.h"
#include "files/file.h"
#include "files/host_path.h"
#include "files/same_file.h"
#include "host/output_file.h"

namespace {

bool means_yes(int key)
{
    return key == 'y' || key == 'Y' || key == '\r';
}


// Looks at what stands under the output's name and makes the temporary
// file (so that an output that cannot be written is reported without a
// question), then asks when something stands there. How the file ends
// here, if it does; nothing when the conversion can begin.
std::optional<Outcome> prepare_output(OutputFile& out, const File& in, HostPath& path,
                                      const String& out_name, Reporter& reporter)
{
    const OutputFile::Place place = out.place();
    if (place == OutputFile::Place::unusable) {
        reporter.cannot_open(out_name.str(), "output", out.error());
        return Outcome::not_converted;
    }
    // Only an output that exists can be the input itself.
    if (place == OutputFile::Place::taken && same_file(in.id(), out.host_path())) {
        reporter.onto_itself(path.full());
        return Outcome::not_converted;
    }
    if (!out.create(in.permissions())) {
        reporter.cannot_open(out_name.str(), "output", out.error());
        return Outcome::not_converted;
    }
    if (place == OutputFile::Place::taken && !means_yes(reporter.replace_answer(out_name.str()))) {
        out.discard();
        reporter.skipping(path.base());
        return Outcome::skipped;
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

}  // namespace

// The order: the input opened and checked; the output prepared (its
// temporary file, the question); the conversion; the rename. Every way out
// before the rename removes the temporary file.
Outcome process_file(String* name, const Settings& settings, Reporter& reporter,
                     RunOutputs& written)
{
    HostPath path(name->str());
    String out_name = path.base() + settings.out_ext;
    if (const char* earlier = written.input_of(out_name.str())) {
        reporter.written_earlier(path.full(), out_name.str(), earlier);
        return Outcome::not_converted;
    }

    File in(nullptr, File::Kind::WRITE, File::Existence::EITHER);
    if (in.open(path.full(), File::Kind::READ, File::Existence::MUST_BE_NEW) != File::Status::OPEN) {
        reporter.cannot_open(path.full(), "input", in.error());
        return Outcome::not_converted;
    }

    OutputFile out(out_name.str());
    if (const std::optional<Outcome> ended = prepare_output(out, in, path, out_name, reporter))
        return *ended;

    const ConversionNames names{in.name(), out_name.str()};
    const Converted converted = convert_passes(in, out.file(), names, settings, reporter);
    if (converted.outcome != Outcome::converted) return converted.outcome;
    const OutputFile::Commit result = out.commit(in.id());
    if (result != OutputFile::Commit::done)
        return commit_failure(result, path.full(), out_name.str(), out.error(), reporter);
    written.add(out_name.str(), path.full());
    show_conversion_end(names, converted, settings.console_lines, reporter);
    return Outcome::converted;
}
