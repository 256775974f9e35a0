// The line splitter on scanned pieces: where it breaks, where it cuts a
// string, where it says the rest's scan begins (paren_level, in_comment), and
// when it gives up.
#include "engine/convert/line_splitter.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct SplitCase {
    const char* name;
    uint16_t line_length;
    std::string piece;   // what stands before the cursor
    std::string behind;  // buffered behind the piece
    int16_t level;       // paren_level as the scan left it
    uint16_t header;     // where the scan kept a header comment
    int16_t comment;     // in_comment as the scan left it
    // Expected:
    int16_t result;
    std::string written;  // the part before the cursor afterwards
    std::string rest;     // the part from the cursor on
    int16_t level_after;
    int16_t comment_after;
};

class SplitLine : public testing::Test {
protected:
    // Runs split_line on piece + behind with the cursor behind the piece,
    // in a fresh state that holds what the scan left.
    int16_t split(const SplitCase& c, Buffer& buf)
    {
        state = ScanState();
        marks = ScanMarks();
        made = Split();
        settings.line_length = c.line_length;
        state.paren_level = c.level;
        state.in_comment = c.comment;
        buf.append((c.piece + c.behind).c_str());
        buf.set_pos(static_cast<uint16_t>(c.piece.size()));
        marks.header = c.header;
        return split_line(buf, state, marks, settings, made);
    }

    static std::string before_cursor(const Buffer& buf)
    {
        return std::string(buf.str(), buf.pos());
    }
    static std::string from_cursor(const Buffer& buf)
    {
        return std::string(buf.str() + buf.pos());
    }

    ScanState state;
    ScanMarks marks;
    Split made;
    Settings settings;
};

const uint16_t none = no_header;

