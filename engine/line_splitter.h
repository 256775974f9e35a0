// Breaks a scanned piece whose output line would be longer than line_length
// bytes where PostScript allows a line end, with a backslash continuation
// inside strings.
#pragma once

#include <cstdint>

#include "engine/conversion_state.h"
#include "engine/settings.h"
#include "text/buffer.h"

// 1: the part before the cursor may be written; 0: the piece cannot be
// broken and the file is given up (the Buffer as the scan left it). A piece that fits, line end included
// (or the line end that a running comment still owes it), is left whole;
// otherwise every line written is at most line_length bytes, its line end
// and any backslash included. state.scan_marks are what the scan found in
// the piece: a break inside a kept header comment leaves the rest of its
// line to be removed as a comment continuation; parentheses in ASCII85 data
// are not counted, and a break there is a plain line end; so is one inside
// hexadecimal data, where no other place is found. paren_level ends as the
// level at the break, in_comment, in_ascii85 and in_hex as the rest begins;
// before a comment that runs on, the rest goes out with the first part.
int16_t split_line(Buffer& buf, ConversionState& state, const Settings& settings);
