// The character rules for one buffered line: line ends to CR LF, comments
// and Control-D characters out, tabs to blanks, string parentheses counted.
#pragma once

#include <cstdint>

#include "files/file.h"
#include "text/buffer.h"
#include "text/string.h"

// Works from the cursor to the end of the first line (or of the buffered
// data); may read one byte ahead from in. The cursor ends behind the line
// end, or at the end of the data, but before an escape that the data cuts
// short while more input follows, so that no piece ends inside an escape.
void scan_line(Buffer& buf, File& in);

// Where the last scan kept a header comment (%!PS...): the index of its '%'
// in the Buffer. The header runs from there to the end of the scanned piece.
// no_header when the piece holds none.
constexpr uint16_t no_header = 0xFFFF;
extern uint16_t header_start;

// True when the character at index i stands directly behind an odd run of
// backslashes, so that the last of them escapes it. At index 0 never.
bool is_escaped(const String& buf, uint16_t i);
