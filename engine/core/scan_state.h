// What the line scanner carries from one piece of a file to the next: where
// the text stands when the next piece begins. Only the scanner writes it
// (the splitter's decision where a broken piece's rest begins, and the data
// finder's word on in-file data, it takes in itself).
#pragma once

#include <cstdint>

// Where a stretch of data stands, as in_ascii85 and in_hex say it: in a
// literal of the code (<~ ~>, < >), or in data that the program reads from
// its own file (after currentfile).
constexpr int16_t in_literal = 1;
constexpr int16_t in_file_data = 2;

struct ScanState {
    // How deep the scan stands inside string literals, counted by the
    // parentheses that no backslash escapes; negative after more ')' than
    // '('. Comments are recognised only at 0; breaks above 0 get a
    // backslash.
    int16_t paren_level = 0;
    // 1 while a comment that is being removed runs on past the buffered
    // data (or the rest of a broken header line is to be removed), so that
    // the next pass goes on removing it up to its line end.
    int16_t in_comment = 0;
    // in_literal while the scan stands inside an ASCII85 string
    // (<~ ... ~>), in_file_data inside ASCII85 data that the program reads
    // from its own file, up to its "~>": either may hold '%', '(', ')' and
    // '\\' that mean nothing there.
    int16_t in_ascii85 = 0;
    // in_literal inside a hexadecimal string (< ... >), in_file_data inside
    // hexadecimal data that the program reads from its own file (eexec,
    // readhexstring, /ASCIIHexDecode), up to the first character that is
    // neither a digit nor white space.
    int16_t in_hex = 0;
    // 1 from the end of in-file data behind which the program reads lines
    // up to the first line that begins with code: comments stay there, for
    // the program may read them.
    int16_t keep_comments = 0;
};

// Where the rest of a piece that the splitter broke begins: the scanner
// goes on from this state.
struct RestStart {
    int16_t paren_level = 0;
    int16_t in_comment = 0;
    int16_t in_ascii85 = 0;
    int16_t in_hex = 0;
};
