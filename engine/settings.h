// The conversion's settings and per-file state, shared by the driver, the
// file conversion, the line scanner and the line splitter.
#pragma once

#include <cstdint>

#include "text/string.h"

extern uint16_t line_length;   // output piece limit, line end included
extern int16_t strip_ctrl_d;   // 1: Control-D characters are removed
extern int16_t paren_level;    // depth inside string literals
extern int16_t in_comment;     // 1: a comment runs on past the buffered data

extern String version;         // "3.01"
extern String dot;             // "."
extern String out_ext;         // the output extension, "." first once set
