// The program as a whole: banner, options, expansion of the file
// specifications and the conversion of every matching file in order; or,
// as a filter, the conversion of standard input onto standard output.
#include "engine/cli/driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "args/arg_list.h"
#include "engine/cli/no_match_text.h"
#include "engine/cli/stream_reporter.h"
#include "engine/core/settings.h"
#include "engine/road/parallel_walk.h"
#include "engine/road/process_file.h"
#include "engine/road/run_outputs.h"
#include "engine/road/verified_conversion.h"
#include "engine/road/wrong_byte_sink.h"
#include "files/bytes/descriptor_sink.h"
#include "files/bytes/descriptor_source.h"
#include "files/path_tree.h"
#include "host/console.h"
#include "host/name_list.h"
#include "host/standard_descriptors.h"
#include "host/terminal.h"
#include "text/message_opening.h"
#include "text/shown_name.h"
#include "text/string.h"

namespace {

// The argument count reaches ArgList as a 16-bit number, the program's own
// name included.
const int max_arguments = 32767;

// Exit codes of the driver's own: a run that could not start.
const int exit_done = 0;
const int exit_refused = 1;
// A filter whose input was given up: what it wrote has gone down the pipe.
const int exit_not_converted = 2;

const char* const usage_text =
    "\n"
    "---------------------------------------------------------------------------\n"
    " Norvo:   Massage PostScript output to enable journeys through various \n"
    "          computers in a printable state.\n"
    "\n"
    " Use:     norvo [options] filelist outext\n"
    "          norvo [options] - -      (a filter: standard input to output)\n"
    "\n"
    " where outext is the extension for output files.  Output file names are\n"
    " a concatenation of the input file name (minus extension) and outext.\n"
    "\n"
    " Options: -D    Leave control-D's intact\n"
    "          -nnn  Desired output line length (default=80, 7 to 32767)\n"
    "          --    Only file names follow\n"
    "          -h, --help  Show this text      --version  Show the version\n"
    "          --keep-ctrl-d is -D        --line-length=nnn is -nnn\n"
    "          -f, --force       Replace existing outputs without asking\n"
    "          -n, --no-clobber  Never replace an existing output (skip it)\n"
    "          -o DIR, --output-dir=DIR   Write the outputs into DIR\n"
    "          --check           Convert in memory only, write nothing\n"
    "          -V, --verify      Read each output again beside its input and give\n"
    "                            the file up if it would print differently\n"
    "          -j N, --jobs=N    Convert up to N files at once (default 1)\n"
    "          --files-from=FILE Take the input names from FILE (- for standard\n"
    "                            input), one a line; --null: NUL-separated\n"
    "\n"
    " Examples: norvo -255 '/srv/spool/*.ps' pps -D\n"
    "           norvo 'c:\\ps\\*.PS' ~/letter.ps pps\n"
    "           groff -Tps -man x.1 | norvo - - | lpr\n"
    "           find in -name '*.ps' -print0 | norvo --null --files-from=- -o out pps\n"
    " Quote wildcards: Norvo expands them itself, without regard to case.\n"
    " Exit status: 0 all done (or skipped when asked), 2 a file not converted,\n"
    " 1 the run stopped (a bad argument, a write error).\n"
    " Off a terminal each question reads one line: y, Y or an empty line replace.\n"
    "\n"
    " Norvo performs the following actions:\n"
    "        * Lines are broken to N bytes or less, at an appropriate place\n"
    "          to preserve valid PostScript commands. \n"
    "        * Inline comments are stripped.\n"
    "        * Control-D's are stripped (optional)\n"
    "        * Lone carriage returns are replaced by CR+LF.\n"
    "        * Tabs are replaced by a space.\n"
    " Please direct comments, problems, etc. to norvo@example.org\n"
    "---------------------------------------------------------------------------";

// The name that stands for standard input and standard output.
const char* const standard_stream = "-";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_number(const char* s)
{
    if (*s == '\0') return false;
    for (; *s; ++s) {
        if (!is_digit(*s)) return false;
    }
    return true;
}

// An argument that begins with '/' is an option only when it is one of
// these; any other is an absolute path.
bool is_slash_option(const char* s)
{
    return std::strcmp(s, "D") == 0 || std::strcmp(s, "d") == 0 || std::strcmp(s, "?") == 0 ||
           is_number(s);
}

// One option as the driver reads it: upper-cased, without its '-' or '/',
// and as typed, for messages.
struct Option {
    String text;
    String typed;
};

std::vector<Option> read_options(ArgList& args)
{
    args.upcase_options();
    std::vector<Option> options;
    while (args.more_options()) {
        String text = args.next_option();
        options.push_back(Option{text, args.typed_option()});
    }
    return options;
}

std::vector<String> read_files(ArgList& args)
{
    std::vector<String> files;
    for (int16_t i = 0; i < args.num_files(); ++i) files.push_back(args.next_file());
    return files;
}

enum class Request { convert, help, version };

// The first help or version option decides, wherever it stands; the rest of
// the command line is then not looked at.
Request request_of(const std::vector<Option>& options)
{
    for (const Option& o : options) {
        if (o.text == "?" || o.text == "H" || o.text == "-HELP") return Request::help;
        if (o.text == "-VERSION") return Request::version;
    }
    return Request::convert;
}

// Refuses the run: a message on standard error, exit code 1.
int refuse(Reporter& console, const std::string& why)
{
    console.say(Message::refused(why.c_str()));
    return exit_refused;
}

// The leading digits of s, as typed, and their value, which stops growing
// once it is past every line length that could be accepted.
uint32_t leading_number(const char* s, size_t& digits)
{
    uint32_t value = 0;
    for (digits = 0; is_digit(s[digits]); ++digits) {
        if (value <= max_line_length) value = value * 10 + static_cast<uint32_t>(s[digits] - '0');
    }
    return value;
}

// Sets the line length from a numeric option; false (with its message)
// when the value cannot be used. Characters after the digits are ignored,
// with a word.
bool apply_line_length(const Option& o, Settings& settings, Reporter& console)
{
    size_t digits = 0;
    const uint32_t value = leading_number(o.text.str(), digits);
    const std::string typed_value(o.text.str(), digits);
    if (value > max_line_length) {
        refuse(console, "Line length " + typed_value + " is too large! It must be " +
               std::to_string(min_line_length) + " to " + std::to_string(max_line_length) + ".");
        return false;
    }
    if (value < min_line_length) {
        refuse(console, "Line length " + typed_value + " is too small! It must be " +
               std::to_string(min_line_length) + " to " + std::to_string(max_line_length) + ".");
        return false;
    }
    settings.line_length = static_cast<uint16_t>(value);
    if (o.text[static_cast<uint16_t>(digits)] != '\0') {
        const std::string typed = shown_name(o.typed.str());
        const std::string read_as = "Option " + typed + " read as " + typed.substr(0, digits + 1) + ".";
        console.say(Message::ignored(read_as.c_str()));
    }
    return true;
}

// What the options ask for beside the conversion's settings.
struct RunOptions {
    std::string output_dir;  // as typed; empty: the current directory
    std::string files_from;  // the list file; empty: none
    bool null_separated = false;
    unsigned jobs = 1;       // files converted at once
};

// The text after '=' of a long option as typed (--name=value); empty when
// there is none.
std::string long_value(const Option& o)
{
    const char* typed = o.typed.str();
    const char* equals = std::strchr(typed, '=');
    return equals != nullptr ? std::string(equals + 1) : std::string();
}

bool starts_with(const String& text, const char* prefix)
{
    return std::strncmp(text.str(), prefix, std::strlen(prefix)) == 0;
}

// A long option that takes a value: "--name=value"; false (with its
// message) when the value is missing.
bool long_value_of(const Option& o, const char* name, std::string& value, Reporter& console)
{
    value = long_value(o);
    if (!value.empty()) return true;
    refuse(console, "Option " + shown_name(o.typed.str()) + " needs a value: --" + name + "=...!");
    return false;
}

// --line-length=N: digits only, then as -N.
bool apply_long_line_length(const Option& o, Settings& settings, Reporter& console)
{
    std::string value;
    if (!long_value_of(o, "line-length", value, console)) return false;
    if (!is_number(value.c_str())) {
        refuse(console, "Option " + shown_name(o.typed.str()) + " needs a number!");
        return false;
    }
    return apply_line_length(Option{String(value.c_str()), o.typed}, settings, console);
}

// The number of jobs of -j N, -jN or --jobs=N (typed: the option as typed,
// for the message); false (with its message) when it is none from 1 to
// the most a run takes.
bool apply_jobs(const std::string& value, const Option& o, RunOptions& run, Reporter& console)
{
    size_t digits = 0;
    const uint32_t n = value.size() <= 4 && is_number(value.c_str())
                           ? leading_number(value.c_str(), digits)
                           : 0;
    if (n < 1 || n > ParallelWalk::most_jobs) {
        refuse(console, "Option " + shown_name(o.typed.str()) + " needs a number of jobs from 1 to " +
               std::to_string(ParallelWalk::most_jobs) + "!");
        return false;
    }
    run.jobs = n;
    return true;
}

// The long options ("-" and the name, upper-cased); false when the run is
// refused: an unknown long option is a mistake, not a wish to ignore.
bool apply_long_option(const Option& o, Settings& settings, RunOptions& run, Reporter& console)
{
    const String& t = o.text;
    if (t == "-KEEP-CTRL-D") {
        settings.strip_ctrl_d = 0;
    } else if (t == "-FORCE") {
        settings.replace = Replace::always;
    } else if (t == "-NO-CLOBBER") {
        settings.replace = Replace::never;
    } else if (t == "-CHECK") {
        settings.check = true;
    } else if (t == "-VERIFY") {
        settings.verify = true;
    } else if (t == "-NULL") {
        run.null_separated = true;
    } else if (starts_with(t, "-LINE-LENGTH=") || t == "-LINE-LENGTH") {
        return apply_long_line_length(o, settings, console);
    } else if (starts_with(t, "-OUTPUT-DIR=") || t == "-OUTPUT-DIR") {
        return long_value_of(o, "output-dir", run.output_dir, console);
    } else if (starts_with(t, "-FILES-FROM=") || t == "-FILES-FROM") {
        return long_value_of(o, "files-from", run.files_from, console);
    } else if (starts_with(t, "-JOBS=") || t == "-JOBS") {
        std::string value;
        return long_value_of(o, "jobs", value, console) && apply_jobs(value, o, run, console);
    } else {
        refuse(console, "Unknown option " + shown_name(o.typed.str()) + " (norvo --help lists them)!");
        return false;
    }
    return true;
}

// False when an option refuses the run. Unknown single-letter and '/'
// options are named and ignored. Of -f and -n the last one counts.
bool apply_options(const std::vector<Option>& options, Settings& settings, RunOptions& run,
                   Reporter& console)
{
    settings.strip_ctrl_d = 1;
    settings.line_length = 80;
    for (const Option& o : options) {
        if (o.text == "D") {
            settings.strip_ctrl_d = 0;
        } else if (o.text == "F") {
            settings.replace = Replace::always;
        } else if (o.text == "N") {
            settings.replace = Replace::never;
        } else if (o.text == "V") {
            settings.verify = true;
        } else if (is_digit(o.text[0])) {
            if (!apply_line_length(o, settings, console)) return false;
        } else if (o.text[0] == 'J' && o.text[1] != '\0') {
            if (!apply_jobs(o.text.str() + 1, o, run, console)) return false;
        } else if (o.text[0] == '-') {
            if (!apply_long_option(o, settings, run, console)) return false;
        } else {
            const std::string ignored = "Unknown option " + shown_name(o.typed.str()) + " ignored.";
            console.say(Message::ignored(ignored.c_str()));
        }
    }
    return true;
}

// "-o DIR" as "--output-dir=DIR" and "-j N" as "--jobs=N", so that the
// value is not taken for a file argument; up to a "--" that ends the
// options. False (with its message) when -o or -j is the last argument.
bool join_option_values(int argc, char** argv, std::vector<std::string>& joined,
                        Reporter& console)
{
    joined.clear();
    bool options_ended = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i > 0 && !options_ended && arg == "--") options_ended = true;
        const bool dir = arg == "-o" || arg == "-O";
        const bool jobs = arg == "-j" || arg == "-J";
        if (i == 0 || options_ended || (!dir && !jobs)) {
            joined.push_back(arg);
            continue;
        }
        if (i + 1 == argc) {
            refuse(console, "Option " + arg + (dir ? " needs a directory: -o DIR!" : " needs a number: -j N!"));
            return false;
        }
        joined.push_back((dir ? "--output-dir=" : "--jobs=") + std::string(argv[++i]));
    }
    return true;
}

