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
    // 1 where the next piece begins a line of the input: the rest of a
    // piece that the splitter broke does not (but a "%%+" line does). Only
    // a comment there can be a DSC comment.
    int16_t line_start = 1;
    // 1 until the file's first piece is scanned: only its first line can
    // be the header of an EPS file.
    int16_t file_start = 1;
    // 1 from the header line of an EPS file (%!PS-Adobe-3.0 EPSF-3.0) to
    // the end of its header comments, %%EndComments or the first line
    // that is no DSC comment: they stay, so that the file stays an EPS.
    int16_t eps_header = 0;
    // 1 when the next piece is the rest of a DSC comment that the splitter
    // broke at a blank: the scan writes "%%+" before it, the continuation
    // of DSC comments, and keeps it as one.
    int16_t continues_dsc = 0;
};

// Where the rest of a piece that the splitter broke begins: the scanner
// goes on from this state.
struct RestStart {
    int16_t paren_level = 0;
    int16_t in_comment = 0;
    int16_t in_ascii85 = 0;
    int16_t in_hex = 0;
    // 1 when the splitter broke the piece: the rest begins inside its line.
    int16_t within_line = 0;
    // 1 when it broke a DSC comment, whose rest continues on a "%%+" line.
    int16_t continues_dsc = 0;
};
