// The options' table and its reading, the checks of the file arguments
// against the options, and the usage text.
#include "engine/cli/command_line.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "args/arg_list.h"
#include "engine/road/parallel_walk.h"
#include "text/shown_name.h"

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
    "          --no-verify       Do not check each output against its input (by\n"
    "                            default a file that would print differently is\n"
    "                            given up); -V, --verify: check, the default\n"
    "          -j N, --jobs=N    Convert up to N files at once (default 1)\n"
    "          --files-from=FILE Take the input names from FILE (- for standard\n"
    "                            input), one a line; --null: NUL-separated\n"
    "          --stream          With - -: write as converting, not the whole\n"
    "                            output at the end (a give-up leaves a part)\n"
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

namespace {

// The argument count reaches ArgList as a 16-bit number, the program's own
// name included.
const int max_arguments = 32767;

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

bool is_standard_stream(const String& name) { return name == standard_stream; }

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

// The run refused with why; false, for the option's reading to end.
bool refuse(RunSetup& setup, std::string why)
{
    setup.refusal = std::move(why);
    return false;
}

std::string typed(const Option& o) { return shown_name(o.typed.str()); }

// Sets the line length from the digits that begin the option's text;
// characters after them are ignored, with a word.
bool apply_line_length(const Option& o, RunSetup& setup)
{
    size_t digits = 0;
    const uint32_t value = leading_number(o.text.str(), digits);
    const std::string typed_value(o.text.str(), digits);
    const std::string range = " It must be " + std::to_string(min_line_length) + " to " +
                              std::to_string(max_line_length) + ".";
    if (value > max_line_length)
        return refuse(setup, "Line length " + typed_value + " is too large!" + range);
    if (value < min_line_length)
        return refuse(setup, "Line length " + typed_value + " is too small!" + range);
    setup.settings.line_length = static_cast<uint16_t>(value);
    if (o.text[static_cast<uint16_t>(digits)] != '\0') {
        const std::string shown = typed(o);
        setup.notes.push_back("Option " + shown + " read as " + shown.substr(0, digits + 1) + ".");
    }
    return true;
}

// What each option of the table does with its value (empty for an option
// without one); false when it refuses the run.
bool keep_ctrl_d(const std::string&, const Option&, RunSetup& setup)
{
    setup.settings.strip_ctrl_d = 0;
    return true;
}

bool force(const std::string&, const Option&, RunSetup& setup)
{
    setup.settings.replace = Replace::always;
    return true;
}

bool no_clobber(const std::string&, const Option&, RunSetup& setup)
{
    setup.settings.replace = Replace::never;
    return true;
}

bool verify(const std::string&, const Option&, RunSetup& setup)
{
    setup.settings.verify = true;
    return true;
}

bool no_verify(const std::string&, const Option&, RunSetup& setup)
{
    setup.settings.verify = false;
    return true;
}

bool check(const std::string&, const Option&, RunSetup& setup)
{
    setup.settings.check = true;
    return true;
}

bool null_separated(const std::string&, const Option&, RunSetup& setup)
{
    setup.run.null_separated = true;
    return true;
}

bool stream(const std::string&, const Option&, RunSetup& setup)
{
    setup.run.stream = true;
    return true;
}

// --line-length=N: digits only, then as -N.
bool line_length(const std::string& value, const Option& o, RunSetup& setup)
{
    if (!is_number(value.c_str())) return refuse(setup, "Option " + typed(o) + " needs a number!");
    return apply_line_length(Option{String(value.c_str()), o.typed}, setup);
}

bool output_dir(const std::string& value, const Option&, RunSetup& setup)
{
    setup.run.output_dir = value;
    return true;
}

bool files_from(const std::string& value, const Option&, RunSetup& setup)
{
    setup.run.files_from = value;
    return true;
}

// A number from 1 to the most a run takes.
bool jobs(const std::string& value, const Option& o, RunSetup& setup)
{
    size_t digits = 0;
    const uint32_t n = value.size() <= 4 && is_number(value.c_str())
                           ? leading_number(value.c_str(), digits)
                           : 0;
    if (n < 1 || n > ParallelWalk::most_jobs) {
        return refuse(setup, "Option " + typed(o) + " needs a number of jobs from 1 to " +
                                 std::to_string(ParallelWalk::most_jobs) + "!");
    }
    setup.run.jobs = n;
    return true;
}

// How an option takes its value.
enum class Value {
    none,      // -X, --name
    given,     // --name=VALUE; with a letter also -X VALUE, read as --name=VALUE
    attached,  // the same, and -XVALUE too
};

struct OptionRule {
    char letter;       // -X, as read: upper-cased; 0: none
    const char* name;  // --name, in lower case
    Value value;
    const char* needs;  // what -X without its value is told it needs
    bool (*apply)(const std::string& value, const Option& o, RunSetup& setup);
};

// Every option but the line length's -nnn and the requests (-h, --help,
// --version). A new option is a row here, what it does above, and its
// line in the usage text.
const OptionRule option_rules[] = {
    {'D', "keep-ctrl-d", Value::none, nullptr, keep_ctrl_d},
    {'F', "force", Value::none, nullptr, force},
    {'N', "no-clobber", Value::none, nullptr, no_clobber},
    {'V', "verify", Value::none, nullptr, verify},
    {0, "no-verify", Value::none, nullptr, no_verify},
    {0, "check", Value::none, nullptr, check},
    {0, "null", Value::none, nullptr, null_separated},
    {0, "stream", Value::none, nullptr, stream},
    {0, "line-length", Value::given, nullptr, line_length},
    {'O', "output-dir", Value::given, "a directory: -o DIR", output_dir},
    {0, "files-from", Value::given, nullptr, files_from},
    {'J', "jobs", Value::attached, "a number: -j N", jobs},
};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The length of name when text (upper-cased) begins with it, else 0.
size_t named_by(const char* text, const char* name)
{
    size_t n = 0;
    for (; name[n] != '\0'; ++n) {
        if (text[n] != upper(name[n])) return 0;
    }
    return n;
}

// Whether text (an option's, after "--") is rule's long form, alone or
// with "=VALUE" where the rule takes a value.
bool is_long_form(const char* text, const OptionRule& rule)
{
    const size_t n = named_by(text, rule.name);
    if (n == 0) return false;
    return text[n] == '\0' || (text[n] == '=' && rule.value != Value::none);
}

bool is_letter_form(const char* text, const OptionRule& rule)
{
    if (rule.letter == 0 || text[0] != rule.letter) return false;
    return rule.value == Value::attached ? text[1] != '\0' : rule.value == Value::none && text[1] == '\0';
}

// The value of o, as typed: the text after '=' of its long form (empty
// when there is none), or what follows its letter ("-j4").
std::string value_of(const Option& o, bool long_form)
{
    const char* typed_text = o.typed.str();
    if (!long_form) return std::string(typed_text + 2);
    const char* equals = std::strchr(typed_text, '=');
    return equals != nullptr ? std::string(equals + 1) : std::string();
}

// Applies o; false when it refuses the run. An unknown long option is a
// mistake, not a wish to ignore: it refuses the run; unknown single-letter
// and '/' options are named and ignored.
bool apply_option(const Option& o, RunSetup& setup)
{
    const char* text = o.text.str();
    if (is_digit(text[0])) return apply_line_length(o, setup);
    const bool long_form = text[0] == '-';
    for (const OptionRule& rule : option_rules) {
        if (long_form ? !is_long_form(text + 1, rule) : !is_letter_form(text, rule)) continue;
        const std::string value = rule.value == Value::none ? std::string() : value_of(o, long_form);
        if (rule.value != Value::none && value.empty())
            return refuse(setup, "Option " + typed(o) + " needs a value: --" + rule.name + "=...!");
        return rule.apply(value, o, setup);
    }
    if (long_form) return refuse(setup, "Unknown option " + typed(o) + " (norvo --help lists them)!");
    setup.notes.push_back("Unknown option " + typed(o) + " ignored.");
    return true;
}

// The rule whose letter takes its value as the next argument, when arg is
// that letter alone ("-o", "-O"); null otherwise.
const OptionRule* letter_with_value(const std::string& arg)
{
    if (arg.size() != 2 || arg[0] != '-') return nullptr;
    for (const OptionRule& rule : option_rules) {
        if (rule.letter == 0 || rule.value == Value::none) continue;
        if (upper(arg[1]) == rule.letter) return &rule;
    }
    return nullptr;
}

// "-o DIR" as "--output-dir=DIR" and "-j N" as "--jobs=N", so that the
// value is not taken for a file argument; up to a "--" that ends the
// options. Why not, when such a letter is the last argument.
std::string join_option_values(int argc, const char* const* argv, std::vector<std::string>& joined)
{
    bool options_ended = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i > 0 && !options_ended && arg == "--") options_ended = true;
        const OptionRule* rule = i == 0 || options_ended ? nullptr : letter_with_value(arg);
        if (rule == nullptr) {
            joined.push_back(arg);
            continue;
        }
        if (i + 1 == argc) return "Option " + arg + " needs " + rule->needs + "!";
        joined.push_back("--" + std::string(rule->name) + "=" + argv[++i]);
    }
    return "";
}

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

