// Breaks a scanned piece whose output line would be longer than line_length
// bytes where PostScript allows a line end, with a backslash continuation
// inside strings.
#pragma once

#include <cstdint>

#include "engine/core/scan_marks.h"
#include "engine/core/scan_state.h"
#include "engine/core/settings.h"
#include "text/buffer.h"

// 1: the part before the cursor may be written; 0: the piece cannot be
// broken and the file is given up (the Buffer as the scan left it). A piece
// that fits, line end included (or the line end that a running comment
// still owes it), is left whole; otherwise every line written is at most
// line_length bytes, its line end and any backslash included. state and
// marks are what the scan left: a break inside a kept header comment leaves
// the rest of its line to be removed as a comment continuation; a DSC
// comment is broken at a blank, its rest continued behind "%%+", or not at
// all where it must stay whole; parentheses
// in ASCII85 data are not counted, and a break there is a plain line end;
// so is one inside hexadecimal data, where no other place is found; before
// a comment that runs on, the rest goes out with the first part. The
// splitter writes no stage's state: it says in split where the scan of the
// rest begins (as state stands when the piece is left whole) and where it
// put its line end in.
struct Split {
    RestStart rest;
    uint16_t line_end_at = 0;  // 0: the piece was left whole
};
int16_t split_line(Buffer& buf, const ScanState& state, const ScanMarks& marks,
                   const Settings& settings, Split& split);
