// What a scan found in its piece that the splitter must respect: a kept
// header, ASCII85 data, openings behind a backslash, a foreign ASCII85 end,
// nesting too deep to count, and whether the piece ends the input.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint16_t no_header = 0xFFFF;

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
    // The next parenthesis would take paren_level past what 16 bits hold
    // (more than 32767 open, or 32768 closing ones that no '(' opened).
    // The scan stopped before it; the file cannot be converted.
    bool nesting_overflow = false;
    // The piece is the last of the input: the scan took all the buffered
    // data and no byte follows, so no line end is still to come.
    bool ends_input = false;

    // Forgets the marks of the previous piece (the lists keep their room).
    void clear();
    bool is_ascii85_data(uint16_t i) const;
    bool opens_outside_string(uint16_t i) const;
};
