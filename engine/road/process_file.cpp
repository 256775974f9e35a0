// The steps of one file's road: the input opened and checked, the output's
// temporary file and the replace question, the conversion, the rename.
#include "engine/road/process_file.h"

#include <cerrno>
#include <optional>
#include <string>

#include "engine/convert/convert.h"
#include "engine/road/held_reporter.h"
#include "engine/road/verified_conversion.h"
#include "engine/road/wrong_byte_sink.h"
#include "engine/road/wrong_marks.h"
#include "files/bytes/discard_sink.h"
#include "files/file.h"
#include "files/host_path.h"
#include "files/same_file.h"
#include "host/output_file.h"

namespace {

// Whether an existing output is to be replaced, as the settings say or the
// user answers; how the file ends when it is not.
std::optional<Outcome> replace_refused(const char* input, const char* output,
                                       const Settings& settings, Reporter& reporter)
{
    if (settings.replace == Replace::always) return std::nullopt;
    const Answer answer = reporter.ask(Message::replace_question(output));
    switch (answer.kind) {
    case Answer::Kind::yes: return std::nullopt;
    case Answer::Kind::none:
        reporter.say(Message::no_answer(input, output));
        return Outcome::not_converted;
    case Answer::Kind::unclear:
        reporter.say(Message::unclear_answer(input, output, answer.typed.c_str()));
        return Outcome::skipped;
    case Answer::Kind::no: break;
    }
    reporter.say(Message::skipping(input, output));
    return Outcome::skipped;
}

// The input is its own output. A file that a wildcard matched is skipped:
// a run over "*.*" meets the outputs of the run before; one named so is
// refused.
Outcome own_output(const char* input, Named named, Reporter& reporter)
{
    if (named == Named::by_wildcard) {
        reporter.say(Message::own_output(input));
        return Outcome::skipped;
    }
    reporter.say(Message::onto_itself(input));
    return Outcome::not_converted;
}

// Looks at what stands under the output's name: how the file ends there
// (reported), if it does; replacing says whether something stands there
// that the output may replace.
std::optional<Outcome> look_at_output(OutputFile& out, const File& in, const HostPath& path,
                                      Named named, const std::string& out_name,
                                      const Settings& settings, Reporter& reporter, bool& replacing)
{
    const OutputFile::Place place = out.place();
    replacing = place == OutputFile::Place::taken;
    if (place == OutputFile::Place::unusable) {
        reporter.say(Message::cannot_open(out_name.c_str(), "output", out.error()));
        return Outcome::not_converted;
    }
    // Only an output that exists can be the input itself.
    if (replacing && same_file(in.id(), out.host_path())) return own_output(path.full(), named, reporter);
    if (replacing && settings.replace == Replace::never) {
        reporter.say(Message::kept(path.full(), out_name.c_str()));
        return Outcome::skipped;
    }
    return std::nullopt;
}

// Looks at what stands under the output's name and makes the temporary
// file (so that an output that cannot be written is reported without a
// question), then asks when something stands there. With --check the
// temporary file goes again at once, and nothing is asked: would_ask says
// whether the run would ask. How the file ends here, if it does; nothing
// when the conversion can begin.
std::optional<Outcome> prepare_output(OutputFile& out, const File& in, const HostPath& path,
                                      Named named, const std::string& out_name,
                                      const Settings& settings, Reporter& reporter, bool& would_ask)
{
    bool replacing = false;
    if (const std::optional<Outcome> ended =
            look_at_output(out, in, path, named, out_name, settings, reporter, replacing))
        return ended;
    if (!out.create(in.permissions())) {
        reporter.say(Message::cannot_open(out_name.c_str(), "output", out.error()));
        return Outcome::not_converted;
    }
    if (settings.check) {
        out.discard();
        would_ask = replacing && settings.replace == Replace::ask;
        return std::nullopt;
    }
    if (replacing) {
        if (const std::optional<Outcome> refused =
                replace_refused(path.full(), out_name.c_str(), settings, reporter)) {
            out.discard();
            return refused;
        }
    }
    return std::nullopt;
}

bool is_out_of_descriptors(int error) { return error == EMFILE || error == ENFILE; }

// How often a conversion meets its name free at the look and taken at the
// link before the name counts as taken for good: each time another program
// made a file there and took it away again.
const int most_takings = 8;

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

RoadNames road_names(const char* name, Named named, const Settings& settings)
{
    HostPath path(name);
    return RoadNames{path.full(), output_name_of(path, settings), named};
}

std::optional<Outcome> written_earlier(const char* input, const char* output, Named named,
                                       const RunOutputs& written, Reporter& reporter)
{
    const char* earlier = written.input_of(output);
    if (earlier == nullptr) return std::nullopt;
    // A run over "*.*" meets, behind a.ps, the a.pps it has just written.
    if (named == Named::by_wildcard && same_file(input, output))
        return own_output(input, named, reporter);
    reporter.say(Message::written_earlier(input, output, earlier));
    return Outcome::not_converted;
}

struct FileRoad::Parts {
    Parts(const char* name, Named named_, const Settings& settings)
        : path(name),
          named(named_),
          out_name(output_name_of(path, settings)),
          in(nullptr, File::Kind::WRITE, File::Existence::EITHER),
          out(out_name.c_str())
    {
    }
    HostPath path;
    Named named;
    std::string out_name;
    File in;
    OutputFile out;
};

FileRoad::FileRoad(const char* name, Named named, const Settings& settings)
    : settings_(settings),
      parts_(std::make_unique<Parts>(name, named, settings)),
      out_name_(parts_->out_name)
{
}

FileRoad::~FileRoad() = default;

const char* FileRoad::input_name() const { return parts_->path.full(); }

bool FileRoad::not_written_earlier(const RunOutputs& written, Reporter& reporter)
{
    ended_ = written_earlier(input_name(), out_name_.c_str(), parts_->named, written, reporter);
    return !ended_;
}

bool FileRoad::open_input(Reporter& reporter)
{
    Parts& p = *parts_;
    if (p.in.open(p.path.full(), File::Kind::READ, File::Existence::MUST_BE_NEW) ==
        File::Status::OPEN)
        return true;
    reporter.say(Message::cannot_open(p.path.full(), "input", p.in.error()));
    wanted_descriptor_ = is_out_of_descriptors(p.in.error());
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
    Parts& p = *parts_;
    ended_ = prepare_output(p.out, p.in, p.path, p.named, out_name_, settings_, reporter, would_ask_);
    if (ended_ == Outcome::not_converted) wanted_descriptor_ = is_out_of_descriptors(p.out.error());
    if (!ended_) convert_prepared(reporter);
    // All read: its descriptor goes now, its name and identity stay.
    p.in.close();
}

// The whole road, but for the look at the output's name and the question:
// the input comes first on both, and the link that ends this one replaces
// nothing, so that where the name was free both say and leave the same.
// Where the file ended before the link, the look comes last: where the
// name is taken, the road that looks first would have looked and asked
// before the conversion, and decide_taken() is still to come.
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
    if (ended_) {
        taken_ = p.out.place() != OutputFile::Place::free;
        return true;
    }
    link_new(reporter, withdrawable);
    return true;
}

