// The character rules for one buffered line: line ends to CR LF, comments
// and Control-D characters out, tabs to blanks, string parentheses counted,
// ASCII85 data left as it is.
#pragma once

#include <cstdint>
#include <vector>

#include "files/file.h"
#include "text/buffer.h"
#include "text/string.h"

// Works from the cursor to the end of the first line (or of the buffered
// data); may read one byte ahead from in. The cursor ends behind the line
// end, or at the end of the data, but before an escape, "<~" or "~>" that
// the data cuts short while more input follows, so that no piece ends
// inside one. Stops early where scan_marks.foreign_ascii85_end says so.
void scan_line(Buffer& buf, File& in);

// The same, keeping the marks of the scan so far: for a piece on which the
// data ran out and that a fill has since topped up.
void scan_on(Buffer& buf, File& in);

constexpr uint16_t no_header = 0xFFFF;

// What a scan found in its piece that the splitter must respect.
struct ScanMarks {
    // A stretch of ASCII85 string data: indexes from `from` up to, not
    // including, `to`.
    struct Stretch {
        uint16_t from;
        uint16_t to;
    };

    // Where a kept header comment (%!PS...) begins: the index of its '%';
    // the header runs from there to the end of the piece. no_header when
    // the piece holds none.
    uint16_t header = no_header;
    std::vector<Stretch> ascii85;
    // Each '(' that stands behind an escaping backslash outside strings,
    // where a backslash escapes nothing: it opens a string and was counted.
    std::vector<uint16_t> opens_behind_backslash;
    // The scan met "~>" in PostScript code, outside strings, comments and
    // ASCII85 strings: the end of ASCII85 data that the file reads itself
    // (currentfile), which the rules have been rewriting as text. The scan
    // stopped there; the file cannot be converted.
    bool foreign_ascii85_end = false;

    bool is_ascii85_data(uint16_t i) const;
    bool opens_outside_string(uint16_t i) const;
};

// The marks of the last scan.
extern ScanMarks scan_marks;

// 1 while the scan stands inside an ASCII85 string (<~ ... ~>), whose data
// may hold '%', '(', ')' and '\\' that mean nothing there. Carried from pass
// to pass like paren_level; 0 at the start of every conversion.
extern int16_t in_ascii85;

// True when the character at index i stands directly behind an odd run of
// backslashes, so that the last of them escapes it. At index 0 never.
bool is_escaped(const String& buf, uint16_t i);