TEST_F(SplitLine, BreaksAndCuts)
{
    const std::vector<SplitCase> cases = {
        // name, length, piece, behind, level, header, comment,
        //   result, written, rest, level after, comment after
        {"shorter than the line length passes", 20, "abc\r\n", "de", 0, none, 0,
         1, "abc\r\n", "de", 0, 0},
        {"a piece of line_length bytes, CR LF included, passes", 6, "abcd\r\n", "x", 0, none,
         0, 1, "abcd\r\n", "x", 0, 0},
        {"so does one that ends in LF CR", 6, "abcd\n\r", "x", 0, none, 0,
         1, "abcd\n\r", "x", 0, 0},
        {"and one inside a string", 6, "abcd\r\n", "", 1, none, 0,
         1, "abcd\r\n", "", 1, 0},
        {"one byte more is broken", 6, "ab cd\r\n", "", 0, none, 0,
         1, "ab\r\n", " cd\r\n", 0, 0},
        {"a full piece breaks before its last blank", 20, "moveto 100 200 linet", "", 0, none, 0,
         1, "moveto 100 200\r\n", " linet", 0, 0},
        {"a line one byte over the length breaks", 10, "ab cdefgh\r\n", "", 0, none, 0,
         1, "ab\r\n", " cdefgh\r\n", 0, 0},
        {"a break place at index L-2 gives a line of L bytes", 10, "abcdefgh ij", "", 0, none,
         0, 1, "abcdefgh\r\n", " ij", 0, 0},
        {"one at index L-1 would give L+1: the one before it is taken", 10, "abc defghi j",
         "", 0, none, 0, 1, "abc\r\n", " defghi j", 0, 0},
        {"inside a string a break place at index L-2 would give L+1", 10, "ab defgh i", "", 1,
         none, 0, 1, "ab\\\r\n", " defgh i", 1, 0},
        {"inside a string one at index L-3 gives L bytes", 10, "ab defg hij", "", 1, none, 0,
         1, "ab defg\\\r\n", " hij", 1, 0},
        {"before a slash", 10, "ab cd/efgh", "", 0, none, 0,
         1, "ab cd\r\n", "/efgh", 0, 0},
        {"before an opening brace", 10, "ab{cdefghi", "xy", 0, none, 0,
         1, "ab\r\n", "{cdefghixy", 0, 0},
        {"before a closing brace", 10, "a b}cdefgh", "", 0, none, 0,
         1, "a b\r\n", "}cdefgh", 0, 0},
        {"a tab is no break character", 10, "ab\tcdefghi", "", 0, none, 0,
         0, "", "", 0, 0},
        {"inside a string the break gets a backslash", 10, "abc def gh", "", 1, none, 0,
         1, "abc def\\\r\n", " gh", 1, 0},
        {"a parenthesis passed on the walk sets the level of the place", 10, "(ab cd)efg", "", 0,
         none, 0, 1, "(ab\\\r\n", " cd)efg", 1, 0},
        {"a ')' behind two backslashes is counted on the walk", 10, "(ab c\\\\)xy", "", 0, none,
         0, 1, "(ab\\\r\n", " c\\\\)xy", 1, 0},
        {"a ')' behind one backslash is not counted on the walk", 10, "(ab c\\)xyz", "", 1, none,
         0, 1, "(ab\\\r\n", " c\\)xyz", 1, 0},
        {"a ')' behind three backslashes is not counted on the walk", 11, "(ab c\\\\\\)xy", "", 1,
         none, 0, 1, "(ab\\\r\n", " c\\\\\\)xy", 1, 0},
        {"a blank escaped inside a string is no break place", 10, "ab cd\\ efg", "", 1, none, 0,
         1, "ab\\\r\n", " cd\\ efg", 1, 0},
        {"a blank behind an escaped backslash is a break place", 10, "ab cd\\\\ ef", "", 1, none,
         0, 1, "ab cd\\\\\\\r\n", " ef", 1, 0},
        {"outside strings a backslash does not hold a break", 10, "abc\\ defgh", "", 0, none, 0,
         1, "abc\\\r\n", " defgh", 0, 0},
        {"no break between the slashes of //name", 10, "/a//bcdefg", "", 0, none, 0,
         1, "/a\r\n", "//bcdefg", 0, 0},
        {"//name alone cannot be broken", 10, "//abcdefgh", "", 0, none, 0,
         0, "", "", 0, 0},
        {"a break character at index 0 does not help", 10, " abcdefghi", "", 0, none, 0,
         0, "", "", 0, 0},
        {"a hexadecimal line outside strings cannot be broken", 10, "0123456789", "ABCDEF", 0,
         none, 0, 0, "", "", 0, 0},
        {"a string with no break place is cut so that backslash and CR LF fit", 10,
         "abcdefghij", "kl", 1, none, 0, 1, "abcdefg\\\r\n", "hijkl", 1, 0},
        {"a cut lands where the string is, not after its end", 10, "ijklmnop)\r\n", "", 0, none,
         0, 1, "ijklmno\\\r\n", "p)\r\n", 1, 0},
        {"a cut never goes behind an escaping backslash or into \\ddd", 6, "(ab\\01", "01)", 1,
         none, 0, 1, "(ab\\\r\n", "\\0101)", 1, 0},
        {"a cut may follow the third digit of an escape", 8, "a\\12345x", "", 1, none, 0,
         1, "a\\123\\\r\n", "45x", 1, 0},
        {"a cut at index L-3 that would part \\123 goes before the escape", 7, "ab\\1234", "",
         1, none, 0, 1, "ab\\\r\n", "\\1234", 1, 0},
        {"digits behind an escaped backslash are no escape", 7, "a\\\\1234", "", 1, none, 0,
         1, "a\\\\1\\\r\n", "234", 1, 0},
        {"an escaped character other than a digit holds the cut too", 7, "abc\\nxy", "", 1,
         none, 0, 1, "abc\\\r\n", "\\nxy", 1, 0},
        {"place 1 lies in the string that the ')' at index 1 closes", 10, "()abcdefgh", "", 0,
         none, 0, 1, "(\\\r\n", ")abcdefgh", 1, 0},
        {"an escaped ')' at index 1 leaves place 1 outside", 10, "\\)abcdefgh", "", 0, none, 0,
         0, "", "", 0, 0},
        {"a cut counts the parentheses up to its place", 10, "(a)bc(defg", "", 1, none, 0,
         1, "(a)bc(d\\\r\n", "efg", 1, 0},
        {"no place inside a string: the piece cannot be broken", 10, "abcdefghij", "", 0, none,
         0, 0, "", "", 0, 0},
        {"line length 1: no cut that writes no byte", 1, "(", "a", 1, none, 0,
         0, "", "", 1, 0},
        {"line length 0 gives an empty piece up", 0, "", "", 0, none, 0,
         0, "", "", 0, 0},
        {"line length 3 cannot cut a string", 3, "(ab", "", 1, none, 0,
         0, "", "", 1, 0},
        {"line length 4 cuts a string after its first byte", 4, "(abc", "", 1, none, 0,
         1, "(\\\r\n", "abc", 1, 0},
        {"a header line is broken, its rest goes as a comment", 20, "%!PS-Adobe-3.0 EPSF-", "",
         0, 0, 1, 1, "%!PS-Adobe-3.0\r\n", " EPSF-", 0, 1},
        {"a header line of line_length bytes stays whole", 20, "%!PS-Adobe-3.0 EPS\r\n", "x",
         0, 0, 0, 1, "%!PS-Adobe-3.0 EPS\r\n", "x", 0, 0},
        {"a header line that ends in the piece: its rest goes as well", 20,
         "%!PS-Adobe-3.0 EPSF\r\n", "x", 0, 0, 0, 1, "%!PS-Adobe-3.0\r\n", " EPSF\r\nx", 0, 1},
        {"a break before a header leaves the header to the next scan", 10, "ab c%!PSxy", "", 0,
         4, 1, 1, "ab\r\n", " c%!PSxy", 0, 0},
        {"parentheses in a header are not counted", 12, "%!PS a)bcdef", "", 0, 0, 1,
         1, "%!PS\r\n", " a)bcdef", 0, 1},
        {"a header with no break place is cut to fit behind its %!PS", 10, "%!PS-Adobe", "", 0,
         0, 1, 1, "%!PS-Ado\r\n", "be", 0, 1},
        {"a header is never cut inside its %!PS", 5, "%!PS-", "", 0, 0, 1,
         0, "", "", 0, 1},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buf;
        int16_t result = split(c, buf);
        EXPECT_EQ(result, c.result);
        if (c.result == 1) {
            EXPECT_EQ(before_cursor(buf), c.written);
            EXPECT_EQ(from_cursor(buf), c.rest);
            EXPECT_EQ(made.rest.paren_level, c.level_after);
        } else {
            EXPECT_EQ(std::string(buf.str()), c.piece + c.behind) << "the text stays";
        }
        EXPECT_EQ(made.rest.in_comment, c.comment_after);
    }
}