void FileRoad::place_if_free(Reporter& reporter)
{
    if (ended_ || settings_.check || !parts_->out.replaces_nothing()) return;
    link_new(reporter, true);
    // Found taken here, the commit in the file's turn links again and
    // finds it so: the look came first on this road, and the question
    // follows what the conversion said.
    taken_ = false;
}

// The output linked in under a name that was free; where it is taken, the
// conversion is kept for the look and the question.
void FileRoad::link_new(Reporter& reporter, bool withdrawable)
{
    Parts& p = *parts_;
    const OutputFile::Commit result = withdrawable ? p.out.commit_new(p.in.id())
                                                   : p.out.commit(p.in.id());
    if (result == OutputFile::Commit::taken) {
        taken_ = true;
        return;
    }
    committed_ = true;
    if (result != OutputFile::Commit::done)
        ended_ = commit_failure(result, p.path.full(), out_name_.c_str(), p.out.error(), reporter);
}

std::optional<Outcome> FileRoad::decide_taken(Reporter& reporter)
{
    taken_ = false;
    Parts& p = *parts_;
    bool replacing = false;
    std::optional<Outcome> refused =
        look_at_output(p.out, p.in, p.path, p.named, out_name_, settings_, reporter, replacing);
    if (!refused && replacing)
        refused = replace_refused(p.path.full(), out_name_.c_str(), settings_, reporter);
    if (refused) {
        p.out.discard();
        ended_ = refused;
    }
    return refused;
}