// Why the file arguments do not go with the options; the usage when they
// are too few.
void check_files(const CommandLine& line, RunSetup& setup)
{
    const bool listed = !setup.run.files_from.empty();
    if (line.files.size() < (listed ? 1u : 2u)) {
        setup.usage = true;
    } else if (line.filter()) {
        if (!setup.run.output_dir.empty() || listed || setup.settings.check)
            setup.refusal = "-o, --check and --files-from work on files, not with - -!";
    } else if (std::any_of(line.files.begin(), line.files.end(), is_standard_stream)) {
        setup.refusal = "A lone - works only as norvo [options] - - (standard input to output)!";
    } else if (setup.run.stream) {
        setup.refusal = "--stream works with - - only (standard input to output)!";
    } else if (listed && line.files.size() > 1) {
        setup.refusal = "With --files-from the list names the files: only the extension follows!";
    }
}

}  // namespace

Request CommandLine::request() const
{
    for (const Option& o : options) {
        if (o.text == "?" || o.text == "H" || o.text == "-HELP") return Request::help;
        if (o.text == "-VERSION") return Request::version;
    }
    return Request::convert;
}

bool CommandLine::filter() const
{
    return files.size() == 2 && is_standard_stream(files[0]) && is_standard_stream(files[1]);
}

CommandLine read_command_line(int argc, const char* const* argv)
{
    CommandLine line;
    if (argc > max_arguments) {
        line.refusal = "Too many arguments: " + std::to_string(argc - 1) + " given, at most " +
                       std::to_string(max_arguments - 1) + " allowed!";
        return line;
    }
    std::vector<std::string> joined;
    line.refusal = join_option_values(argc, argv, joined);
    if (!line.refusal.empty()) return line;
    std::vector<const char*> joined_argv;
    for (const std::string& a : joined) joined_argv.push_back(a.c_str());
    const ArgList::Rules rules{is_slash_option, true};
    ArgList args(static_cast<int16_t>(joined_argv.size()), joined_argv.data(), 0, nullptr, nullptr,
                 rules);
    line.options = read_options(args);
    line.files = read_files(args);
    return line;
}

RunSetup run_setup(const CommandLine& line)
{
    RunSetup setup;
    for (const Option& o : line.options) {
        if (!apply_option(o, setup)) return setup;
    }
    check_files(line, setup);
    if (setup.usage || !setup.refusal.empty() || line.filter()) return setup;
    setup.settings.out_ext = line.files.back();
    if (setup.settings.out_ext[0] != '.') setup.settings.out_ext = dot + setup.settings.out_ext;
    return setup;
}