// Each kind of line end a split writes, at the shortest line length the
// program takes, at common ones and at the longest: the first part, line end
// and backslash included, is line_length bytes where the place allows it.
TEST_F(SplitLine, TheLimitHoldsAtEveryLength)
{
    struct Case {
        const char* name;
        std::string piece;
        int16_t level;
        uint16_t header;
        int16_t comment;
        bool data;  // the piece holds ASCII85 data from index 2 on
        std::string written;
        std::string rest;
    };
    for (uint16_t length : {min_line_length, uint16_t{25}, uint16_t{80}, uint16_t{255},
                            uint16_t{32767}}) {
        SCOPED_TRACE(length);
        const auto x = [](int n) { return std::string(static_cast<size_t>(n), 'x'); };
        const int l = length;
        const std::vector<Case> cases = {
            {"L-2 characters and CR LF pass", x(l - 2) + "\r\n", 0, none, 0, false,
             x(l - 2) + "\r\n", ""},
            {"L-2 characters and LF CR pass", x(l - 2) + "\n\r", 0, none, 0, false,
             x(l - 2) + "\n\r", ""},
            {"a break place at index L-2", x(l - 2) + " y\r\n", 0, none, 0, false,
             x(l - 2) + "\r\n", " y\r\n"},
            {"a break place at index L-1 is passed over", "x " + x(l - 3) + " y\r\n", 0, none,
             0, false, "x\r\n", " " + x(l - 3) + " y\r\n"},
            {"inside a string a break place at index L-3", x(l - 3) + " yz\r\n", 1, none, 0,
             false, x(l - 3) + "\\\r\n", " yz\r\n"},
            {"inside a string one at index L-2 is passed over", "x " + x(l - 4) + " yz\r\n", 1,
             none, 0, false, "x\\\r\n", " " + x(l - 4) + " yz\r\n"},
            {"a forced cut inside a string", x(l), 1, none, 0, false, x(l - 3) + "\\\r\n",
             "xxx"},
            {"a forced cut that would part an escape", x(l - 4) + "\\123", 1, none, 0, false,
             x(l - 4) + "\\\r\n", "\\123"},
            {"a cut in ASCII85 data", "<~" + x(l - 2), 0, none, 0, true,
             "<~" + x(l - 4) + "\r\n", "xx"},
            {"a header cut to fit", "%!PS" + x(l - 4), 0, 0, 1, false,
             "%!PS" + x(l - 6) + "\r\n", "xx"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            state = ScanState();
        marks = ScanMarks();
        made = Split();
            settings.line_length = length;
            state.paren_level = c.level;
            state.in_comment = c.comment;
            marks.header = c.header;
            if (c.data) marks.data.push_back({2, static_cast<uint16_t>(l)});
            Buffer buf;
            buf.append(c.piece.c_str());
            buf.to_end();
            ASSERT_EQ(split_line(buf, state, marks, settings, made), 1);
            EXPECT_EQ(before_cursor(buf), c.written);
            EXPECT_EQ(from_cursor(buf), c.rest);
            EXPECT_LE(buf.pos(), length);
        }
    }
}

// A piece that the buffered data ends before its line end: the line end of
// a comment that the next pass goes on removing still comes, nothing does
// after the last byte of the input, and more of the line after a full
// Buffer.
TEST_F(SplitLine, WhatFollowsAPieceWithoutItsLineEnd)
{
    struct Case {
        const char* name;
        std::string piece;
        int16_t comment;  // a comment runs on
        bool ends_input;
        // Expected:
        std::string written;
        std::string rest;
        int16_t level_after;
        int16_t result = 1;
    };
    const std::vector<Case> cases = {
        {"the last piece of the input fits in line_length bytes", "abc defghi", 0, true,
         "abc defghi", "", 0},
        {"a full Buffer whose line goes on is broken", "abc defghi", 0, false, "abc\r\n",
         " defghi", 0},
        {"the text before a comment fits with the comment's line end", "abc defg", 1, false,
         "abc defg", "", 0},
        {"one byte more is broken, its rest written with it", "abc defgh", 1, false,
         "abc\r\n defgh", "", 0},
        {"a string broken before a comment ends at the level behind the piece", "(a b)cdef", 1,
         false, "(a\\\r\n b)cdef", "", 0},
        {"a comment that runs to the end of the input adds no line end", "abc defghi", 1, true,
         "abc defghi", "", 0},
        // Escapes a string grew by can leave the rest behind the last
        // break longer than a line: a cut further on is taken, or none.
        {"a rest too long behind the break is cut inside its string", "a (bcdefghij)k", 1, false,
         "a (bcde\\\r\nfghij)k", "", 0},
        {"so at the end of the input, where no line end follows", "a (\\004\\004\\004)", 1, true,
         "a (\\004\\\r\n\\004\\004)", "", 0},
        {"a rest that no place makes fit gives the piece up", "a bcdefghijklmno", 1, false,
         "a bcdefghijklmno", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state = ScanState();
        marks = ScanMarks();
        made = Split();
        settings.line_length = 10;
        state.in_comment = c.comment;
        marks.ends_input = c.ends_input;
        Buffer buf;
        buf.append(c.piece.c_str());
        buf.to_end();
        ASSERT_EQ(split_line(buf, state, marks, settings, made), c.result);
        if (c.result == 0) {
            EXPECT_EQ(std::string(buf.str()), c.written) << "the Buffer stays whole";
            continue;
        }
        EXPECT_EQ(before_cursor(buf), c.written);
        EXPECT_EQ(from_cursor(buf), c.rest);
        EXPECT_EQ(made.rest.paren_level, c.level_after);
        EXPECT_EQ(made.rest.in_comment, c.comment) << "the comment still runs on";
    }
}

TEST_F(SplitLine, WithoutAHeaderTheWalkCountsEveryParenthesis)
{
    // The same piece as a header case above, split as plain text: the ')'
    // passed on the walk puts the blank inside a string.
    SplitCase c{"", 12, "%!PS a)bcdef", "", 0, none, 0, 1, "", "", 0, 0};
    Buffer buf;
    EXPECT_EQ(split(c, buf), 1);
    EXPECT_EQ(before_cursor(buf), "%!PS\\\r\n");
    EXPECT_EQ(made.rest.paren_level, 1);
}

TEST_F(SplitLine, Ascii85Data)
{
    struct Case {
        const char* name;
        uint16_t line_length;
        std::string piece;
        ScanMarks::Stretch data;
        int16_t inside;  // in_ascii85 as the scan left it
        // Expected:
        std::string written;
        std::string rest;
        int16_t inside_after;
    };
    const std::vector<Case> cases = {
        {"a ')' in the data does not put the break into a string", 10, "a <~b c)de", {4, 10},
         1, "a <~b\r\n", " c)de", 1},
        {"a break after the data", 10, "<~a(b~> cd", {2, 5}, 0, "<~a(b~>\r\n", " cd", 0},
        {"a break before the data rescans it", 10, "a <~(bcdef", {4, 10}, 1, "a\r\n",
         " <~(bcdef", 0},
        {"data without a break character is cut with a plain line end at L-2", 10,
         "<~ab(cdefg", {2, 10}, 1, "<~ab(cde\r\n", "fg", 1},
        {"a cut stays inside the data, not between '<' and '~'", 5, "<~abc", {2, 5}, 1,
         "<~a\r\n", "bc", 1},
        {"a cut between two characters of the data", 6, "x<~abc", {3, 6}, 1, "x<~a\r\n", "bc",
         1},
        {"no cut right behind \"<~\"", 5, "x<~ab", {3, 5}, 1, "", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state = ScanState();
        marks = ScanMarks();
        made = Split();
        settings.line_length = c.line_length;
        state.in_ascii85 = c.inside;
        Buffer buf;
        buf.append(c.piece.c_str());
        buf.to_end();
        marks.data.push_back(c.data);
        EXPECT_EQ(split_line(buf, state, marks, settings, made), c.written.empty() ? 0 : 1);
        if (!c.written.empty()) {
            EXPECT_EQ(before_cursor(buf), c.written);
            EXPECT_EQ(from_cursor(buf), c.rest);
        }
        EXPECT_EQ(made.rest.paren_level, 0);
        EXPECT_EQ(made.rest.in_ascii85, c.inside_after);
    }
}

TEST_F(SplitLine, HexDataIsTheLastResort)
{
    // Hexadecimal data ignores white space too, but a plain line end there
    // is taken only where today's places (a break character, a cut inside
    // a string or ASCII85 data) are missing.
    struct Case {
        const char* name;
        uint16_t line_length;
        std::string piece;
        int16_t level;  // paren_level as the scan left it
        ScanMarks::Stretch data;
        // Expected:
        std::string written;
        std::string rest;
        int16_t level_after;
        int16_t hex_after;
        int16_t ascii85_after;
    };
    const std::vector<Case> cases = {
        {"a hexadecimal string with no other place is cut with a plain line end", 10,
         "<0123456789abc", 0, {1, 14, true, in_literal}, "<0123456\r\n", "789abc", 0,
         in_literal, 0},
        {"a blank inside it is found first, and the rest goes on in the string", 10,
         "<0123 456789", 0, {1, 12, true, in_literal}, "<0123\r\n", " 456789", 0, in_literal, 0},
        {"a cut inside a string wins", 10, "<0123>(abcdef", 1, {1, 5, true, in_literal},
         "<0123>(\\\r\n", "abcdef", 1, 0, 0},
        {"in-file hex data: the rest goes on in the data", 8, "0a1b2c3d4e", 0,
         {0, 10, true, in_file_data}, "0a1b2c\r\n", "3d4e", 0, in_file_data, 0},
        {"in-file ASCII85 data is broken as an ASCII85 string is", 8, "ab(c d%e", 0,
         {0, 8, false, in_file_data}, "ab(c\r\n", " d%e", 0, 0, in_file_data},
        {"no place at all: given up", 8, "0123456789", 0, {0, 0, true, in_literal}, "", "", 0, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state = ScanState();
        marks = ScanMarks();
        made = Split();
        settings.line_length = c.line_length;
        state.paren_level = c.level;
        Buffer buf;
        buf.append(c.piece.c_str());
        buf.to_end();
        marks.data.push_back(c.data);
        EXPECT_EQ(split_line(buf, state, marks, settings, made), c.written.empty() ? 0 : 1);
        if (!c.written.empty()) {
            EXPECT_EQ(before_cursor(buf), c.written);
            EXPECT_EQ(from_cursor(buf), c.rest);
        }
        EXPECT_EQ(made.rest.paren_level, c.level_after);
        EXPECT_EQ(made.rest.in_hex, c.hex_after);
        EXPECT_EQ(made.rest.in_ascii85, c.ascii85_after);
    }
}

TEST_F(SplitLine, AForcedCutCountsNoParenthesisOfAscii85Data)
{
    // The string ends at the ')' before the data, and the '(' in the data
    // opens nothing: the cut in the data is a plain line end.
    settings.line_length = 12;
    Buffer buf;
    buf.append("(abc)<~d(efg");
    buf.to_end();
    marks.data.push_back({7, 12});
    EXPECT_EQ(split_line(buf, state, marks, settings, made), 1);
    EXPECT_EQ(before_cursor(buf), "(abc)<~d(e\r\n");
    EXPECT_EQ(from_cursor(buf), "fg");
    EXPECT_EQ(made.rest.paren_level, 0);
    EXPECT_EQ(made.rest.in_ascii85, 1);
}

TEST_F(SplitLine, TheWalkCountsAnOpeningBehindABackslashOutsideStrings)
{
    // The scan counted the '(' at index 4, which a backslash outside
    // strings cannot escape: the blank before it lies outside the string.
    settings.line_length = 10;
    state.paren_level = 1;
    Buffer buf;
    buf.append("a b\\(cdefg");
    buf.to_end();
    marks.opens_behind_backslash.push_back(4);
    EXPECT_EQ(split_line(buf, state, marks, settings, made), 1);
    EXPECT_EQ(before_cursor(buf), "a\r\n");
    EXPECT_EQ(from_cursor(buf), " b\\(cdefg");
    EXPECT_EQ(made.rest.paren_level, 0);
}

// The conversion shows the whole Buffer when it gives the file up.
TEST_F(SplitLine, GivingUpLeavesTheWholeBuffer)
{
    SplitCase c{"", 10, "0123456789", "ABC\r\n", 0, none, 0, 0, "", "", 0, 0};
    Buffer buf;
    EXPECT_EQ(split(c, buf), 0);
    EXPECT_STREQ(buf.str(), "0123456789ABC\r\n");
}

TEST_F(SplitLine, ALongStringIsCutAgainInEveryPass)
{
    // What the conversion loop does with the rest: the next piece is cut
    // again until the rest, the last of the input, fits.
    settings.line_length = 7;
    state.paren_level = 1;
    Buffer buf;
    buf.append("abcdefghijklmn");
    std::string out;
    while (buf.length() > 0) {
        buf.seek(settings.line_length);
        marks.ends_input = buf.pos() == buf.length();
        ASSERT_EQ(split_line(buf, state, marks, settings, made), 1);
        out += before_cursor(buf);
        buf.erase_range(0, static_cast<uint16_t>(buf.pos() - 1));
        // The scan of the next piece begins where the rest does.
        state.paren_level = made.rest.paren_level;
        state.in_comment = made.rest.in_comment;
        state.in_ascii85 = made.rest.in_ascii85;
        state.in_hex = made.rest.in_hex;
    }
    EXPECT_EQ(out, "abcd\\\r\nefgh\\\r\nijklmn");
    EXPECT_EQ(made.rest.paren_level, 1);
}

}  // namespace