bool is_standard_stream(const String& name) { return name == standard_stream; }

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

bool check_extension(const String& ext, Reporter& console)
{
    if (!is_plain_extension(ext)) {
        refuse(console, "Extension " + shown_name(ext.str()) + " must not contain a path!");
        return false;
    }
    const std::string fault = extension_fault(ext);
    if (fault.empty()) return true;
    refuse(console, "Extension " + shown_name(ext.str()) + " " + fault +
           ": the output extension comes last, as in norvo [options] filelist outext!");
    return false;
}

// The output directory must be one already; settings get it with a '/'
// at its end.
bool set_output_dir(const std::string& dir, Settings& settings, Reporter& console)
{
    if (dir.empty()) return true;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        refuse(console, "Output directory " + shown_name(dir.c_str()) + ": " + std::strerror(errno) + "!");
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        refuse(console, "Output directory " + shown_name(dir.c_str()) + " is not a directory!");
        return false;
    }
    settings.output_dir = dir.back() == '/' ? dir : dir + "/";
    return true;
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

void set_out_ext(const String& last, Settings& settings)
{
    settings.out_ext = last;
    if (settings.out_ext[0] != '.') settings.out_ext = dot + settings.out_ext;
}

// The run ends with exit code 1 once standard output or standard error
// failed; the message goes where it still can.
int console_checked(int exit_code, StreamReporter& console)
{
    if (!console.failed()) return exit_code;
    console.say(Message::console_failed());
    return exit_refused;
}

