// The command line in one place: argv read into its options and file
// arguments, and the options into the run's Settings and its own options,
// with the words to be said of them; the usage text. Nothing here is shown
// or looked up on disk: the driver says the words and checks the names.
#pragma once

#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "text/string.h"

// The usage text, as --help and a usage error show it.
extern const char* const usage_text;

// What the run is asked for: the conversion, or a text.
enum class Request { convert, help, version };

// What the options ask for beside the conversion's settings.
struct RunOptions {
    std::string output_dir;  // as typed; empty: the current directory
    std::string files_from;  // the list file; empty: none
    bool null_separated = false;
    unsigned jobs = 1;       // files converted at once
    bool stream = false;     // the filter writes as it converts (--stream)
};

// One option as ArgList hands it out: upper-cased, without its '-' or '/',
// and as typed, for messages.
struct Option {
    String text;
    String typed;
};

// argv read: its options and file arguments, in their order.
struct CommandLine {
    std::vector<Option> options;
    std::vector<String> files;
    // Why argv cannot be read (too many arguments, an option that takes a
    // value as the last argument): then nothing else of it counts.
    std::string refusal;

    // The first help or version option decides, wherever it stands; the
    // rest of the command line is then not looked at.
    Request request() const;
    // "- -": standard input converted onto standard output.
    bool filter() const;
};
CommandLine read_command_line(int argc, const char* const* argv);

// What the options of a conversion set, and what is to be said of them.
struct RunSetup {
    Settings settings;
    RunOptions run;
    // Options ignored or read otherwise, in their order: the run goes on.
    std::vector<std::string> notes;
    // Why the run cannot start, said after the notes; empty: it can.
    std::string refusal;
    // What is wrong with a command line that the program does not take
    // (too few file arguments, --null without --files-from), in one line
    // that the usage follows; empty: none.
    std::string usage_error;
};
// The options applied in their order, up to one that refuses the run;
// then the file arguments checked against them. For files (not "- -") the
// output extension is the last file argument.
RunSetup run_setup(const CommandLine& line);
