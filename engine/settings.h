// The settings of a run, filled by the driver and handed down read-only to
// every file's conversion; and the program's constant texts.
#pragma once

#include <cstdint>

#include "text/string.h"

struct Settings {
    uint16_t line_length = 80;  // output piece limit, line end included
    int16_t strip_ctrl_d = 1;   // 1: Control-D characters are removed
    String out_ext;             // the output extension, "." first once set
};

extern const String version;  // "3.01"
extern const String dot;      // "."
