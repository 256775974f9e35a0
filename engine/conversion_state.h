// One file's conversion state: what the scanner, the splitter and the
// conversion loop carry from one pass to the next, made afresh for each file.
#pragma once

#include <cstdint>

#include "engine/scan_marks.h"

// A new kind of per-file state is one more member here.
struct ConversionState {
    // How deep the scan stands inside string literals, counted by the
    // parentheses that no backslash escapes; negative after more ')' than
    // '('. Comments are recognised only at 0; breaks above 0 get a
    // backslash.
    int16_t paren_level = 0;
    // 1 while a comment that is being removed runs on past the buffered
    // data, so that the next pass goes on removing it up to its line end.
    int16_t in_comment = 0;
    // 1 while the scan stands inside an ASCII85 string (<~ ... ~>), whose
    // data may hold '%', '(', ')' and '\\' that mean nothing there.
    int16_t in_ascii85 = 0;
    // What the last scan found in its piece, for the splitter.
    ScanMarks scan_marks;
};
