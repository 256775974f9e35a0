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
    "          --check           Tell what a run would do; write nothing\n"
    "          --no-verify       Do not check each output against its input (by\n"
    "                            default a file that would print differently is\n"
    "                            given up); -V, --verify: check, the default\n"
    "          -j N, --jobs=N    Convert up to N files at once (default 1)\n"
    "          --files-from=FILE Take the input names from FILE (- for standard\n"
    "                            input), one a line; --null: NUL-separated\n"
    "          --stream          With - -: write as converting, not the whole\n"
    "                            output at the end (a give-up leaves a part)\n"
    "          --keep-dsc        Keep every DSC comment (%% lines); an EPS file\n"
    "                            keeps its header comments without it\n"
    "          --seven-bit       Write only printable ASCII: string bytes as\n"
    "                            octal escapes, other such files given up\n"
    "          Letters bundle (-fV); a value follows in its word or the next\n"
    "          (-oDIR, -o DIR, --jobs=2, --jobs 2)\n"
    "\n"
    " Examples: norvo -255 '/srv/spool/*.ps' pps -D\n"
    "           norvo 'c:\\ps\\*.PS' ~/letter.ps pps\n"
    "           groff -Tps -man x.1 | norvo - - | lpr\n"
    "           find in -name '*.ps' -print0 | norvo --null --files-from=- -o out pps\n"
    " Quote wildcards: Norvo expands them itself, without regard to case.\n"
    " Exit status: 0 all done (or skipped when asked), 2 a file not converted,\n"
    " 1 the run stopped (a bad argument, a write error).\n"
    " Off a terminal each question reads one line: y, yes or an empty line\n"
    " replace, n or no keeps the output (in any case).\n"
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

bool keep_dsc(const std::string&, const Option&, RunSetup& setup)
{
    setup.settings.keep_dsc = true;
    return true;
}

