// The program as a whole: banner, options, expansion of the file
// specifications and the conversion of every matching file in order; or,
// as a filter, the conversion of standard input onto standard output.
#include "engine/driver.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "args/arg_list.h"
#include "engine/no_match_text.h"
#include "engine/process_file.h"
#include "engine/stream_reporter.h"
#include "engine/run_outputs.h"
#include "engine/settings.h"
#include "host/console.h"
#include "host/descriptor_sink.h"
#include "host/descriptor_source.h"
#include "files/path_tree.h"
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
    "\n"
    " Examples: norvo -255 '/srv/spool/*.ps' pps -D\n"
    "           norvo 'c:\\ps\\*.PS' ~/letter.ps pps\n"
    "           groff -Tps -man x.1 | norvo - - | lpr\n"
    " Quote wildcards: Norvo expands them itself, without regard to case.\n"
    " Exit status: 0 all done (or skipped when asked), 2 a file not converted,\n"
    " 1 the run stopped (a bad argument, a write error).\n"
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

void show_banner() { std::cout << "Norvo " << version.str() << std::flush; }

// Refuses the run: a message on standard error, exit code 1.
int refuse(const std::string& why)
{
    std::cerr << message_opening() << why << std::endl;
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
bool apply_line_length(const Option& o, Settings& settings)
{
    size_t digits = 0;
    const uint32_t value = leading_number(o.text.str(), digits);
    const std::string typed_value(o.text.str(), digits);
    if (value > max_line_length) {
        refuse("Line length " + typed_value + " is too large!");
        return false;
    }
    if (value < min_line_length) {
        refuse("Line length " + typed_value + " is too small!");
        return false;
    }
    settings.line_length = static_cast<uint16_t>(value);
    if (o.text[static_cast<uint16_t>(digits)] != '\0') {
        const std::string typed = shown_name(o.typed.str());
        std::cerr << message_opening() << "Option " << typed << " read as "
                  << typed.substr(0, digits + 1) << "." << std::endl;
    }
    return true;
}

// False when an option refuses the run. Unknown options are named and
// ignored.
bool apply_options(const std::vector<Option>& options, Settings& settings)
{
    settings.strip_ctrl_d = 1;
    settings.line_length = 80;
    for (const Option& o : options) {
        if (o.text == "D") {
            settings.strip_ctrl_d = 0;
        } else if (is_digit(o.text[0])) {
            if (!apply_line_length(o, settings)) return false;
        } else {
            std::cerr << message_opening() << "Unknown option " << shown_name(o.typed.str())
                      << " ignored." << std::endl;
        }
    }
    return true;
}

bool is_standard_stream(const String& name) { return name == standard_stream; }

// The output extension names no other directory: outputs stay in the
// current one.
bool is_plain_extension(const String& ext) { return std::strpbrk(ext.str(), "/\\:") == nullptr; }

// What the exit status tells: 0 when every file was converted or skipped by
// the user's answer, 2 when one was not converted (or a specification
// matched nothing), 1 after a fatal end.
struct RunStatus {
    bool missed = false;
    bool fatal = false;

    void note(Outcome outcome)
    {
        if (outcome == Outcome::not_converted) missed = true;
        if (outcome == Outcome::fatal) fatal = true;
    }
    int exit_code() const { return fatal ? 1 : missed ? 2 : 0; }
};

void set_out_ext(const String& last, Settings& settings)
{
    settings.out_ext = last;
    if (settings.out_ext[0] != '.') settings.out_ext = dot + settings.out_ext;
}

// Standard input converted onto standard output. Nothing but the converted
// bytes goes to standard output; messages go to standard error.
int run_filter(Settings& settings, Reporter& reporter)
{
    settings.console_lines = ConsoleLines::none;
    DescriptorSource in(STDIN_FILENO);
    DescriptorSink out(STDOUT_FILENO);
    const Outcome outcome =
        convert_file(in, out, ConversionNames{"standard input", "standard output"}, settings,
                     reporter);
    if (outcome == Outcome::fatal) return exit_refused;
    if (outcome == Outcome::converted) return exit_done;
    // What was converted before the piece that gave the input up goes down
    // the pipe too: a reader gets the document up to there, and the exit
    // status says that it is cut short.
    if (!out.finish()) return exit_refused;
    return exit_not_converted;
}

// Every file the specifications match, each into its own output. Only a
// terminal gets the banner and the progress lines; the run then ends with a
// line end. Elsewhere standard output holds one end line per file done.
int run_files(const std::vector<String>& files, Settings& settings, bool terminal,
              Reporter& reporter)
{
    settings.console_lines = terminal ? ConsoleLines::progress : ConsoleLines::end_only;
    PathTree tree(0x21);
    RunStatus result;
    for (size_t i = 0; i + 1 < files.size(); ++i) {
        const Match match = tree.insert(files[i].str());
        if (match == Match::stored) continue;
        std::cerr << message_opening() << no_match_text(match, files[i].str()) << std::endl;
        result.missed = true;
    }
    set_out_ext(files.back(), settings);
    RunOutputs written;
    tree.walk([&](String* name) {
        const Outcome outcome = process_file(name, settings, reporter, written);
        result.note(outcome);
        return outcome == Outcome::fatal ? 0 : 1;
    });
    if (terminal) std::cout << '\n' << std::flush;
    return result.exit_code();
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
        return refuse("Too many arguments: " + std::to_string(argc - 1) + " given, at most " +
                      std::to_string(max_arguments - 1) + " allowed!");
    }
    const ArgList::Rules rules{is_slash_option, true};
    ArgList args(static_cast<int16_t>(argc), argv, 0, nullptr, nullptr, rules);
    const std::vector<Option> options = read_options(args);
    const std::vector<String> files = read_files(args);

    switch (request_of(options)) {
    case Request::help:
        show_banner();
        std::cout << usage_text << std::endl;
        return exit_done;
    case Request::version:
        std::cout << "Norvo " << version.str() << std::endl;
        return exit_done;
    case Request::convert:
        break;
    }

    const bool filter = files.size() == 2 && is_standard_stream(files[0]) &&
                        is_standard_stream(files[1]);
    const bool terminal = !filter && is_terminal(STDOUT_FILENO);
    if (terminal) show_banner();
    if (files.size() < 2) {
        std::cerr << usage_text << std::endl;
        return exit_done;
    }

    Settings settings;
    if (!apply_options(options, settings)) return exit_refused;
    if (filter) return run_filter(settings, reporter);
    for (const String& f : files) {
        if (is_standard_stream(f))
            return refuse("A lone - works only as norvo [options] - - (standard input to output)!");
    }
    if (!is_plain_extension(files.back()))
        return refuse("Extension " + shown_name(files.back().str()) + " must not contain a path!");
    return run_files(files, settings, terminal, reporter);
}
