// One file's conversion state: what the scanner, the splitter and the
// conversion loop carry from one pass to the next, made afresh for each file.
#pragma once

#include <cstdint>

#include "engine/data_finder.h"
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
    // in_literal (1) while the scan stands inside an ASCII85 string
    // (<~ ... ~>), in_file_data (2) inside ASCII85 data that the program
    // reads from its own file, up to its "~>": either may hold '%', '(',
    // ')' and '\\' that mean nothing there.
    int16_t in_ascii85 = 0;
    // in_literal (1) inside a hexadecimal string (< ... >), in_file_data (2)
    // inside hexadecimal data that the program reads from its own file
    // (eexec, readhexstring, /ASCIIHexDecode), up to the first character
    // that is neither a digit nor white space.
    int16_t in_hex = 0;
    // 1 while the program will read lines back itself (readline) behind
    // the in-file data now being read.
    int16_t lines_after_data = 0;
    // 1 from the end of such data up to the first line that begins with
    // code: comments stay there, for the program may read them.
    int16_t keep_comments = 0;
    // 1 once the program has made an ASCII85 filter on its own file: from
    // then on a "~>" anywhere in code, outside the data found, gives the
    // file up (the data began where Norvo did not see it).
    int16_t reads_ascii85 = 0;
    // What the last scan found in its piece, for the splitter.
    ScanMarks scan_marks;
    // Follows the code as it is written, to find where in-file data begins.
    DataFinder data_finder;
};
