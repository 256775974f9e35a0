// Breaks a scanned piece that reaches line_length where PostScript allows
// a line end, with a backslash continuation inside strings.
#pragma once

#include <cstdint>

#include "engine/line_scanner.h"
#include "text/buffer.h"

// 1: the part before the cursor may be written; 0: the piece cannot be
// broken and the file is given up. header is where the scan kept a header
// comment in the piece (header_start); a break inside it leaves the rest of
// its line to be removed as a comment continuation.
int16_t split_line(Buffer& buf, uint16_t header = no_header);
