// The line scanner's character rules, one buffered line at a time, with the
// input behind the Buffer for the look-ahead after a CR.
#include "engine/convert/line_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "files/bytes/memory_source.h"

namespace {

// The tests further down reuse this row type only for its first fields: scan() reads buffered,
// input, level and strip and ignores the rest, so they fill the expected members with zeros and
// check their own. The rows are filled by position, so a member added in the middle shifts the
// values in all of those tests.
struct ScanCase {
    const char* name;
    std::string buffered;  // the Buffer, cursor at 0
    std::string input;     // what the input still holds
    int16_t level;         // paren_level before the scan
    int16_t strip;         // strip_ctrl_d
    // Expected:
    std::string text;      // the Buffer afterwards
    // An index into the text after the conversion, not into buffered: "ab\ncd" becomes "ab\r\ncd",
    // and the cursor behind the line end is 4, not 3, because a CR went in.
    uint16_t pos;          // the cursor afterwards
    int16_t level_after;
    // Is 1 where the data ran out before the line end, and that holds for a kept header line as
    // well as for a removed comment: "%!PS-Adobe" stays in the text and still leaves 1.
    int16_t comment_after;
    // Shows how much of the input the look-ahead used up. For "ab\r" with "\nxy" behind it the LF
    // is taken and 'x' comes next; with "xy" behind it the byte is looked at but left, so 'x'
    // comes next again. Behind a removed comment there is no such look-ahead: "ab %c\r" leaves the
    // '\n' in the input.
    int next_byte;         // the next byte the input gives, -1 for its end
};

// Outside strings the scan removes Control-D characters, or writes a blank
// for them where the bytes around them would join into one token (see the
// conversion's tests too).

// Each scan starts with a fresh state for the file, to which a case adds
// what an earlier pass would have left (start, the scanner's own) and what
// the data finder said about the piece (data).
class ScanLine : public testing::Test {
protected:
    // Scans buffered with the input holding input, by a scanner that
    // begins in start; returns the next byte of the input afterwards.
    int scan(const ScanCase& c, Buffer& buf)
    {
        MemorySource in(c.input);
        // The level and in_comment of start are overwritten here on each call, so a case can't set
        // them through start. Other members, such as in_ascii85 and in_hex, keep what the case put
        // there.
        start.paren_level = c.level;
        start.in_comment = 0;
        settings.strip_ctrl_d = c.strip;
        // The scanner takes start and watch when it is built, so both must be set before this
        // line. The new scanner also replaces the old one's state and marks, which means nothing
        // carries over from one scan() to the next; tests that need a carry-over call scan_next()
        // or scan_line() instead.
        scanner = LineScanner(start, watch);
        // The pointer carries no length, so the buffered text of a case can't contain a zero byte.
        buf.append(c.buffered.c_str());
        buf.rewind();
        scanner.scan_line(buf, in, data, settings);
        // Read after the scan, so it gives the first byte that the scan did not use up, or -1
        // where none is left.
        return in.read_byte();
    }
    // Starts afresh for the next case.
    void reset()
    {
        // Leaves watch and settings as they are. A test that changes those between cases has to
        // set them again for each case, as the line length and the watched bytes are set below.
        start = ScanState();
        data = DataState();
        scanner = LineScanner();
    }
    const ScanState& state() const { return scanner.state(); }
    const ScanMarks& marks() const { return scanner.marks(); }
    // Scans piece with the scanner as it stands, the input at its end.
    void scan_next(const char* piece, Buffer& buf)
    {
        // An empty source, so a look-ahead from the end of piece meets the end of the input.
        // Unlike scan(), this keeps the scanner, and with it the state that the piece before left;
        // strip_ctrl_d too stays as it was last set.
        MemorySource in("");
        buf.append(piece);
        buf.rewind();
        scanner.scan_line(buf, in, data, settings);
    }

