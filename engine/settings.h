// The settings of a run, filled by the driver and handed down read-only to
// every file's conversion; and the program's constant texts.
#pragma once

#include <cstdint>

#include "text/string.h"

// The shortest and the longest line length a run accepts. Longer lines
// would make the fill count negative, so that nothing would ever be read.
constexpr uint16_t min_line_length = 1;  // raised by the line-limit work
constexpr uint16_t max_line_length = 32767;

// What a conversion writes on standard output beside the file's bytes.
enum class ConsoleLines {
    progress,  // a terminal: a progress line every hundred pieces, then the end line
    end_only,  // a file or pipe: the end line alone, on a line of its own
    none,      // standard output carries the converted bytes (filter mode)
};

struct Settings {
    uint16_t line_length = 80;  // output piece limit, line end included
    int16_t strip_ctrl_d = 1;   // 1: Control-D characters are removed
    String out_ext;             // the output extension, "." first once set
    ConsoleLines console_lines = ConsoleLines::progress;
};

extern const String version;  // "3.01"
extern const String dot;      // "."
