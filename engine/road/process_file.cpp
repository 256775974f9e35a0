// The steps of one file's road: the input opened and checked, the output's
// temporary file and the replace question, the conversion, the rename.
#include "engine/road/process_file.h"

#include <optional>
#include <string>

#include "engine/convert/convert.h"
#include "engine/road/held_reporter.h"
#include "engine/road/verified_conversion.h"
#include "engine/road/wrong_byte_sink.h"
#include "files/bytes/discard_sink.h"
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
    const int key = reporter.ask(Message::replace_question(output));
    if (means_yes(key)) return std::nullopt;
    if (key == no_more_answers) {
        reporter.say(Message::no_answer(input, output));
        return Outcome::not_converted;
    }
    reporter.say(Message::skipping(input, output));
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
        reporter.say(Message::cannot_open(out_name.c_str(), "output", out.error()));
        return Outcome::not_converted;
    }
    // Only an output that exists can be the input itself.
    if (place == OutputFile::Place::taken && same_file(in.id(), out.host_path())) {
        reporter.say(Message::onto_itself(path.full()));
        return Outcome::not_converted;
    }
    if (place == OutputFile::Place::taken && settings.replace == Replace::never) {
        reporter.say(Message::kept(path.full(), out_name.c_str()));
        return Outcome::skipped;
    }
    if (settings.check) return std::nullopt;
    if (!out.create(in.permissions())) {
        reporter.say(Message::cannot_open(out_name.c_str(), "output", out.error()));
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
        reporter.say(Message::onto_itself(input));
        return Outcome::not_converted;
    case OutputFile::Commit::write_failed:
        reporter.say(Message::write_error(output, error));
        return Outcome::fatal;
    default:
        reporter.say(Message::cannot_open(output, "output", error));
        return Outcome::not_converted;
    }
}

// The conversion into out, checked as it runs unless --no-verify.
Converted convert_into(File& in, ByteSink& out, const ConversionNames& names, const Settings& settings,
                       Reporter& reporter)
{
    if (settings.verify) return convert_verified(in, out, names, settings, reporter);
    CONVERSION_SINK(sink, out);
    return convert_passes(in, sink, names, settings, reporter);
}

}  // namespace

namespace {

std::string output_name_of(const HostPath& path, const Settings& settings)
{
    return settings.output_dir + path.base() + std::string(settings.out_ext.str());
}

}  // namespace

RoadNames road_names(const char* name, const Settings& settings)
{
    HostPath path(name);
    return RoadNames{path.full(), output_name_of(path, settings)};
}

bool not_written_earlier(const RoadNames& names, const RunOutputs& written, Reporter& reporter)
{
    const char* earlier = written.input_of(names.output.c_str());
    if (earlier == nullptr) return true;
    reporter.say(Message::written_earlier(names.input.c_str(), names.output.c_str(), earlier));
    return false;
}

struct FileRoad::Parts {
    Parts(const char* name, const Settings& settings)
        : path(name),
          out_name(output_name_of(path, settings)),
          in(nullptr, File::Kind::WRITE, File::Existence::EITHER),
          out(out_name.c_str())
    {
    }
    HostPath path;
    std::string out_name;
    File in;
    OutputFile out;
};

FileRoad::FileRoad(const char* name, const Settings& settings)
    : settings_(settings), parts_(std::make_unique<Parts>(name, settings)), out_name_(parts_->out_name)
{
}

FileRoad::~FileRoad() = default;

const char* FileRoad::input_name() const { return parts_->path.full(); }

bool FileRoad::not_written_earlier(const RunOutputs& written, Reporter& reporter)
{
    const char* earlier = written.input_of(out_name_.c_str());
    if (earlier == nullptr) return true;
    reporter.say(Message::written_earlier(input_name(), out_name_.c_str(), earlier));
    ended_ = Outcome::not_converted;
    return false;
}

bool FileRoad::open_input(Reporter& reporter)
{
    Parts& p = *parts_;
    if (p.in.open(p.path.full(), File::Kind::READ, File::Existence::MUST_BE_NEW) ==
        File::Status::OPEN)
        return true;
    reporter.say(Message::cannot_open(p.path.full(), "input", p.in.error()));
    ended_ = Outcome::not_converted;
    return false;
}

