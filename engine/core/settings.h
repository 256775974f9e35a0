// The settings of a run, filled by the driver and handed down read-only to
// every file's conversion; and the program's constant texts.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/postscript_chars.h"
#include "text/string.h"

// The shortest line length with which every string can be cut: a cut
// inside a string writes at least one whole unit of the string, and the
// longest unit that no cut may part is an octal escape (a backslash and
// three digits, 4 bytes); the continuation that ends the line (a backslash
// and CR LF) adds 3. With less, a string of such escapes could never be
// written, nor any string data at all below 4.
constexpr uint16_t min_line_length = 7;
// The longest line length a run accepts. Longer lines would make the
// fill count negative, so that nothing would ever be read.
constexpr uint16_t max_line_length = 32767;

// What a conversion writes on standard output beside the file's bytes.
enum class ConsoleLines {
    progress,  // a terminal: a progress line every hundred pieces, then the end line
    end_only,  // a file or pipe: the end line alone, on a line of its own
    none,      // standard output carries the converted bytes (filter mode)
};

// What happens to an output that exists already.
enum class Replace {
    ask,     // the question
    always,  // replaced without a question (--force)
    never,   // kept, the input skipped (--no-clobber)
};

struct Settings {
    uint16_t line_length = 80;  // no output line is longer, line end included
    int16_t strip_ctrl_d = 1;   // 1: Control-D characters are removed
    String out_ext;             // the output extension, "." first once set
    ConsoleLines console_lines = ConsoleLines::progress;
    Replace replace = Replace::ask;
    // Where the outputs go: empty for the current directory, else a
    // directory's path ending in '/'.
    std::string output_dir;
    // Each file converted in memory only (--check): nothing is written.
    bool check = false;
    // Each output checked against its input before it is kept (the output
    // check, on unless --no-verify): one that would read differently gives
    // the file up.
    bool verify = true;
    // Every DSC comment (a line beginning with %% in code) stays
    // (--keep-dsc); without it only an EPS file's header comments do.
    bool keep_dsc = false;
    // The output holds only printable ASCII, blanks and CR LF
    // (--seven-bit): any other byte of a string is written as an octal
    // escape, and a file that holds one elsewhere is given up.
    bool seven_bit = false;

    // Whether the fill leaves the byte c out of the Buffer: a Control-D,
    // unless they stay. No other stage removes them; a look ahead into the
    // input reads past them.
    bool leaves_out(char c) const { return c == CTRL_D && strip_ctrl_d != 0; }
};

extern const String version;  // "3.01"
extern const String dot;      // "."
