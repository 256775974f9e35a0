// The fast lines' contract with the passes: the bytes and states that must
// leave the fast lines, as the passes publish them. The scanner makes its
// table of rules from this list, the data finder names its own bytes here,
// and engine/convert/fast_lines_test.cpp checks the fast lines against it:
// they stop at every byte listed, and where they take a line with one they
// write what the passes write.
//
// The states in which no line is fast are the passes' predicates:
// LineScanner::at_plain_code (no comment running on, no ASCII85 or
// hexadecimal string or data, no comments kept behind data), the data
// finder's lets_lines_pass() (quiet: not awake to currentfile, not inside a
// procedure or its definition; or reading beside the fast lines through a
// FastLineWatch, below) and holds_counted_stream(); fast lines of in-file
// ASCII85 data only where LineScanner::in_ascii85_data and the finder's
// in_plain_ascii85_data() say so, of in-file hexadecimal data where
// in_hex_data and in_plain_hex_data() do. The scanner's state at_plain_code
// holds also an EPS file's header comments (eps_header) and the rest of a DSC
// comment broken onto a "%%+" line (continues_dsc). With --seven-bit no line
// of code is fast: every byte outside printable ASCII is the scanner's.
#pragma once

#include <cstdint>

#include "engine/core/postscript_chars.h"

// Where the data finder reads more of a line than its braces and its
// currentfile (awake to currentfile, or inside a procedure), the fast
// lines show it each line, as they would write it, before they take it:
// the finder takes it only where the line does nothing to it but what it
// notes there, and else the line goes to the passes, which the finder
// then reads as it always does.
class FastLineWatch {
public:
    // The line's written bytes, n of them, its CR LF last: true when the
    // fast lines may take it (the finder has noted it as read), false when
    // it is the passes' (nothing noted). The bytes stay where they are
    // until the finder is told that the run of lines has ended.
    virtual bool passes(const char* line, uint16_t n) = 0;

protected:
    ~FastLineWatch() = default;
};

// The bytes at which the scanner applies a rule beyond the count of
// parentheses: the NUL that ends the Buffer's text, line ends, comments,
// tabs, Control-D, the '<' of hexadecimal and ASCII85 strings, the '~' of
// "~>", the backslash of escapes, the braces it marks for the data finder,
// and the bytes that begin binary tokens.
constexpr bool is_pass_rule_byte(unsigned char c)
{
    switch (c) {
    case '\0':
    case CR:
    case LF:
    case '%':
    case TAB:
    case CTRL_D:
    case '<':
    case '~':
    case '\\':
    case '{':
    case '}': return true;
    default: return c >= 0x80 && c <= 0x9F;
    }
}

// Beside the braces above, the data finder wakes on a line that names
// currentfile (the scanner watches its 'f' and 'u' for it: a line holding
// currentfile holds this byte) and keeps a line that is a literal name
// alone (lone_literal_length) for the next line's '{'.
constexpr unsigned char finder_wake_byte = 'f';

// With --keep-dsc a comment whose '%' at p begins its line (at line) and
// is followed by a second '%' is a DSC comment that stays: the scanner's.
constexpr bool begins_dsc_comment(const char* line, const char* p, const char* reach)
{
    return p == line && p + 1 < reach && p[1] == '%';
}
