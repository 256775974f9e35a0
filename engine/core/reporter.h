// What the conversion of a file and the file's road say: the one way they
// reach the console. The program's reporter writes to the console; the
// tests use one that records.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/give_up.h"
#include "engine/core/settings.h"

class Reporter {
public:
    virtual ~Reporter() = default;

    // The line end before a terminal's first progress line of a file.
    virtual void begin_progress() = 0;
    // A progress line (names escaped already): it overwrites the last.
    virtual void progress(const std::string& input, const std::string& output,
                          uint32_t line_count) = 0;
    // The end line of a converted file, as lines says; with check, the
    // line of a file that a real run would convert (nothing was written).
    virtual void end_line(const char* input, const char* output, uint32_t line_count,
                          ConsoleLines lines, bool check) = 0;
    // The parentheses of a converted file did not match.
    virtual void nesting(int16_t paren_level) = 0;
    // The file is given up at line; read_error is the system's code when
    // why is GiveUp::read_error.
    virtual void gave_up(const char* input, GiveUp why, int read_error, uint32_t line) = 0;
    // The piece that no break can shorten, before the file is given up;
    // least_length is the least line length with which its line would be
    // broken, 0 when none up to the longest allowed would.
    // The output check (--verify) found that the output would read
    // differently from the input, first at these lines of each: the file is
    // given up.
    virtual void check_differs(const char* input, uint32_t input_line, uint32_t output_line) = 0;
    virtual void unable_to_split(const char* piece, uint16_t least_length) = 0;
    virtual void write_error(const char* output, int error) = 0;
    // what: "input" or "output".
    virtual void cannot_open(const char* name, const char* what, int error) = 0;
    virtual void onto_itself(const char* input) = 0;
    // The output has been written from earlier in this run.
    virtual void written_earlier(const char* input, const char* output, const char* earlier) = 0;
    // Asks whether output is to be replaced; the key typed, -1 at the end of
    // the input.
    virtual int replace_answer(const char* output) = 0;
    // The note after a "no".
    virtual void skipping(const char* input, const char* output) = 0;
    // The question got no answer (the end of the input): the file is not
    // converted.
    virtual void no_answer(const char* input, const char* output) = 0;
    // An existing output kept without a question (--no-clobber).
    virtual void kept(const char* input, const char* output) = 0;
};
