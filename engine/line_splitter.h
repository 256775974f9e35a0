// Breaks a scanned piece that reaches line_length where PostScript allows
// a line end, with a backslash continuation inside strings.
#pragma once

#include <cstdint>

#include "engine/line_scanner.h"
#include "text/buffer.h"

// 1: the part before the cursor may be written; 0: the piece cannot be
// broken and the file is given up. marks are what the scan found in the
// piece (scan_marks): a break inside a kept header comment leaves the rest
// of its line to be removed as a comment continuation; parentheses in
// ASCII85 data are not counted, and a break there is a plain line end.
int16_t split_line(Buffer& buf, const ScanMarks& marks = ScanMarks());