void FileRoad::withdraw() { parts_->out.withdraw(); }

void FileRoad::set_aside() { parts_->out.set_aside(); }

bool FileRoad::holds_descriptor() const
{
    return parts_->out.holds_descriptor() || parts_->in.is_open();
}

// The output put in its place. Where its name turns out taken (another
// program made a file there since the look), the look and the question
// that a taken name gets come now, and the same conversion is committed
// or dropped as they decide. How the file ends where it is not put in
// place.
std::optional<Outcome> FileRoad::commit(Reporter& reporter)
{
    Parts& p = *parts_;
    for (int takings = 0;; ++takings) {
        if (taken_) {
            if (const std::optional<Outcome> refused = decide_taken(reporter)) return refused;
        }
        OutputFile::Commit result = p.out.commit(p.in.id());
        if (result == OutputFile::Commit::taken && takings == most_takings) {
            p.out.discard();
            result = OutputFile::Commit::rename_failed;
        }
        if (result == OutputFile::Commit::done) return std::nullopt;
        if (result != OutputFile::Commit::taken)
            return commit_failure(result, p.path.full(), out_name_.c_str(), p.out.error(), reporter);
        taken_ = true;
    }
}

// --check counts the output as written too, so that a later input with the
// same output is refused as in a real run; but not one that the run would
// ask about, which it does not write without an answer.
Outcome FileRoad::finish(Reporter& reporter, RunOutputs& written)
{
    if (ended_) return *ended_;
    Parts& p = *parts_;
    // An output linked in ahead of its turn is the run's from here on, as
    // one committed now would be.
    if (committed_) p.out.keep_placed();
    if (!settings_.check && !committed_) {
        if (const std::optional<Outcome> failed = commit(reporter)) return *failed;
    }
    const ConversionNames names{p.in.name(), out_name_.c_str()};
    if (!would_ask_) written.add(out_name_.c_str(), p.path.full());
    if (!settings_.check) {
        show_conversion_end(names, converted_, settings_.console_lines, reporter);
        return Outcome::converted;
    }
    reporter.say(Message::end_line(names.input, names.output, converted_.line_count,
                                   settings_.console_lines,
                                   would_ask_ ? Ending::would_ask : Ending::would_convert));
    if (converted_.paren_level != 0) reporter.say(Message::nesting(converted_.paren_level));
    return would_ask_ ? Outcome::not_converted : Outcome::converted;
}

Outcome process_file(String* name, Named named, const Settings& settings, Reporter& reporter,
                     RunOutputs& written, FreeNames* free_names)
{
    FileRoad road(name->str(), named, settings);
    if (!road.not_written_earlier(written, reporter)) return road.finish(reporter, written);
    if (free_names == nullptr || !free_names->guess(settings)) {
        road.convert(reporter);
        return road.finish(reporter, written);
    }
    // What the guess says is held until the look, where the name turns out
    // taken, has had its say.
    HeldReporter held([](const Message&) { return Answer{}; });
    if (road.convert_as_new(held, false)) {
        if (road.found_taken()) {
            free_names->taken();
            if (const std::optional<Outcome> refused = road.decide_taken(reporter)) return *refused;
        }
        held.replay(reporter);
        return road.finish(reporter, written);
    }
    free_names->taken();
    FileRoad whole(name->str(), named, settings);
    whole.convert(reporter);
    return whole.finish(reporter, written);
}