    // Takes effect only through scan(), which builds a scanner from it; scan_next() does not look
    // at it.
    ScanState start;
    WatchSet watch;
    // Handed to the scanner at each scan, by both helpers, so a change counts from the next piece
    // on without building a new scanner.
    DataState data;
    LineScanner scanner;
    Settings settings;
};

const int end = -1;

// Each row is one call of scan() and five checks: the text, the cursor, the level, the comment
// flag and the next byte of the input. Together they show a byte that was dropped, doubled or
// taken too early.
TEST_F(ScanLine, CharacterRules)
{
    // Literals such as "a\x04" "b" are split because a hexadecimal escape takes in all the
    // hexadecimal digits behind it: "\x04b" would be the one character 0x4B. For an example of the
    // look-ahead, take "ab\n\r" with "\nx" behind it: the LF in the input belongs to the CR, so
    // the first LF is a lone one and gets its own CR. The text is "ab\r\n\r", the cursor 4, and
    // the '\n' is still in the input.
    const std::vector<ScanCase> cases = {
        // name, buffered, input, level, strip,
        //   text, pos, level after, in_comment after, next input byte
        {"CR LF stays and ends the line", "ab\r\ncd", "x", 0, 1,
         "ab\r\ncd", 4, 0, 0, 'x'},
        {"a lone CR gets an LF", "ab\rcd", "x", 0, 1,
         "ab\r\ncd", 4, 0, 0, 'x'},
        {"a last CR takes the LF that follows in the input", "ab\r", "\nxy", 0, 1,
         "ab\r\n", 4, 0, 0, 'x'},
        {"a last CR leaves any other byte to the input", "ab\r", "xy", 0, 1,
         "ab\r\n", 4, 0, 0, 'x'},
        {"a last CR at the end of the input", "ab\r", "", 0, 1,
         "ab\r\n", 4, 0, 0, end},
        {"a last CR looks past Control-D characters for its LF", "ab\r", "\x04\x04\nx", 0, 1,
         "ab\r\n", 4, 0, 0, 'x'},
        {"a last CR with option D sees the Control-D", "ab\r", "\x04\nx", 0, 0,
         "ab\r\n", 4, 0, 0, 0x04},
        {"a last LF CR looks past Control-D characters", "ab\n\r", "\x04\nx", 0, 1,
         "ab\r\n\r", 4, 0, 0, '\n'},
        {"a lone LF gets a CR before it", "ab\ncd", "x", 0, 1,
         "ab\r\ncd", 4, 0, 0, 'x'},
        {"a last LF gets a CR without looking ahead", "ab\n", "\rx", 0, 1,
         "ab\r\n", 4, 0, 0, '\r'},
        {"LF CR stays", "ab\n\rcd", "", 0, 1,
         "ab\n\rcd", 4, 0, 0, end},
        {"found by fuzzing: an LF before CR LF is a lone one", "ab\n\r\ncd", "", 0, 1,
         "ab\r\n\r\ncd", 4, 0, 0, end},
        {"a last LF CR looks ahead: an LF there makes the LF lone", "ab\n\r", "\nx", 0, 1,
         "ab\r\n\r", 4, 0, 0, '\n'},
        {"a last LF CR looks ahead: any other byte keeps the pair", "ab\n\r", "x", 0, 1,
         "ab\n\r", 4, 0, 0, 'x'},
        {"a last LF CR at the end of the input stays", "ab\n\r", "", 0, 1,
         "ab\n\r", 4, 0, 0, end},
        {"a tab becomes one blank", "a\tb\t\tc", "", 0, 1,
         "a b  c", 6, 0, 0, end},
        {"Control-D characters stay with option D", "a\x04" "b", "", 0, 0,
         "a\x04" "b", 3, 0, 0, end},
        {"a Control-D between two name bytes is a blank", "a\x04" "b", "", 0, 1,
         "a b", 3, 0, 0, end},
        {"a last Control-D looks ahead: a name byte there makes it a blank", "a\x04", "b", 0,
         1, "a ", 2, 0, 0, 'b'},
        {"the look-ahead passes the Control-D characters of the input", "a\x04\x04", "\x04\x04" "b",
         0, 1, "a ", 2, 0, 0, 'b'},
        {"a last Control-D before a blank of the input goes", "a\x04", " b", 0, 1,
         "a", 1, 0, 0, ' '},
        {"a last Control-D before a delimiter of the input goes", "a\x04", "(b)", 0, 1,
         "a", 1, 0, 0, '('},
        {"a last Control-D at the end of the input goes", "a\x04", "\x04", 0, 1,
         "a", 1, 0, 0, end},
        {"a Control-D first in a piece goes: a line end is before it", "\x04" "b", "", 0, 1,
         "b", 1, 0, 0, end},
        {"no line end: the scan ends with the data", "abc", "d", 0, 1,
         "abc", 3, 0, 0, 'd'},
        {"a comment goes up to its CR LF", "ab % c\r\nxy", "", 0, 1,
         "ab \r\nxy", 5, 0, 0, end},
        {"a comment up to a lone CR", "ab %c\rxy", "", 0, 1,
         "ab \r\nxy", 5, 0, 0, end},
        {"a comment up to a last CR: no look-ahead", "ab %c\r", "\nx", 0, 1,
         "ab \r\n", 5, 0, 0, '\n'},
        {"a comment ends at a lone LF", "ab %c\nxy\r\n", "", 0, 1,
         "ab \r\nxy\r\n", 5, 0, 0, end},
        {"a comment ends at LF CR, which goes out as CR LF", "ab %c\n\rxy", "", 0, 1,
         "ab \r\nxy", 5, 0, 0, end},
        {"an LF before CR LF ends a comment alone", "ab %c\n\r\nxy", "", 0, 1,
         "ab \r\n\r\nxy", 5, 0, 0, end},
        {"a comment ends at a last LF", "ab %c\n", "x", 0, 1,
         "ab \r\n", 5, 0, 0, 'x'},
        {"a line that is only a comment becomes an empty line", "% words\r\n", "", 0, 1,
         "\r\n", 2, 0, 0, end},
        {"found by fuzzing: a form feed ends a comment and becomes its line end",
         "ab %c\f(x) =", "", 0, 1, "ab \r\n(x) =", 5, 0, 0, end},
        {"a form feed and an LF behind a comment make one line end", "ab %c\f\nxy", "", 0, 1,
         "ab \r\nxy", 5, 0, 0, end},
        {"a form feed ends a header line as its line end", "%!PS\fx", "", 0, 1,
         "%!PS\r\nx", 6, 0, 0, end},
        {"a form feed that is the last byte of a header looks ahead", "%!PS\f", "\nx", 0, 1,
         "%!PS\r\n", 6, 0, 0, 'x'},
        {"a comment runs on past the buffered data", "ab %cd", "ef\n", 0, 1,
         "ab ", 3, 0, 1, 'e'},
        {"a '%' inside a string stays", "(50%) show\n", "", 0, 1,
         "(50%) show\r\n", 12, 0, 0, end},
        {"a '%' at a negative level stays", "a % b\n", "", -1, 1,
         "a % b\r\n", 7, -1, 0, end},
        {"a header line stays with its CR LF", "%!PS-Adobe-3.0\r\nx", "", 0, 1,
         "%!PS-Adobe-3.0\r\nx", 16, 0, 0, end},
        {"a header line ends at a lone LF", "%!PS-Adobe-3.0\nx", "", 0, 1,
         "%!PS-Adobe-3.0\r\nx", 16, 0, 0, end},
        {"a header line ends at LF CR", "%!PS\n\rx", "", 0, 1,
         "%!PS\n\rx", 6, 0, 0, end},
        {"a header line ends at a last CR with look-ahead", "%!PS\r", "\nx", 0, 1,
         "%!PS\r\n", 6, 0, 0, 'x'},
        {"a header line that runs past the buffered data", "%!PS-Adobe", "-3.0\n", 0, 1,
         "%!PS-Adobe", 10, 0, 1, '-'},
        {"Control-D characters in a header line stay with option D", "%!PS\x04\n", "", 0, 0,
         "%!PS\x04\r\n", 7, 0, 0, end},
        {"a header line after text", "a %!PS\n", "", 0, 1,
         "a %!PS\r\n", 8, 0, 0, end},
        {"%! with anything else is a comment", "%!ps\n", "", 0, 1,
         "\r\n", 2, 0, 0, end},
        {"%!Ps is a comment", "%!Ps x\n", "", 0, 1,
         "\r\n", 2, 0, 0, end},
        {"% !PS is a comment", "% !PS\n", "", 0, 1,
         "\r\n", 2, 0, 0, end},
        {"%!P at the end of the buffer is a comment", "%!P", "S\n", 0, 1,
         "", 0, 0, 1, 'S'},
        {"a string opened and closed", "(Hello) show\n", "", 0, 1,
         "(Hello) show\r\n", 14, 0, 0, end},
        {"a ')' behind two backslashes closes", "(a\\\\)", "", 0, 1,
         "(a\\\\)", 5, 0, 0, end},
        {"a ')' behind one backslash does not", "(a\\)", "", 0, 1,
         "(a\\)", 4, 1, 0, end},
        {"an escaped ')' then a closing one", "(a\\))", "", 0, 1,
         "(a\\))", 5, 0, 0, end},
        {"inside a string a '(' behind three backslashes does not open", "\\\\\\(", "", 1,
         1, "\\\\\\(", 4, 1, 0, end},
        {"outside strings a '(' behind a backslash opens: its string keeps a '%'",
         "a\\(b%c", "", 0, 1, "a\\(b%c", 6, 1, 0, end},
        {"found by fuzzing: \"<<\" begins a dictionary, not ASCII85 data", "<<~a%c\n1>>", "",
         0, 1, "<<~a\r\n1>>", 6, 0, 0, end},
        {"a '<' behind \"<<\" may begin ASCII85 data", "<<<~a%c~>\n", "", 0, 1,
         "<<<~a%c~>\r\n", 11, 0, 0, end},
        {"outside strings a '(' behind three backslashes opens", "\\\\\\(", "", 0, 1,
         "\\\\\\(", 4, 1, 0, end},
        {"a ')' at index 0 is always counted", ")x", "", 1, 1,
         ")x", 2, 0, 0, end},
        {"the level goes below 0", "a))", "", 0, 1,
         "a))", 3, -2, 0, end},
        {"an escaping backslash at the end of the data waits", "(ab\\", ")x", 0, 1,
         "(ab\\", 3, 1, 0, ')'},
        {"so does an octal escape not yet complete", "(ab\\12", "3)", 0, 1,
         "(ab\\12", 3, 1, 0, '3'},
        {"a complete octal escape does not", "(ab\\123", "4)", 0, 1,
         "(ab\\123", 7, 1, 0, '4'},
        {"an escaped backslash at the end does not", "(ab\\\\", ")", 0, 1,
         "(ab\\\\", 5, 1, 0, ')'},
        {"digits behind an escaped backslash do not", "(a\\\\12", ")", 0, 1,
         "(a\\\\12", 6, 1, 0, ')'},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buf;
        // Must come before the checks, since state() shows what this scan left.
        int next = scan(c, buf);
        EXPECT_EQ(std::string(buf.str()), c.text);
        EXPECT_EQ(buf.pos(), c.pos);
        EXPECT_EQ(state().paren_level, c.level_after);
        EXPECT_EQ(state().in_comment, c.comment_after);
        EXPECT_EQ(next, c.next_byte);
        reset();
    }
}

// A scan that meets an unfinished escape at the end of the data stops before its backslash, so
// that the next fill can complete it. The wait has two limits, one row each: no more input, and a
// piece that has already reached the line length, where waiting would gain nothing because the
// piece is to be split.
TEST_F(ScanLine, AnEscapeAtTheEndOfTheDataWaitsOnlyWhileMoreCanCome)
{
    // The length goes into settings.line_length. With read_all one byte is read from the source
    // before the scan, which for the empty input means that its end has already been met.
    struct Case { const char* name; uint16_t length; std::string input; bool read_all; uint16_t pos; };
    const std::vector<Case> cases = {
        {"more input to come", 80, ")", false, 3},
        {"the input has ended", 80, "", true, 4},
        {"the piece reaches the line length and is split instead", 4, ")", false, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // The source is made here and not by scan(), because the case has to read from it before
        // the scan starts.
        MemorySource in(c.input);
        if (c.read_all) in.read_byte();
        settings.line_length = c.length;
        Buffer buf;
        // Four bytes, with the single backslash at index 3. A cursor of 3 therefore stands before
        // the escape, which waits, and 4 stands behind it, which means it was passed. The length
        // of 4 in the last row is exactly this piece.
        buf.append("(ab\\");
        buf.rewind();
        scanner.scan_line(buf, in, data, settings);
        EXPECT_EQ(buf.pos(), c.pos);
    }
}

// The mark is the index of the '%' that begins the kept line, so "ab %!PS x" gives 3. A removed
// comment and a "%!PS" inside a string leave no_header, which has to differ from 0 because a
// header may begin the piece.
TEST_F(ScanLine, TellsWhereAKeptHeaderBegins)
{
    struct Case { std::string buffered; uint16_t header; };
    const std::vector<Case> cases = {
        {"%!PS-Adobe-3.0\n", 0}, {"ab %!PS x", 3}, {"ab % x\n", no_header},
        {"(%!PS)\n", no_header}, {"abc\n", no_header}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buffered);
        reset();
        Buffer buf;
        scan({"", c.buffered, "", 0, 1, "", 0, 0, 0, 0}, buf);
        EXPECT_EQ(marks().header, c.header);
    }
}

TEST_F(ScanLine, Ascii85Data)
{
    struct Case {
        const char* name;
        // Put into start.in_ascii85, so it stands for an ASCII85 string that an earlier piece
        // opened. Data that the file reads itself comes in through the DataState and has its own
        // test below.
        int16_t inside;  // in_ascii85 before the scan
        int16_t level;
        std::string buffered;
        std::string input;
        // Expected:
        std::string text;
        uint16_t pos;
        int16_t level_after;
        int16_t inside_after;
        // From the first data byte to just behind the last, without "<~", "~>" or the line end. In
        // "<~a%b(c)\\~>" the data begins at 2 and the closing '~' is at 9, hence {2, 9}; "<~~>"
        // gives a stretch of no length, {9, 9}. A '~' that waits for its '>' is still inside:
        // "ab~" gives {0, 3} though the cursor stops at 2.
        std::vector<std::pair<uint16_t, uint16_t>> data;  // the stretches marked
    };
    const std::vector<Case> cases = {
        {"'%', '(' and ')' mean nothing in the data", 0, 0, "<~a%b(c)\\~> (x\n", "",
         "<~a%b(c)\\~> (x\r\n", 16, 1, 0, {{2, 9}}},
        {"the data runs on past the line end", 0, 0, "/p <~ab%c\nde", "",
         "/p <~ab%c\r\nde", 11, 0, 1, {{5, 9}}},
        {"a scan that begins inside the data", 1, 0, "a(%~> (x\n", "",
         "a(%~> (x\r\n", 10, 1, 0, {{0, 3}}},
        {"\"<~\" in a string opens nothing", 0, 0, "(<~%)\n", "",
         "(<~%)\r\n", 7, 0, 0, {}},
        {"\"<~\" at a negative level opens the data", 0, -1, "<~%)~>\n", "",
         "<~%)~>\r\n", 8, -1, 0, {{2, 4}}},
        {"a '>' first is data, and \"<~~>\" is empty", 0, 0, "<~>a~> <~~>", "",
         "<~>a~> <~~>", 11, 0, 0, {{2, 4}, {9, 9}}},
        {"a '<' at the end of the data waits for its '~'", 0, 0, "ab <", "~x", "ab <", 3, 0, 0,
         {}},
        {"a '~' at the end of the data waits for its '>'", 1, 0, "ab~", ">", "ab~", 2, 0, 1,
         {{0, 3}}},
        {"a backslash in the data escapes nothing", 1, 0, "ab\\", ")", "ab\\", 3, 0, 1,
         {{0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // Has to stand between reset(), which clears start, and scan(), which builds the scanner
        // from it.
        start.in_ascii85 = c.inside;
        Buffer buf;
        scan({"", c.buffered, c.input, c.level, 1, "", 0, 0, 0, 0}, buf);
        EXPECT_EQ(std::string(buf.str()), c.text);
        EXPECT_EQ(buf.pos(), c.pos);
        EXPECT_EQ(state().paren_level, c.level_after);
        EXPECT_EQ(state().in_ascii85, c.inside_after);
        std::vector<std::pair<uint16_t, uint16_t>> data;
        // Compares the two ends only. Whether a stretch is hexadecimal and where it came from is
        // compared by the tests that use stretches().
        for (const ScanMarks::Stretch& d : marks().data) data.push_back({d.from, d.to});
        EXPECT_EQ(data, c.data);
        // A '%' in the data must not have begun a comment, not even where the data runs on past
        // the piece.
        EXPECT_EQ(state().in_comment, 0);
    }
}

// A "~>" that closes nothing the scanner knows of means that ASCII85 data was read as code. The
// rows that find nothing are the places where the two characters are harmless: strings, comments,
// header lines and the end of a real ASCII85 string.
TEST_F(ScanLine, AnAscii85EndInCodeStopsTheScan)
{
    struct Case {
        const char* name;
        int16_t inside;  // in_ascii85 before the scan
        int16_t level;
        std::string buffered;
        std::string input;
        // Expected:
        bool found;
        // Where the end is found the scan stands between its two characters: in "ab ~> cd" the '~'
        // is at 3 and the cursor at 4, on the '>'. A '~' last in the data stops the cursor before
        // it, at 3 in "ab ~", and marks nothing until the next byte is known; inside a string it
        // is passed.
        uint16_t pos;
    };
    const std::vector<Case> cases = {
        {"\"~>\" in code", 0, 0, "ab ~> cd\n", "", true, 4},
        {"\"~>\" at the start of a line", 0, 0, "~>\n", "", true, 1},
        {"\"~>\" behind an ASCII85 string in the same line", 0, 0, "<~ab~> ~>\n", "", true, 8},
        {"a '~' alone in a name", 0, 0, "/a~b 1 def\n", "", false, 12},
        {"a '~' then '>' later", 0, 0, "/a~ b> c\n", "", false, 10},
        {"\"~>\" in a string", 0, 0, "0(~>)/SubFileDecode filter\n", "", false, 28},
        {"\"~>\" in a string begun earlier", 0, 1, "a ~> b) x\n", "", false, 11},
        {"\"~>\" in a comment", 0, 0, "x % a ~> b\n", "", false, 4},
        {"\"~>\" in a header line", 0, 0, "%!PS ~>\n", "", false, 9},
        {"\"~>\" that ends an ASCII85 string", 0, 0, "<~ab~> x\n", "", false, 10},
        {"\"~>\" that ends an ASCII85 string begun earlier", 1, 0, "ab~> x\n", "", false, 8},
        {"a '~' at the end of the data waits for the next byte", 0, 0, "ab ~", ">\n", false, 3},
        {"nor inside a string", 0, 1, "ab ~", ">)", false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        start.in_ascii85 = c.inside;
        Buffer buf;
        scan({"", c.buffered, c.input, c.level, 1, "", 0, 0, 0, 0}, buf);
        EXPECT_EQ(marks().foreign_ascii85_end, c.found);
        EXPECT_EQ(buf.pos(), c.pos);
    }
}

// paren_level holds 16 bits: the scan stops on the parenthesis that would
// take it past them, however many plain characters it passes at a time.
TEST_F(ScanLine, NestingThatTheLevelCannotCountStopsTheScan)
{
    struct Case {
        const char* name;
        int16_t level;
        std::string buffered;
        // Expected:
        bool overflow;
        // On an overflow the cursor stands on the parenthesis that was not counted: 2 for "ab(c".
        // The level keeps its limit and does not wrap round.
        uint16_t pos;
        int16_t level_after;
    };
    // From INT16_MAX - 60 the 'x' and sixty '(' pass, which brings the level to INT16_MAX; the
    // next '(' is at index 61, and the scan stops there. From INT16_MAX - 200 all hundred fit,
    // leaving INT16_MAX - 100 and a cursor of 1 + 100 + 2 = 103.
    const std::string opens(100, '(');
    const std::vector<Case> cases = {
        {"a '(' at the highest level", INT16_MAX, "ab(c\n", true, 2, INT16_MAX},
        {"an escaped '(' there is no new level", INT16_MAX, "a\\(b\n", false, 6, INT16_MAX},
        {"a ')' at the highest level", INT16_MAX, "a)(b\n", false, 6, INT16_MAX},
        {"a ')' at the lowest level", INT16_MIN, "a)b\n", true, 1, INT16_MIN},
        {"a '(' at the lowest level", INT16_MIN, "a(b\n", false, 5, INT16_MIN + 1},
        {"a run of '(' that reaches past the highest level", INT16_MAX - 60, "x" + opens + "\n",
         true, 61, INT16_MAX},
        {"a run that stays below it", INT16_MAX - 200, "x" + opens + "\n", false, 103,
         INT16_MAX - 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        Buffer buf;
        scan({"", c.buffered, "", c.level, 1, "", 0, 0, 0, 0}, buf);
        EXPECT_EQ(marks().nesting_overflow, c.overflow);
        EXPECT_EQ(buf.pos(), c.pos);
        EXPECT_EQ(state().paren_level, c.level_after);
    }
}

TEST_F(ScanLine, OnlyALoneAngleAtTheEndOfTheDataWaits)
{
    // The '<' waits for the next byte, which may make "<~"; the second '<'
    // of "<<" begins nothing and does not wait.
    struct Case { std::string buffered; uint16_t pos; };
    // The angles are taken in pairs from the left. In "ab <<<" the first two, at 3 and 4, make a
    // "<<", and the third is alone and waits at 5; "<<<<" is two pairs, so the cursor reaches the
    // end at 4.
    const std::vector<Case> cases = {{"ab <", 3}, {"ab <<", 5}, {"ab <<<", 5}, {"<<<<", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buffered);
        Buffer buf;
        scan({"", c.buffered, "~a~>\n", 0, 1, "", 0, 0, 0, 0}, buf);
        EXPECT_EQ(buf.pos(), c.pos);
        // The '~' is still in the input, so no data may have begun yet, even though the next byte
        // will make "<~".
        EXPECT_EQ(state().in_ascii85, 0);
    }
}

// A stretch as the tests write it: from, to, hexadecimal, where.
using Stretch = std::tuple<uint16_t, uint16_t, bool, int16_t>;

// Turns the marks into tuples, which compare member by member: a stretch with the right ends but
// the wrong kind or origin fails too.
std::vector<Stretch> stretches(const ScanMarks& marks)
{
    std::vector<Stretch> found;
    for (const ScanMarks::Stretch& d : marks.data) found.emplace_back(d.from, d.to, d.hex, d.where);
    return found;
}

TEST_F(ScanLine, HexData)
{
    struct Case {
        const char* name;
        // The value also picks the way in: in_file_data is set through the DataState, in_literal
        // through start.
        int16_t inside;  // in_hex before the scan
        int16_t lines;   // lines_after_data
        std::string buffered;
        // Expected:
        std::string text;
        uint16_t pos;
        int16_t inside_after;
        // Blanks and tabs belong to hexadecimal data, so a stretch may end behind one: in "0a1b
        // %x" it is {0, 5}, up to the '%' and with the blank at 4. The angles of a string are left
        // out, as in {1, 6} for "<48 65>".
        std::vector<Stretch> data;
        // A comment on the line where in-file data ends stays in either case; this count stays 1
        // only when lines_after_data was set, so that comments on later lines stay as well.
        int16_t keep_comments;
    };
    const std::vector<Case> cases = {
        {"a hexadecimal string is data up to its '>'", 0, 0, "<48 65> pop\n",
         "<48 65> pop\r\n", 13, 0, {{1, 6, true, in_literal}}, 0},
        {"a hexadecimal string runs on past the line end", 0, 0, "/s <4865\n6c>",
         "/s <4865\r\n6c>", 10, in_literal, {{4, 8, true, in_literal}}, 0},
        {"a scan that begins inside a hexadecimal string", in_literal, 0, "6c\t6c>x\n",
         "6c 6c>x\r\n", 9, 0, {{0, 5, true, in_literal}}, 0},
        {"another character ends a hexadecimal string, and the rules for code go on", 0, 0,
         "<4a%x\nb", "<4a\r\nb", 5, 0, {{1, 3, true, in_literal}}, 0},
        {"'<' in a string begins no hexadecimal string", 0, 0, "(<4a) x\n", "(<4a) x\r\n", 9, 0,
         {}, 0},
        {"'<<' begins a dictionary", 0, 0, "<< /a 1 >>\n", "<< /a 1 >>\r\n", 12, 0, {}, 0},
        {"in-file hex data ends at the first character that is neither digit nor blank",
         in_file_data, 0, "0a1B 2c3d\tQ\n", "0a1B 2c3d Q\r\n", 13, 0,
         {{0, 10, true, in_file_data}}, 0},
        {"in-file hex data runs on past the line end", in_file_data, 0, "0a1b2c\nd",
         "0a1b2c\r\nd", 8, in_file_data, {{0, 6, true, in_file_data}}, 0},
        {"a comment behind in-file data stays: /ASCIIHexDecode stops at its '%'", in_file_data, 0,
         "0a1b %x\n", "0a1b %x\r\n", 9, 0, {{0, 5, true, in_file_data}}, 0},
        {"behind data that lines are read after, a comment stays", in_file_data, 1,
         "0a1b %-EOD-\n", "0a1b %-EOD-\r\n", 13, 0, {{0, 5, true, in_file_data}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // in-file data is the data finder's word; a literal the scan's own.
        if (c.inside == in_file_data)
            data.in_hex_data = true;
        else
            start.in_hex = c.inside;
        // Set for each row, 0 included, since it decides whether the end of the data leaves
        // keep_comments behind.
        data.lines_after_data = c.lines;
        Buffer buf;
        scan({"", c.buffered, "", 0, 1, "", 0, 0, 0, 0}, buf);
        EXPECT_EQ(std::string(buf.str()), c.text);
        EXPECT_EQ(buf.pos(), c.pos);
        EXPECT_EQ(state().in_hex, c.inside_after);
        EXPECT_EQ(stretches(marks()), c.data);
        EXPECT_EQ(state().keep_comments, c.keep_comments);
        EXPECT_EQ(state().in_comment, 0);
    }
}

TEST_F(ScanLine, Ascii85DataThatTheFileReadsItself)
{
    // As an ASCII85 string's, but marked as the file's, which the splitter
    // hands on to the rest of a broken piece.
    data.in_ascii85_data = true;
    Buffer buf;
    // start.in_ascii85 is 0 here, so the DataState alone puts the scan inside the data. The '(' at
    // 3, the ')' at 5 and the backslash at 6 count for nothing; the '~' at 8 ends the stretch, and
    // the '(' behind it is code again.
    scan({"", "a%b(c)\\d~> (x\n", "", 0, 1, "", 0, 0, 0, 0}, buf);
    EXPECT_EQ(std::string(buf.str()), "a%b(c)\\d~> (x\r\n");
    EXPECT_EQ(state().paren_level, 1) << "only the '(' behind the data counts";
    EXPECT_EQ(state().in_ascii85, 0);
    EXPECT_EQ(stretches(marks()), (std::vector<Stretch>{{0, 8, false, in_file_data}}));
}

TEST_F(ScanLine, CommentLinesStayBehindDataThatLinesAreReadAfter)
{
    // The data ends, then its line; comments stay up to the first line
    // that begins with code.
    data.in_ascii85_data = true;
    data.lines_after_data = 1;
    // The comment on the line of the "~>" stays, then so do two comment lines, one of them behind
    // blanks. The 'Q' is the first code at the start of a line: from there on comments go, that
    // line's own "%y" included.
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"ab~> %x\n", "ab~> %x\r\n"}, {"%c\n", "%c\r\n"}, {"  %-EOD-\n", "  %-EOD-\r\n"},
        {"Q %y\n", "Q \r\n"},         {"%z\n", "\r\n"},
    };
    for (const auto& [line, scanned] : lines) {
        SCOPED_TRACE(line);
        Buffer buf;
        MemorySource in("");
        buf.append(line.c_str());
        buf.rewind();
        // Called directly, because scan() would build a new scanner for each line and lose the
        // keep_comments that this test follows from line to line.
        scanner.scan_line(buf, in, data, settings);
        // Once the data has ended the finder no longer says the next piece
        // begins in it.
        data.in_ascii85_data = false;
        EXPECT_EQ(std::string(buf.str()), scanned);
        // Worked out from the expected text: a '%' left in it means that the line's comment was
        // kept.
        const bool kept = scanned.find('%') != std::string::npos;
        // kept_comment uses no_header as its value for none, as the header mark does.
        EXPECT_EQ(marks().kept_comment != no_header, kept);
    }
    // Checked behind the last line: the line that began with code must have ended the keeping for
    // good.
    EXPECT_EQ(state().keep_comments, 0);
}

TEST_F(ScanLine, AnAscii85EndGivesAwayDataInAFileThatMakesSuchAFilter)
{
    // Where the file makes an ASCII85 filter on itself, a "~>" that a '('
    // of the data or a comment would hide from the rule above still stops
    // the scan.
    struct Case { const char* name; int16_t level; std::string buffered; bool found; };
    // A level of -1 is no real level but stands for a file without such a filter, scanned at level
    // 0. It repeats the comment of the row above, so the two differ in nothing but reads_ascii85.
    const std::vector<Case> cases = {
        {"where the count of parentheses says string", 1, "ab ~> cd\n", true},
        {"in a comment", 0, "ab % c~>\n", true},
        {"in a comment, but no such filter was made", -1, "ab % c~>\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        data.reads_ascii85 = c.level >= 0 ? 1 : 0;
        Buffer buf;
        // The int16_t{0} keeps the whole expression an int16_t. With a plain 0 it would be an int,
        // which the braces refuse to narrow to the level's type.
        scan({"", c.buffered, "", c.level < 0 ? int16_t{0} : c.level, 1, "", 0, 0, 0, 0}, buf);
        EXPECT_EQ(marks().foreign_ascii85_end, c.found);
    }
}

TEST_F(ScanLine, MarksForTheDataFinder)
{
    // Braces of the code (not those in strings), the level at the start,
    // and whether the watched 'f' and 'u' passed in code (bits 1 and 2).
    struct Case {
        int16_t level;
        std::string buffered;
        // The index of a brace and its step, 1 for '{' and -1 for '}'. In "/p { a } def (x{y}) {"
        // the braces at 15 and 17 are in a string and are left out. With a level of 1 at the
        // start, the first '{' of "{x} ) {" is in a string too, and only the one at 6 counts.
        std::vector<std::pair<uint16_t, int>> braces;
        // 'f' gives 1 and 'u' gives 2, in the order of the WatchSet. The letters of a string count
        // as well, as "(currentfile)" gives 3; those in ASCII85 data or in a removed comment do
        // not.
        uint8_t letters;
    };
    const std::vector<Case> cases = {
        {0, "/p { a } def (x{y}) {\n", {{3, 1}, {7, -1}, {20, 1}}, 1},
        {1, "{x} ) {\n", {{6, 1}}, 0},
        {0, "currentfile eexec\n", {}, 3},
        {0, "(currentfile)\n", {}, 3},
        {0, "/f 1 def\n", {}, 1},
        {0, "<~currentfile~> % currentfile\n", {}, 0},
        {0, "((((u)))) f\n", {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buffered);
        reset();
        watch = WatchSet{{'f', 'u'}};
        Buffer buf;
        scan({"", c.buffered, "", c.level, 1, "", 0, 0, 0, 0}, buf);
        std::vector<std::pair<uint16_t, int>> braces;
        for (const ScanMarks::Brace& b : marks().braces) braces.emplace_back(b.at, b.step);
        EXPECT_EQ(braces, c.braces);
        EXPECT_EQ(marks().watched, c.letters);
        // The marks keep the level from before the scan, even where the line changes it, as the
        // ')' in the second row does.
        EXPECT_EQ(marks().start.paren_level, c.level);
    }
}

TEST_F(ScanLine, WatchedBytesPassedNearTheLevelLimitAreMarked)
{
    // Near the limits of 16 bits the scan passes characters one at a time.
    watch = WatchSet{{'f', 'u'}};
    Buffer buf;
    // The single '(' takes the level from INT16_MAX - 3 to INT16_MAX - 2, so nothing overflows and
    // the whole line is scanned; both letters must be marked, hence 3.
    scan({"", "a f b u (c\n", "", INT16_MAX - 3, 1, "", 0, 0, 0, 0}, buf);
    EXPECT_EQ(marks().watched, 3);
}

TEST_F(ScanLine, AScanForgetsTheMarksOfThePieceBefore)
{
    watch = WatchSet{{'f', 'u'}};
    Buffer first;
    // Sets several marks in one piece: braces, both letters, a data stretch and a header, whose
    // '%' is at 11.
    scan({"", "{fu} <~a~> %!PS x", "", 0, 1, "", 0, 0, 0, 0}, first);
    // These must hold before the rest means anything: if the first piece had set no marks, finding
    // none after a later one would prove nothing. An ASSERT ends the test at once where an EXPECT
    // would go on.
    ASSERT_EQ(marks().header, 11);
    ASSERT_FALSE(marks().data.empty());
    ASSERT_TRUE(marks().has_braces());
    ASSERT_EQ(marks().watched, 3);
    Buffer second;
    // scan_next() keeps the scanner, so the marks can go only through scan_line() itself. This
    // piece sets the one mark that the first could not, because a foreign "~>" stops the scan.
    scan_next("~>\n", second);
    ASSERT_TRUE(marks().foreign_ascii85_end);
    Buffer third;
    scan_next("x\n", third);
    EXPECT_EQ(marks().header, no_header);
    EXPECT_TRUE(marks().data.empty());
    EXPECT_FALSE(marks().has_braces());
    EXPECT_EQ(marks().watched, 0);
    EXPECT_FALSE(marks().foreign_ascii85_end);
}

TEST_F(ScanLine, ACommentAcrossLfLineEndsEndsAtTheFirst)
{
    // A file with LF line ends: each comment takes only its own line.
    Buffer buf;
    scan({"", "%a\n%b\nc\n", "", 0, 1, "", 0, 0, 0, 0}, buf);
    // The scan ends behind the first line, so "%b" and the LF line ends after it are still as they
    // were read; the cursor of 2 stands behind the CR LF that took the place of "%a".
    EXPECT_EQ(std::string(buf.str()), "\r\n%b\nc\n");
    EXPECT_EQ(buf.pos(), 2);
}

}  // namespace

// A DSC comment is a line that begins with "%%": the rest of a piece that
// the splitter broke begins inside its line, and a "%%" there is a plain
// comment; the rest of a DSC comment broken at a blank begins a line of
// its own behind "%%+", and stays.
TEST_F(ScanLine, ADscCommentBeginsALine)
{
    // With this set, a "%%" line that begins a line stays and is marked like a header; "%%Page"
    // below shows it.
    settings.keep_dsc = true;
    Buffer first;
    scan_next("%%Page: 1 1\n", first);
    EXPECT_EQ(std::string(first.str()), "%%Page: 1 1\r\n");
    EXPECT_EQ(marks().header, 0);
    EXPECT_EQ(marks().header_break, CommentBreak::continued);

    // The two RestStart values in this test differ in the last member alone: 0 for the rest of an
    // ordinary broken line, 1 for the rest of a DSC comment, which has to go on as a comment.
    scanner.rest_begins(RestStart{0, 0, 0, 0, 1, 0});
    Buffer rest;
    scan_next("%%x\n", rest);
    EXPECT_EQ(std::string(rest.str()), "\r\n") << "the rest of a broken line";
    EXPECT_EQ(marks().header, no_header);

    scanner.rest_begins(RestStart{0, 0, 0, 0, 1, 1});
    Buffer continued;
    // The piece has no '%' of its own; the scan writes "%%+" before it, and so the header mark is
    // 0, the start of the written prefix.
    scan_next(" two\n", continued);
    EXPECT_EQ(std::string(continued.str()), "%%+ two\r\n");
    EXPECT_EQ(marks().header, 0);
    // at_plain_code() needs continues_dsc to be 0, along with the comment and data flags, so this
    // shows that the continuation was used up by one line and the next is ordinary code again.
    EXPECT_TRUE(scanner.at_plain_code(data));
}