// Into the output prepared, or nowhere with --check (a sink that keeps
// nothing); checked against the input as it is converted, unless
// --no-verify, so that a file the check gives up is never committed.
void FileRoad::convert_prepared(Reporter& reporter)
{
    Parts& p = *parts_;
    const ConversionNames names{p.in.name(), out_name_.c_str()};
    DiscardSink nowhere;
    converted_ = convert_into(p.in, settings_.check ? static_cast<ByteSink&>(nowhere) : p.out.file(), names,
                              settings_, reporter);
    if (converted_.outcome != Outcome::converted) ended_ = converted_.outcome;
}

// The order: the input opened and checked; the output prepared (its
// temporary file, the question); the conversion with the check of the
// output against the input. Every way out before the commit removes the
// temporary file.
void FileRoad::convert(Reporter& reporter)
{
    if (ended_ || !open_input(reporter)) return;
    ended_ = prepare_output(parts_->out, parts_->in, parts_->path, out_name_, settings_, reporter);
    if (!ended_) convert_prepared(reporter);
    // All read: its descriptor goes now, its name and identity stay.
    parts_->in.close();
}

// The whole road, but for the look at the output's name and the question:
// the input comes first on both, and the link that ends this one replaces
// nothing, so that where the name was free both say and leave the same.
// Where the file ends before the link, the look comes last: it was free,
// or the whole road, which looks first, is to be taken.
bool FileRoad::convert_as_new(Reporter& reporter, bool withdrawable)
{
    if (ended_ || !open_input(reporter)) return true;
    Parts& p = *parts_;
    if (!p.out.create_unlooked(p.in.permissions())) {
        p.in.close();
        return false;
    }
    convert_prepared(reporter);
    p.in.close();
    if (ended_) return p.out.place() == OutputFile::Place::free;
    const OutputFile::Commit result = withdrawable ? p.out.commit_new(p.in.id())
                                                   : p.out.commit(p.in.id());
    if (result == OutputFile::Commit::rename_failed) return false;
    committed_ = true;
    if (result != OutputFile::Commit::done)
        ended_ = commit_failure(result, p.path.full(), out_name_.c_str(), p.out.error(), reporter);
    return true;
}

void FileRoad::withdraw() { parts_->out.withdraw(); }

// --check counts the output as written too, so that a later input with the
// same output is refused as in a real run.
Outcome FileRoad::finish(Reporter& reporter, RunOutputs& written)
{
    if (ended_) return *ended_;
    Parts& p = *parts_;
    // An output linked in ahead of its turn is the run's from here on, as
    // one committed now would be.
    if (committed_) p.out.keep_placed();
    if (!settings_.check && !committed_) {
        const OutputFile::Commit result = p.out.commit(p.in.id());
        if (result != OutputFile::Commit::done)
            return commit_failure(result, p.path.full(), out_name_.c_str(), p.out.error(), reporter);
    }
    const ConversionNames names{p.in.name(), out_name_.c_str()};
    written.add(out_name_.c_str(), p.path.full());
    if (settings_.check) {
        reporter.say(Message::end_line(names.input, names.output, converted_.line_count,
                                       settings_.console_lines, true));
        if (converted_.paren_level != 0) reporter.say(Message::nesting(converted_.paren_level));
    } else {
        show_conversion_end(names, converted_, settings_.console_lines, reporter);
    }
    return Outcome::converted;
}

Outcome process_file(String* name, const Settings& settings, Reporter& reporter,
                     RunOutputs& written, FreeNames* free_names)
{
    FileRoad road(name->str(), settings);
    if (!road.not_written_earlier(written, reporter)) return Outcome::not_converted;
    if (free_names == nullptr || !free_names->guess(settings)) {
        road.convert(reporter);
        return road.finish(reporter, written);
    }
    // What the guess says is held until it turns out right.
    HeldReporter held([](const Message&) { return no_more_answers; });
    if (road.convert_as_new(held, false)) {
        held.replay(reporter);
        return road.finish(reporter, written);
    }
    free_names->taken();
    FileRoad whole(name->str(), settings);
    whole.convert(reporter);
    return whole.finish(reporter, written);
}
