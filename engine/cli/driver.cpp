// The program as a whole: banner, options, expansion of the file
// specifications and the conversion of every matching file in order; or,
// as a filter, the conversion of standard input onto standard output.
#include "engine/cli/driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/cli/command_line.h"
#include "engine/cli/no_match_text.h"
#include "engine/cli/stream_reporter.h"
#include "engine/core/settings.h"
#include "engine/road/filter_conversion.h"
#include "engine/road/parallel_walk.h"
#include "engine/road/process_file.h"
#include "engine/road/run_outputs.h"
#include "files/bytes/descriptor_source.h"
#include "files/path_tree.h"
#include "host/console.h"
#include "host/name_list.h"
#include "host/stale_temporaries.h"
#include "host/standard_descriptors.h"
#include "host/terminal.h"
#include "text/message_opening.h"
#include "text/shown_name.h"
#include "text/string.h"

namespace {

// Exit codes of the driver's own: a run that could not start.
const int exit_done = 0;
const int exit_refused = 1;
// A filter whose input was given up.
const int exit_not_converted = 2;

// Refuses the run: a message on standard error, exit code 1.
int refuse(Reporter& console, const std::string& why)
{
    console.say(Message::refused(why.c_str()));
    return exit_refused;
}

// The output extension names no other directory: outputs stay in the
// current one.
bool is_plain_extension(const String& ext) { return std::strpbrk(ext.str(), "/\\:") == nullptr; }

// Why the last file argument cannot be the output extension: it is what a
// shell's expansion or a forgotten extension leaves there. Empty when it
// can. An extension that is the name of a file without a dot past its
// first character (out, .pps) stays usable.
std::string extension_fault(const String& ext)
{
    const char* e = ext.str();
    if (*e == '\0') return "is empty";
    if (std::strpbrk(e, "*?") != nullptr) return "holds a wildcard";
    struct stat st {};
    if (::stat(e, &st) != 0) return "";
    if (S_ISDIR(st.st_mode)) return "names a directory";
    if (std::strchr(e + 1, '.') != nullptr) return "names a file";
    return "";
}

// Why the last file argument cannot be the output extension; empty when
// it can.
std::string extension_refusal(const String& ext)
{
    if (!is_plain_extension(ext)) return "Extension " + shown_name(ext.str()) + " must not contain a path!";
    const std::string fault = extension_fault(ext);
    if (fault.empty()) return "";
    return "Extension " + shown_name(ext.str()) + " " + fault +
           ": the output extension comes last, as in norvo [options] filelist outext!";
}

// The output directory must be one already; settings get it with a '/'
// at its end. Why not, when it is none.
std::string set_output_dir(const std::string& dir, Settings& settings)
{
    if (dir.empty()) return "";
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0)
        return "Output directory " + shown_name(dir.c_str()) + ": " + std::strerror(errno) + "!";
    if (!S_ISDIR(st.st_mode)) return "Output directory " + shown_name(dir.c_str()) + " is not a directory!";
    settings.output_dir = dir.back() == '/' ? dir : dir + "/";
    return "";
}

// What the exit status tells: 0 when every file was converted or skipped by
// the user's answer, 2 when one was not converted (or a specification
// matched nothing), 1 after a fatal end. The counts make the summary.
struct RunStatus {
    bool missed = false;
    bool fatal = false;
    FileCounts counts;

    void note(Outcome outcome)
    {
        if (outcome == Outcome::converted) ++counts.converted;
        if (outcome == Outcome::skipped) ++counts.skipped;
        if (outcome == Outcome::not_converted || outcome == Outcome::fatal) ++counts.not_converted;
        if (outcome == Outcome::not_converted) missed = true;
        if (outcome == Outcome::fatal) fatal = true;
    }
    unsigned files() const { return counts.converted + counts.not_converted + counts.skipped; }
    int exit_code() const { return fatal ? 1 : missed ? 2 : 0; }
};

// The run ends with exit code 1 once standard output or standard error
// failed; the message goes where it still can.
int console_checked(int exit_code, StreamReporter& console)
{
    if (!console.failed()) return exit_code;
    console.say(Message::console_failed());
    return exit_refused;
}

// Standard input converted onto standard output, whole or not at all
// (unless stream). Nothing but the converted bytes goes to standard output;
// messages go to standard error.
int run_filter(Settings& settings, bool stream, Reporter& reporter)
{
    if (output_is_input())
        return refuse(reporter, "Standard output is the file that standard input reads: norvo - - would "
                      "read what it writes!");
    settings.console_lines = ConsoleLines::none;
    DescriptorSource in(STDIN_FILENO);
    const ConversionNames names{"standard input", "standard output"};
    FilterOutput output{STDOUT_FILENO};
    output.stream = stream;
    const Outcome outcome = convert_filter(in, output, names, settings, reporter);
    if (outcome == Outcome::fatal) return exit_refused;
    return outcome == Outcome::converted ? exit_done : exit_not_converted;
}

// A file's outcome noted: false when the run must end (a write error, or
// the console failed).
bool note_file(Outcome outcome, RunStatus& result, StreamReporter& console)
{
    result.note(outcome);
    if (!result.fatal && console.failed()) result.fatal = true;
    return !result.fatal;
}

