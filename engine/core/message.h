// What the conversion, a file's road and the driver say, as a value: a
// Message of its kind and fields, which a Reporter formats, keeps or lets
// pass. A new message is a kind here, the place that says it and the place
// that formats it (the console reporter).
#pragma once

#include <cstdint>

#include "engine/core/give_up.h"
#include "engine/core/settings.h"

// The kinds of message, with the fields each one fills.
enum class Say : uint8_t {
    // Of a conversion.
    begin_progress,   // the line end before a terminal's first progress line of a file
    progress,         // input, output (shown already), line: a line that overwrites the last
    end_line,         // input, output, line (the count), lines, ending
    nesting,          // number: the level of parentheses at the end of the file
    gave_up,          // input, why, number (the system's code of a read error), line
    check_differs,    // input, line (the input's), output_line: the output check's verdict
    unable_to_split,  // text (the piece), number (the least length that breaks it, 0: none),
                      // line (the input's, as the give-up that follows names it)
    write_error,      // output, number (the system's code)
    // Of a file's road.
    cannot_open,      // input (the name), text ("input" or "output"), number (the code)
    onto_itself,      // input
    written_earlier,  // input, output, text (the input it was written from in this run)
    replace_question, // output: asked (Reporter::ask), the key typed comes back
    skipping,         // input, output: the note after a "no"
    unclear_answer,   // input, output, text (the answer as typed): skipped, the answer neither
    no_answer,        // input, output: the question met the end of the input
    kept,             // input, output: an existing output kept without a question (-n)
    own_output,       // input: a file a wildcard matched whose output would be itself, skipped
    // Of the driver.
    banner,           // the program's name and version, before a terminal's run
    help,             // text (the usage): asked for, on standard output
    version,          // the version line
    usage,            // text (the usage): the command line is not one the program takes
    refused,          // text: why the run cannot start, in words
    ignored,          // text: an option ignored or read otherwise, in words
    no_match,         // text: why a name converts nothing, in words
    summary,          // counts: the run's files; check (a --check run)
    last_line_end,    // the line end that ends a terminal's run
    console_failed,   // the console took nothing more: said where it still can be
};

// How an end line ends: the file converted, or what --check tells of it.
enum class Ending : uint8_t {
    done,           // converted
    would_convert,  // --check: the run would convert it
    would_ask,      // --check: the run would ask before it replaces the output
};

// The files of a run by how they ended, for its summary.
struct FileCounts {
    unsigned converted = 0;
    unsigned not_converted = 0;
    unsigned skipped = 0;
};

// A message: its kind and the fields the kind fills (see Say). The texts
// are the sayer's, valid for the call: a reporter that keeps a message
// keeps copies of them (HeldMessage).
struct Message {
    Say kind;
    const char* input = nullptr;
    const char* output = nullptr;
    const char* text = nullptr;
    uint32_t line = 0;
    uint32_t output_line = 0;
    int number = 0;
    GiveUp why = GiveUp::none;
    ConsoleLines lines = ConsoleLines::none;
    Ending ending = Ending::done;
    bool check = false;
    FileCounts counts{};

    static Message begin_progress() { return {.kind = Say::begin_progress}; }
    static Message progress(const char* shown_input, const char* shown_output, uint32_t line_count)
    {
        return {.kind = Say::progress, .input = shown_input, .output = shown_output, .line = line_count};
    }
    static Message end_line(const char* input, const char* output, uint32_t line_count,
                            ConsoleLines lines, Ending ending)
    {
        return {.kind = Say::end_line, .input = input, .output = output, .line = line_count,
                .lines = lines, .ending = ending};
    }
    static Message nesting(int16_t paren_level) { return {.kind = Say::nesting, .number = paren_level}; }
    static Message gave_up(const char* input, GiveUp why, int read_error, uint32_t line)
    {
        return {.kind = Say::gave_up, .input = input, .line = line, .number = read_error, .why = why};
    }
    static Message check_differs(const char* input, uint32_t input_line, uint32_t output_line)
    {
        return {.kind = Say::check_differs, .input = input, .line = input_line,
                .output_line = output_line};
    }
    static Message unable_to_split(const char* piece, uint16_t least_length, uint32_t line)
    {
        return {.kind = Say::unable_to_split, .text = piece, .line = line, .number = least_length};
    }
    static Message write_error(const char* output, int error)
    {
        return {.kind = Say::write_error, .output = output, .number = error};
    }
    static Message cannot_open(const char* name, const char* what, int error)
    {
        return {.kind = Say::cannot_open, .input = name, .text = what, .number = error};
    }
    static Message onto_itself(const char* input) { return {.kind = Say::onto_itself, .input = input}; }
    static Message written_earlier(const char* input, const char* output, const char* earlier)
    {
        return {.kind = Say::written_earlier, .input = input, .output = output, .text = earlier};
    }
    static Message replace_question(const char* output)
    {
        return {.kind = Say::replace_question, .output = output};
    }
    static Message skipping(const char* input, const char* output)
    {
        return {.kind = Say::skipping, .input = input, .output = output};
    }
    static Message unclear_answer(const char* input, const char* output, const char* typed)
    {
        return {.kind = Say::unclear_answer, .input = input, .output = output, .text = typed};
    }
    static Message no_answer(const char* input, const char* output)
    {
        return {.kind = Say::no_answer, .input = input, .output = output};
    }
    static Message kept(const char* input, const char* output)
    {
        return {.kind = Say::kept, .input = input, .output = output};
    }
    static Message own_output(const char* input) { return {.kind = Say::own_output, .input = input}; }
    static Message banner() { return {.kind = Say::banner}; }
    static Message help(const char* usage) { return {.kind = Say::help, .text = usage}; }
    static Message version() { return {.kind = Say::version}; }
    static Message usage(const char* usage) { return {.kind = Say::usage, .text = usage}; }
    static Message refused(const char* why) { return {.kind = Say::refused, .text = why}; }
    static Message ignored(const char* what) { return {.kind = Say::ignored, .text = what}; }
    static Message no_match(const char* why) { return {.kind = Say::no_match, .text = why}; }
    static Message summary(const FileCounts& counts, bool check)
    {
        return {.kind = Say::summary, .check = check, .counts = counts};
    }
    static Message last_line_end() { return {.kind = Say::last_line_end}; }
    static Message console_failed() { return {.kind = Say::console_failed}; }
};
