// The program as a whole: banner, options, expansion of the file
// specifications and the conversion of every matching file in order.
#include "engine/driver.h"

#include <cstdint>
#include <iostream>

#include "args/arg_list.h"
#include "engine/file_conversion.h"
#include "engine/run_outputs.h"
#include "engine/settings.h"
#include "files/console.h"
#include "files/path_tree.h"
#include "text/string.h"

namespace {

// The argument count reaches ArgList as a 16-bit number, the program's own
// name included.
const int max_arguments = 32767;

// Longer lines would make the fill count negative, so nothing would ever
// be read and the conversion would never end.
const uint16_t max_line_length = 32767;

const char* const usage_text =
    "\n"
    "---------------------------------------------------------------------------\n"
    " Norvo:   Massage PostScript output to enable journeys through various \n"
    "          computers in a printable state.\n"
    "\n"
    " Use:     norvo [options] filelist outext\n"
    "\n"
    " where outext is the extension for output files.  Output file names are\n"
    " a concatenation of the input file name (minus extension) and outext.\n"
    "\n"
    " Options: -D    Leave control-D's intact\n"
    "          -nnn  Desired output line length (default=80)\n"
    "\n"
    " Example: norvo -255 c:/foo/*.ps pps -D\n"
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

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The leading digits of an option as a number: accumulated in 32 bits, of
// which the low 16 count; reading stops at the first other character.
uint16_t leading_number(const char* s) {
    uint32_t value = 0;
    for (; is_digit(*s); ++s) value = value * 10 + static_cast<uint32_t>(*s - '0');
    return static_cast<uint16_t>(value);
}

void apply_option(const String& option, Settings& settings) {
    if (option == "D") settings.strip_ctrl_d = 0;
    if (is_digit(option[0])) settings.line_length = leading_number(option.str());
}

void apply_options(ArgList& args, Settings& settings) {
    args.upcase_options();
    settings.strip_ctrl_d = 1;
    settings.line_length = 80;
    while (args.more_options()) apply_option(args.next_option(), settings);
}

// What the exit status tells: 0 when every file was converted or skipped by
// the user's answer, 2 when one was not converted (or a specification
// matched nothing), 1 after a fatal end.
struct RunStatus {
    bool missed = false;
    bool fatal = false;

    void note(Outcome outcome) {
        if (outcome == Outcome::not_converted) missed = true;
        if (outcome == Outcome::fatal) fatal = true;
    }
    int exit_code() const { return fatal ? 1 : missed ? 2 : 0; }
};

void set_out_ext(const String& last, Settings& settings) {
    settings.out_ext = last;
    if (settings.out_ext[0] != '.') settings.out_ext = dot + settings.out_ext;
}

}  // namespace

int run_driver(int argc, char** argv) {
    if (argc > max_arguments) {
        std::cerr << "\a\nToo many arguments: " << argc - 1 << " given, at most "
                  << max_arguments - 1 << " allowed!" << std::endl;
        return 1;
    }
    std::cout << "Norvo " << version.str() << std::flush;

    ArgList args(static_cast<int16_t>(argc), argv, 0, nullptr, nullptr);
    if (args.num_files() < 2) {
        std::cerr << usage_text << std::flush;
        return 0;
    }
    Settings settings;
    apply_options(args, settings);
    if (settings.line_length > max_line_length) {
        std::cerr << "\a\nLine length " << settings.line_length << " is too large!" << std::endl;
        return 1;
    }

    PathTree tree(0x21);
    RunStatus result;
    for (int16_t i = 0; i < args.num_files() - 1; ++i) {
        const String spec = args.next_file();
        if (tree.insert(spec.str())) continue;
        std::cerr << "\a\nNo file matches " << spec.str() << std::endl;
        result.missed = true;
    }
    set_out_ext(args.next_file(), settings);
    Console console;
    RunOutputs written;
    tree.walk([&](String* name) {
        const Outcome outcome = process_file(name, settings, console, written);
        result.note(outcome);
        return outcome == Outcome::fatal ? 0 : 1;
    });
    return result.exit_code();
}