// The filter with --verify: checked as it runs; the check's verdict comes
// before the end lines.
Outcome verified_filter(ByteSource& in, ByteSink& out, const ConversionNames& names,
                        const Settings& settings, Reporter& reporter)
{
    const Converted converted = convert_verified(in, out, names, settings, reporter);
    if (converted.outcome == Outcome::converted)
        show_conversion_end(names, converted, settings.console_lines, reporter);
    return converted.outcome;
}

// Standard input converted onto standard output. Nothing but the converted
// bytes goes to standard output; messages go to standard error.
int run_filter(Settings& settings, Reporter& reporter)
{
    if (output_is_input())
        return refuse(reporter, "Standard output is the file that standard input reads: norvo - - would "
                      "read what it writes!");
    settings.console_lines = ConsoleLines::none;
    DescriptorSource in(STDIN_FILENO);
    DescriptorSink out(STDOUT_FILENO);
    CONVERSION_SINK(sink, out);
    const ConversionNames names{"standard input", "standard output"};
    const Outcome outcome = settings.verify
                                ? verified_filter(in, out, names, settings, reporter)
                                : convert_file(in, sink, names, settings, reporter);
    if (outcome == Outcome::fatal) return exit_refused;
    if (outcome == Outcome::converted) return exit_done;
    // What was converted before the piece that gave the input up goes down
    // the pipe too: a reader gets the document up to there, and the exit
    // status says that it is cut short.
    if (!out.finish()) return exit_refused;
    return exit_not_converted;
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
// job, side by side with the same console, outputs and outcome.
class FileRun {
public:
    FileRun(const Settings& settings, StreamReporter& reporter, unsigned jobs, RunStatus& result)
        : settings_(settings), reporter_(reporter), result_(result)
    {
        if (jobs > 1)
            walk_ = std::make_unique<ParallelWalk>(
                settings, reporter, written_, jobs,
                [this](Outcome o) { return note_file(o, result_, reporter_); });
    }
    // The next file; false when the run must end.
    bool convert(String* name)
    {
        if (walk_) return walk_->add(name->str());
        return note_file(process_file(name, settings_, reporter_, written_, &free_names_), result_,
                         reporter_);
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
int end_run(const RunStatus& result, bool terminal, StreamReporter& reporter)
{
    if (terminal) reporter.say(Message::last_line_end());
    if (result.files() > 1) reporter.say(Message::summary(result.counts));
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
    tree.walk([&run](String* name) { return run.convert(name) ? 1 : 0; });
    run.finish();
    return end_run(result, terminal, reporter);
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
        if (!files.convert(&path)) break;
    }
    files.finish();
    return end_run(result, terminal, reporter);
}

// The options that work on files only.
bool refuse_in_filter_mode(const Settings& settings, const RunOptions& run, Reporter& console)
{
    if (run.output_dir.empty() && run.files_from.empty() && !settings.check) return false;
    refuse(console, "-o, --check and --files-from work on files, not with - -!");
    return true;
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
                            [&console](const char* question) { return console.read_key(question); });
    if (argc > max_arguments) {
        return refuse(reporter, "Too many arguments: " + std::to_string(argc - 1) + " given, at most " +
                      std::to_string(max_arguments - 1) + " allowed!");
    }
    std::vector<std::string> joined;
    if (!join_option_values(argc, argv, joined, reporter)) return exit_refused;
    std::vector<const char*> joined_argv;
    for (const std::string& a : joined) joined_argv.push_back(a.c_str());
    const ArgList::Rules rules{is_slash_option, true};
    ArgList args(static_cast<int16_t>(joined_argv.size()), joined_argv.data(), 0, nullptr, nullptr,
                 rules);
    const std::vector<Option> options = read_options(args);
    const std::vector<String> files = read_files(args);

    switch (request_of(options)) {
    case Request::help:
        reporter.say(Message::help(usage_text));
        return console_checked(exit_done, reporter);
    case Request::version:
        reporter.say(Message::version());
        return console_checked(exit_done, reporter);
    case Request::convert:
        break;
    }

    const bool filter = files.size() == 2 && is_standard_stream(files[0]) &&
                        is_standard_stream(files[1]);
    const bool terminal = !filter && is_terminal(STDOUT_FILENO);
    if (terminal) reporter.say(Message::banner());
    Settings settings;
    RunOptions run;
    if (!apply_options(options, settings, run, reporter)) return exit_refused;
    const bool listed = !run.files_from.empty();
    if (files.size() < (listed ? 1u : 2u)) {
        reporter.say(Message::usage(usage_text));
        return console_checked(exit_refused, reporter);
    }
    if (filter) {
        if (refuse_in_filter_mode(settings, run, reporter)) return exit_refused;
        return console_checked(run_filter(settings, reporter), reporter);
    }
    for (const String& f : files) {
        if (is_standard_stream(f))
            return refuse(reporter, "A lone - works only as norvo [options] - - (standard input to output)!");
    }
    if (listed && files.size() > 1)
        return refuse(reporter, "With --files-from the list names the files: only the extension follows!");
    if (!check_extension(files.back(), reporter)) return exit_refused;
    if (!set_output_dir(run.output_dir, settings, reporter)) return exit_refused;
    set_out_ext(files.back(), settings);
    settings.console_lines = terminal ? ConsoleLines::progress : ConsoleLines::end_only;
    if (terminal) reporter.fit_to(terminal_columns(STDOUT_FILENO));
    if (listed) return run_list(run, settings, terminal, reporter);
    return run_files(files, settings, run.jobs, terminal, reporter);
}
