// Breaks a scanned piece that reaches line_length where PostScript allows
// a line end, with a backslash continuation inside strings.
#pragma once

#include <cstdint>

#include "text/buffer.h"

// 1: the part before the cursor may be written; 0: the piece cannot be
// broken and the file is given up.
int16_t split_line(Buffer& buf);