// The files of a run, converted one after another or, with more than one
// job, side by side with the same console, outputs and outcome. What runs
// that were killed left in the outputs' directory goes first.
class FileRun {
public:
    FileRun(const Settings& settings, StreamReporter& reporter, unsigned jobs, RunStatus& result)
        : settings_(settings), reporter_(reporter), result_(result)
    {
        if (!settings.check) remove_stale_temporaries(settings.output_dir);
        if (jobs > 1)
            walk_ = std::make_unique<ParallelWalk>(
                settings, reporter, written_, jobs,
                [this](Outcome o) { return note_file(o, result_, reporter_); });
    }
    // The next file; false when the run must end.
    bool convert(String* name, Named named)
    {
        if (walk_) return walk_->add(name->str(), named);
        return note_file(process_file(name, named, settings_, reporter_, written_, &free_names_),
                         result_, reporter_);
    }
    // Every file so far shown, so that a message of the run's own follows
    // them; false when the run must end.
    bool settle() { return walk_ ? walk_->settle_all() : !result_.fatal; }
    void finish()
    {
        if (walk_) walk_->finish();
    }

private:
    const Settings& settings_;
    StreamReporter& reporter_;
    RunStatus& result_;
    RunOutputs written_;
    FreeNames free_names_;
    std::unique_ptr<ParallelWalk> walk_;
};

// The end of a run over files: a terminal's last line end, and over more
// than one file the count.
int end_run(const RunStatus& result, const Settings& settings, bool terminal,
            StreamReporter& reporter)
{
    if (terminal) reporter.say(Message::last_line_end());
    if (result.files() > 1) reporter.say(Message::summary(result.counts, settings.check));
    return console_checked(result.exit_code(), reporter);
}

// Every file the specifications match, each into its own output. Only a
// terminal gets the banner and the progress lines; the run then ends with a
// line end. Elsewhere standard output holds one end line per file done.
int run_files(const std::vector<String>& files, Settings& settings, unsigned jobs,
              bool terminal, StreamReporter& reporter)
{
    PathTree tree(0x21);
    RunStatus result;
    for (size_t i = 0; i + 1 < files.size(); ++i) {
        const Match match = tree.insert(files[i].str());
        if (match == Match::stored) continue;
        reporter.say(Message::no_match(no_match_text(match, files[i].str()).c_str()));
        result.missed = true;
    }
    FileRun run(settings, reporter, jobs, result);
    tree.walk([&run, &tree](String* name) {
        return run.convert(name, tree.named(name) ? Named::literally : Named::by_wildcard) ? 1 : 0;
    });
    run.finish();
    return end_run(result, settings, terminal, reporter);
}

// The names of a list, in its order, each taken as the host path it is.
int run_list(const RunOptions& run, Settings& settings, bool terminal, StreamReporter& reporter)
{
    std::vector<std::string> names;
    int error = 0;
    if (!read_name_list(run.files_from, run.null_separated ? '\0' : '\n', names, error))
        return refuse(reporter, "Cannot read the list " + shown_name(run.files_from.c_str()) + ": " +
                      std::strerror(error) + "!");
    RunStatus result;
    FileRun files(settings, reporter, run.jobs, result);
    for (const std::string& name : names) {
        const std::string fault = listed_name_text(name);
        if (!fault.empty()) {
            if (!files.settle()) break;
            reporter.say(Message::no_match(fault.c_str()));
            result.note(Outcome::not_converted);
            continue;
        }
        String path(name.c_str());
        if (!files.convert(&path, Named::literally)) break;
    }
    files.finish();
    return end_run(result, settings, terminal, reporter);
}

// The run over files (named, or listed): the last file argument checked
// as the output extension, the output directory as one, the console lines
// as standard output takes them.
int run_on_files(const CommandLine& line, RunSetup& setup, bool terminal, StreamReporter& reporter)
{
    const std::string extension = extension_refusal(line.files.back());
    if (!extension.empty()) return refuse(reporter, extension);
    const std::string dir = set_output_dir(setup.run.output_dir, setup.settings);
    if (!dir.empty()) return refuse(reporter, dir);
    setup.settings.console_lines = terminal ? ConsoleLines::progress : ConsoleLines::end_only;
    if (terminal) reporter.fit_to(terminal_columns(STDOUT_FILENO));
    if (!setup.run.files_from.empty()) return run_list(setup.run, setup.settings, terminal, reporter);
    return run_files(line.files, setup.settings, setup.run.jobs, terminal, reporter);
}

// Help or the version, on standard output.
int show_request(Request request, StreamReporter& reporter)
{
    reporter.say(request == Request::help ? Message::help(usage_text) : Message::version());
    return console_checked(exit_done, reporter);
}

// A conversion as the command line asks it. Only a terminal (not a
// filter's output) gets the banner, before what is said of the options.
int run_conversion(const CommandLine& line, StreamReporter& reporter)
{
    const bool terminal = !line.filter() && is_terminal(STDOUT_FILENO);
    if (terminal) reporter.say(Message::banner());
    RunSetup setup = run_setup(line);
    for (const std::string& note : setup.notes) reporter.say(Message::ignored(note.c_str()));
    if (!setup.refusal.empty()) return refuse(reporter, setup.refusal);
    if (!setup.usage_error.empty()) {
        reporter.say(Message::refused(setup.usage_error.c_str()));
        reporter.say(Message::usage(usage_text));
        return console_checked(exit_refused, reporter);
    }
    if (line.filter())
        return console_checked(run_filter(setup.settings, setup.run.stream, reporter), reporter);
    return run_on_files(line, setup, terminal, reporter);
}

}  // namespace

int run_driver(int argc, char** argv)
{
    // Whether failure messages ring the bell, decided once: the text
    // classes' own messages and the reporter's alike.
    const bool bell = is_terminal(STDERR_FILENO);
    set_message_bell(bell);
    Console console;
    StreamReporter reporter(std::cout, std::cerr, bell,
                            [&console](const char* question) { return console.answer(question); });
    const CommandLine line = read_command_line(argc, argv);
    if (!line.refusal.empty()) return refuse(reporter, line.refusal);
    if (line.request() != Request::convert) return show_request(line.request(), reporter);
    return run_conversion(line, reporter);
}
