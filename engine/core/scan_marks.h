// What a scan found in its piece that the splitter and the data finder must
// respect: a kept header or comment, stretches of ASCII85 and hexadecimal
// data, openings behind a backslash, braces in code, a foreign ASCII85 end,
// nesting too deep to count, and whether the piece ends the input. The
// scanner writes them; the splitter and the data finder read them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/scan_state.h"

constexpr uint16_t no_header = 0xFFFF;

// Up to two bytes that the stage after the scanner asks it to watch for:
// the scan marks which of them passed in the piece's code (ScanMarks::
// watched). The scanner gives them no meaning; a NUL is no byte.
struct WatchSet {
    char bytes[2] = {'\0', '\0'};
};

// How a kept comment at ScanMarks::header is broken where it is too long.
enum class CommentBreak : uint8_t {
    // A header line (%!PS...): cut within the line length, its rest
    // removed as a comment.
    cut,
    // An EPS file's header line and a %%BoundingBox, which the programs
    // that place an EPS read from one line: never broken.
    whole,
    // Any other DSC comment: at a blank, its rest continued on a line of
    // its own behind "%%+".
    continued,
};

struct ScanMarks {
    // A stretch of data that ignores white space, so that a plain line end
    // may go between any two of its characters: indexes from `from` up to,
    // not including, `to`.
    struct Stretch {
        uint16_t from;
        uint16_t to;
        bool hex = false;             // hexadecimal digits; otherwise ASCII85
        int16_t where = in_literal;  // in_literal or in_file_data
    };
    // A brace of the code, outside strings and data: +1 for '{', -1 for '}'.
    struct Brace {
        uint16_t at;
        int8_t step;
    };
    // What the state was when the scan began.
    struct Start {
        int16_t paren_level = 0;
        int16_t in_ascii85 = 0;
        int16_t in_hex = 0;
    };

    // Where a kept header comment (%!PS...) begins: the index of its '%';
    // the header runs from there to the end of the piece. no_header when
    // the piece holds none.
    uint16_t header = no_header;
    // How that comment is broken: a DSC comment kept (at index 0) is one
    // too, marked here as whole or continued.
    CommentBreak header_break = CommentBreak::cut;
    // Where a comment begins that stays because the program may read its
    // line back (readline after in-file data); no_header when none does.
    uint16_t kept_comment = no_header;
    std::vector<Stretch> data;
    // Each '(' that stands behind an escaping backslash outside strings,
    // where a backslash escapes nothing: it opens a string and was counted.
    std::vector<uint16_t> opens_behind_backslash;
    std::vector<Brace> braces;
    Start start;
    // The scan met "~>" in PostScript code, outside strings, comments and
    // ASCII85 data (in a file that makes an ASCII85 filter on itself,
    // anywhere in code): the end of ASCII85 data that the file
    // reads itself, which the rules have been rewriting as text. The scan
    // stopped there; the file cannot be converted.
    bool foreign_ascii85_end = false;
    // The next parenthesis would take paren_level past what 16 bits hold
    // (more than 32767 open, or 32768 closing ones that no '(' opened).
    // The scan stopped before it; the file cannot be converted.
    bool nesting_overflow = false;
    // A byte from 128 to 159 in code: an interpreter reads it as the start
    // of a binary token, whose bytes no rule may touch. The scan stopped
    // there; the file cannot be converted.
    bool binary_token = false;
    // A byte that ASCII85 data cannot hold, inside such data, or a '~' in
    // an ASCII85 string that no '>' follows at once: the decoder stops there
    // with an error, and what it has read ahead is unknown.
    bool not_ascii85 = false;
    // The kept comment is one whose '%' stopped in-file data read through
    // /ASCIIHexDecode: the decoder stops there with an error, and the
    // interpreter reads the comment to its line end.
    bool hex_filter_stop = false;
    // A tab or a left-out byte was met in a line that the program reads
    // back with readline (DataState::keeps_line): the line would change.
    bool kept_line_changed = false;
    // With --seven-bit: a byte outside printable ASCII, blanks and line
    // ends stands in code (a name, or between tokens where no blank may
    // stand for it), or in a comment or line that stays as it stands. No
    // escape can write it; the scan stopped there.
    bool not_seven_bit_code = false;
    bool not_seven_bit_kept = false;
    // A comment was taken out of the piece as code's comment.
    bool removed_comment = false;
    // The piece is the last of the input: the scan took all the buffered
    // data and no byte follows, so no line end is still to come.
    bool ends_input = false;
    // A look ahead removed a Control-D behind the character it looked from
    // (behind a line end, the first bytes of the next line): bytes that a
    // program reads by count from behind this piece may have lost one.
    bool left_out_ahead = false;
    // Bit k: byte k of the scanner's WatchSet passed in the piece's code or
    // strings, outside its data stretches and removed comments. A set bit
    // may also come from one behind a backslash or in a header: the bits
    // say where a byte cannot stand, not where it does.
    uint8_t watched = 0;

    bool has_braces() const { return !braces.empty(); }
    // Forgets the marks of the previous piece (the lists keep their room).
    void clear();
    // ASCII85 data, of a literal or of the file, holds index i.
    bool is_ascii85_data(uint16_t i) const;
    bool is_hex_data(uint16_t i) const;
    // What in_ascii85 and in_hex are at index i: 0 outside such data.
    int16_t ascii85_at(uint16_t i) const;
    int16_t hex_at(uint16_t i) const;
    bool opens_outside_string(uint16_t i) const;
};