bool seven_bit(const std::string&, const Option&, RunSetup& setup)
{
    setup.settings.seven_bit = true;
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

struct OptionRule {
    char letter;       // -X, as read: upper-cased; 0: none
    const char* name;  // --name, in lower case
    bool takes_value;  // -XVALUE, -X VALUE, --name=VALUE, --name VALUE
    const char* needs;  // what -X without its value is told it needs
    bool (*apply)(const std::string& value, const Option& o, RunSetup& setup);
};

// Every option but the line length's -nnn and the requests (-h, -?,
// --help, --version). A new option is a row here, what it does above, and
// its line in the usage text.
const OptionRule option_rules[] = {
    {'D', "keep-ctrl-d", false, nullptr, keep_ctrl_d},
    {'F', "force", false, nullptr, force},
    {'N', "no-clobber", false, nullptr, no_clobber},
    {'V', "verify", false, nullptr, verify},
    {0, "no-verify", false, nullptr, no_verify},
    {0, "check", false, nullptr, check},
    {0, "keep-dsc", false, nullptr, keep_dsc},
    {0, "seven-bit", false, nullptr, seven_bit},
    {0, "null", false, nullptr, null_separated},
    {0, "stream", false, nullptr, stream},
    {0, "line-length", true, nullptr, line_length},
    {'O', "output-dir", true, "a directory: -o DIR", output_dir},
    {0, "files-from", true, nullptr, files_from},
    {'J', "jobs", true, "a number: -j N", jobs},
};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The length of name when text (in either case) begins with it, else 0.
size_t named_by(const char* text, const char* name)
{
    size_t n = 0;
    for (; name[n] != '\0'; ++n) {
        if (upper(text[n]) != upper(name[n])) return 0;
    }
    return n;
}

// Whether text (an option's, after "--") is rule's long form, alone or
// with "=VALUE" where the rule takes a value.
bool is_long_form(const char* text, const OptionRule& rule)
{
    const size_t n = named_by(text, rule.name);
    if (n == 0) return false;
    return text[n] == '\0' || (text[n] == '=' && rule.takes_value);
}

// The rule that takes its value as the next argument when written as arg
// ("--jobs 2"); null for any other argument.
const OptionRule* long_form_without_value(const char* arg)
{
    if (arg[0] != '-' || arg[1] != '-') return nullptr;
    for (const OptionRule& rule : option_rules) {
        if (rule.takes_value && is_long_form(arg + 2, rule) && std::strchr(arg, '=') == nullptr)
            return &rule;
    }
    return nullptr;
}

// A word of single letters read as GNU tools read one: flags, each
// applied in its turn, up to a letter that takes a value, whose value is
// the rest of the word ("-fVo", "-fo DIR" and "-foDIR" alike). A word with
// a letter that no option has is none of them: it is named as a whole.
struct Bundle {
    bool known = false;
    bool help = false;  // -h or -? among the flags
    std::vector<const OptionRule*> flags;
    const OptionRule* valued = nullptr;
    const char* value = nullptr;  // where the valued letter's value begins
};

const OptionRule* letter_rule(char c)
{
    for (const OptionRule& rule : option_rules) {
        if (rule.letter != 0 && rule.letter == upper(c)) return &rule;
    }
    return nullptr;
}

// letters: an argument after its '-' or '/', as typed.
Bundle read_bundle(const char* letters)
{
    Bundle b;
    for (const char* c = letters; *c != '\0'; ++c) {
        if (upper(*c) == 'H' || *c == '?') {
            b.help = true;
            continue;
        }
        const OptionRule* rule = letter_rule(*c);
        if (rule == nullptr) return Bundle{};
        if (rule->takes_value) {
            b.valued = rule;
            b.value = c + 1;
            break;
        }
        b.flags.push_back(rule);
    }
    b.known = true;
    return b;
}

// Whether arg is a word of letters whose last takes its value as the next
// argument ("-o", "-fo"); its rule, or null.
const OptionRule* letters_without_value(const char* arg)
{
    if (arg[0] != '-' || arg[1] == '-' || arg[1] == '\0' || is_digit(arg[1])) return nullptr;
    const Bundle bundle = read_bundle(arg + 1);
    return bundle.known && bundle.valued != nullptr && *bundle.value == '\0' ? bundle.valued : nullptr;
}

// The value of o's long form, as typed: the text after its '=' (empty
// when there is none).
std::string long_value_of(const Option& o)
{
    const char* equals = std::strchr(o.typed.str(), '=');
    return equals != nullptr ? std::string(equals + 1) : std::string();
}

// --name or --name=VALUE. An unknown long option is a mistake, not a wish
// to ignore: it refuses the run.
bool apply_long_option(const Option& o, RunSetup& setup)
{
    for (const OptionRule& rule : option_rules) {
        if (!is_long_form(o.text.str() + 1, rule)) continue;
        const std::string value = rule.takes_value ? long_value_of(o) : std::string();
        if (rule.takes_value && value.empty())
            return refuse(setup, "Option " + typed(o) + " needs a value: --" + rule.name + "=...!");
        return rule.apply(value, o, setup);
    }
    return refuse(setup, "Unknown option " + typed(o) + " (norvo --help lists them)!");
}

// Applies o; false when it refuses the run. A word of letters with one
// that no option has is named and ignored as a whole, and so is any other
// unknown single-letter or '/' option.
bool apply_option(const Option& o, RunSetup& setup)
{
    const char* text = o.text.str();
    if (is_digit(text[0])) return apply_line_length(o, setup);
    if (text[0] == '-') return apply_long_option(o, setup);
    const Bundle bundle = read_bundle(o.typed.str() + 1);
    if (!bundle.known) {
        setup.notes.push_back("Unknown option " + typed(o) + " ignored.");
        return true;
    }
    for (const OptionRule* rule : bundle.flags) {
        if (!rule->apply(std::string(), o, setup)) return false;
    }
    if (bundle.valued == nullptr) return true;
    if (*bundle.value == '\0') return refuse(setup, "Option " + typed(o) + " needs " + bundle.valued->needs + "!");
    return bundle.valued->apply(bundle.value, o, setup);
}

// A value in the argument behind its option joined to it, "-o DIR" as
// "-oDIR" and "--jobs 2" as "--jobs=2", so that the value is not taken for
// a file argument (GNU tools read both the same); up to a "--" that ends
// the options. Why not, when such an option is the last argument.
std::string join_option_values(int argc, const char* const* argv, std::vector<std::string>& joined)
{
    bool options_ended = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i > 0 && !options_ended && arg == "--") options_ended = true;
        const bool option = i > 0 && !options_ended;
        const OptionRule* letter = option ? letters_without_value(argv[i]) : nullptr;
        const OptionRule* word = option ? long_form_without_value(argv[i]) : nullptr;
        if (letter == nullptr && word == nullptr) {
            joined.push_back(arg);
            continue;
        }
        if (i + 1 == argc) {
            return letter != nullptr ? "Option " + arg + " needs " + letter->needs + "!"
                                     : "Option " + arg + " needs a value: --" + word->name + "=...!";
        }
        joined.push_back(arg + (word != nullptr ? "=" : "") + argv[++i]);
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

// Why the file arguments do not go with the options: a refusal, or a
// usage error when they are too few.
void check_files(const CommandLine& line, RunSetup& setup)
{
    const bool listed = !setup.run.files_from.empty();
    if (setup.run.null_separated && !listed) {
        setup.usage_error = "norvo: --null needs --files-from";
    } else if (line.files.empty() && !listed) {
        setup.usage_error = "norvo: no filelist and no output extension";
    } else if (line.files.size() < (listed ? 1u : 2u)) {
        setup.usage_error = "norvo: no output extension";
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
        if (o.text == "-HELP") return Request::help;
        if (o.text == "-VERSION") return Request::version;
        if (o.text[0] == '-' || is_digit(o.text[0])) continue;
        const Bundle bundle = read_bundle(o.typed.str() + 1);
        if (bundle.known && bundle.help) return Request::help;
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
    if (setup.settings.seven_bit && setup.settings.strip_ctrl_d == 0) {
        setup.refusal = "-D keeps Control-D characters, which --seven-bit leaves out: choose one!";
        return setup;
    }
    check_files(line, setup);
    if (!setup.usage_error.empty() || !setup.refusal.empty() || line.filter()) return setup;
    setup.settings.out_ext = line.files.back();
    if (setup.settings.out_ext[0] != '.') setup.settings.out_ext = dot + setup.settings.out_ext;
    return setup;
}
