// Whole files converted from memory: the output bytes, the console lines,
// the messages of every way a conversion can give a file up, the fill and
// the flush, and the write failure that ends the program.
#include "engine/file_conversion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "files/memory_sink.h"
#include "files/memory_source.h"

namespace {

// Appends s to an empty string n times, so an n of zero or less gives "". It also takes strings
// that hold control characters, such as the Control-D pieces below.
std::string repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// The console lines of one converted file: the opening line end, a
// progress line for each number shown, and the end line.
std::string console(const std::string& in, const std::string& out,
                    const std::vector<unsigned>& progress, unsigned lines)
{
    std::string text = "\n";
    // The program starts progress lines and the end line alike, with a CR and no line end, so that
    // a later line overwrites the earlier one on a terminal. One head therefore serves both, and a
    // changed wording has to be changed here and in progress_only.
    std::string head = "\r" + in + " ==> " + out + " (line ";
    for (unsigned n : progress) text += head + std::to_string(n) + ")";
    return text + head + std::to_string(lines) + ") (done)";
}

// Only the progress lines: a file given up shows no end line.
std::string progress_only(const std::string& in, const std::string& out,
                          const std::vector<unsigned>& progress)
{
    std::string text = "\n";
    for (unsigned n : progress)
        text += "\r" + in + " ==> " + out + " (line " + std::to_string(n) + ")";
    return text;
}

// The conversion prints the text it could not break and a line end behind this, so a test appends
// both, as in split_failure + "0123456789\n".
const std::string split_failure = "\a\nUnable to split line!!\nOffending line:\n";
// Stops before the number: a test appends the expected paren_level, with its sign, and the line
// end.
const std::string nesting = "\a\nParentheses nesting != 0 at end of file!\nparen_level = ";

// The console streams caught; each conversion reads from memory and writes
// into memory.
class Conversion : public testing::Test {
protected:
    void SetUp() override
    {
        // rdbuf returns the buffer it replaces. It has to be kept, because std::cout and std::cerr
        // live on after the fixture, whose string streams are destroyed with it.
        saved_out = std::cout.rdbuf(out.rdbuf());
        saved_err = std::cerr.rdbuf(err.rdbuf());
    }
    // Runs after a failed expectation too. A test that has already called release_console does no
    // harm, since the second call finds null pointers and changes nothing.
    void TearDown() override { release_console(); }

    // Gives the console streams back, as the program has them.
    void release_console()
    {
        // A null pointer means nothing is left to give back. Handing null to rdbuf would leave the
        // stream without a buffer and set its badbit.
        if (saved_out) std::cout.rdbuf(saved_out);
        if (saved_err) std::cerr.rdbuf(saved_err);
        saved_out = nullptr;
        saved_err = nullptr;
    }

    // Converts in into sink as the file a.ps into a.out.
    int16_t convert(MemorySource& in, MemorySink& sink)
    {
        // Reads the fixture's settings at the time of the call, so a test changes them first. The
        // two names appear in the console lines and messages; no file of that name is opened.
        return convert_file(in, sink, ConversionNames{"a.ps", "a.out"}, settings);
    }

    // Converts input with the line length given; returns the output.
    std::string converted(const std::string& input, uint16_t length = 80)
    {
        // The length stays set after the call, so a later convert in the same test uses it unless
        // it is set anew.
        settings.line_length = length;
        MemorySource in(input);
        MemorySink sink;
        // The result is 1 for a finished file and also for one given up over a NUL, ASCII85 data
        // or a piece that cannot be broken. Tests tell these apart by the output and the console
        // text.
        EXPECT_EQ(convert(in, sink), 1);
        // Holds for files given up as well, since each way out of convert_file passes through
        // finish_output.
        EXPECT_TRUE(sink.finished()) << "what the output holds is written out";
        return sink.bytes();
    }

    // The framework makes a new fixture for each test, so changed settings do not reach the next
    // one. Within a test they last from one loop round to the next.
    Settings settings;
    std::ostringstream out;
    std::ostringstream err;

private:
    std::streambuf* saved_out = nullptr;
    std::streambuf* saved_err = nullptr;
};

struct FileCase {
    const char* name;
    uint16_t line_length;
    std::string input;
    std::string output;
};

TEST_F(Conversion, WholeFiles)
{
    // Some literals are written in two parts, as in "a\x04" "b": a hexadecimal escape takes all
    // hex digits that follow, so "\x04b" would be one character. For the small buffer, take length
    // 10 and "aaaa\r\nbbbb\r\ncccc\r\n": the first fill holds "aaaa\r\nbbbb", the flush removes 6
    // bytes, and the next fill asks for 10 - 4 = 6, which completes "bbbb" and brings in "cccc".
    const std::vector<FileCase> cases = {
        {"an empty file gives an empty output", 80, "", ""},
        {"LF line ends, comments and a header, converted whole", 80,
         "%!PS-Adobe-3.0\n%%Title: x\n/x 1 def % set x\n(a%b) show\t\x04\n",
         "%!PS-Adobe-3.0\r\n\r\n/x 1 def \r\n(a%b) show \r\n"},
        {"a file shorter than the line length is converted", 80, "a\x04" "b\t%c\rd\n",
         "ab \r\nd\r\n"},
        {"CR LF lines through a small buffer", 10, "aaaa\r\nbbbb\r\ncccc\r\n",
         "aaaa\r\nbbbb\r\ncccc\r\n"},
        {"the bytes of the last fill are converted too", 10, "abcdefg\n\x04x\ty%z\n",
         "abcdefg\r\nx y\r\n"},
        {"a last line without a line end stays without one", 80, "a\nb", "a\r\nb"},
        {"a fill of more bytes than one chunk", 700, repeat("ab ", 200) + "\n",
         repeat("ab ", 200) + "\r\n"},
        {"a lone CR at the very end", 80, "a\r", "a\r\n"},
        {"LF CR stays", 80, "a\n\rb\n", "a\n\rb\r\n"},
        {"LF CR LF in a string is two line ends, as for an interpreter", 80, "(a\n\r\nb) =\n",
         "(a\r\n\r\nb) =\r\n"},
        {"a comment running past the buffer ends at its LF", 10,
         "ab%" + repeat("c", 25) + "\nx\n", "ab\r\nx\r\n"},
        {"a comment continuation ending at LF CR", 10, "%" + repeat("c", 15) + "\n\rx",
         "\n\rx"},
        {"a comment continuation ending at CR LF", 10, "%" + repeat("c", 15) + "\r\nx",
         "\r\nx"},
        {"a comment continuation ending at a form feed", 10, "%" + repeat("c", 15) + "\fx",
         "\r\nx"},
        {"found by fuzzing: a form feed ends a comment, the code behind it stays", 80,
         "% comment\f(visible) =\n", "\r\n(visible) =\r\n"},
        {"outside strings a backslash does not keep a '(' from opening a string", 80,
         "/a\\(50% off) show\n", "/a\\(50% off) show\r\n"},
        {"a comment still running at the end of the input is removed", 10,
         "a\n%" + repeat("c", 20), "a\r\n"},
        {"a long line is broken before its last blank", 20,
         "moveto 100 200 lineto stroke\r\n", "moveto 100 200\r\n lineto stroke\r\n"},
        {"inside a string the break gets a backslash", 12, "(abc def ghi) show\n",
         "(abc def\\\r\n ghi)\r\n show\r\n"},
        {"an escaped backslash before ')' ends the string", 14, "(a\\\\) bcd efgh ijk\n",
         "(a\\\\) bcd\r\n efgh ijk\r\n"},
        {"//name is kept together", 14, "/a //name12345\n", "/a \r\n//name12345\r\n"},
        {"a removed Control-D does not part an escape from what it escapes", 10,
         "a\x04 (bcdef\\\\) % c\n", "a\r\n (bcdef\\\\\\\r\n) \r\n"},
        {"a Buffer that removed Control-D characters is topped up before it is measured", 10,
         "ab\x04\x04\x04\x04 cd\x04\x04\x04\x04 ef gh ij\n", "ab cd ef\r\n gh ij\r\n"},
        {"pieces thinned out by Control-D characters do not make one long line", 10,
         repeat("x \x04\x04\x04\x04\x04\x04\x04\x04", 10),
         "x x x x x\r\n x x x x\r\n x "},
        {"found by fuzzing: Control-D characters in a string, a '%' behind them", 30,
         "a\tb\t\tc\x04 d\x04\x04\n\x04(str\x04ing:\tSP" + repeat("\xd3", 14) + "!%\x04 head\n",
         "a b  c d\r\n(string: SP" + repeat("\xd3", 14) + "!%\\\r\n head\r\n"},
        {"ASCII85 data keeps its '%', '(', ')' and '\\'", 80,
         "/p <~ab%c(d)e\\f~> def\n(x) show\n", "/p <~ab%c(d)e\\f~> def\r\n(x) show\r\n"},
        {"ASCII85 data broken at its blanks with plain line ends", 12, "<~ab(c de)fg~> x\n",
         "<~ab(c\r\n de)fg~>\r\n x\r\n"},
        {"ASCII85 data without blanks is cut anywhere with plain line ends", 8,
         "<~abcdefghij~>\n", "<~abcde\r\nfghi\r\nj~>\r\n"},
        {"a forced cut inside a string", 10, "(abcdefghijklmnop)\n",
         "(abcdefgh\\\r\nijklmnop\\\r\n)\r\n"},
        {"a forced cut stays inside its string", 10, "(abc\nijklmnop)\n",
         "(abc\r\nijklmnop\\\r\n)\r\n"},
        {"a forced cut keeps an octal escape whole", 6, "(ab\\0101)\n",
         "(ab\\\r\n\\0101\\\r\n)\r\n"},
        {"a broken header line loses its rest as a comment", 20,
         "%!PS-Adobe-3.0 EPSF-3.0\n/a 1 def\n", "%!PS-Adobe-3.0\r\n\r\n/a 1 def\r\n"},
        {"a header line ending in the piece: its rest goes too", 20,
         "%!PS-Adobe-3.0 EPS\nx\n", "%!PS-Adobe-3.0\r\n\r\nx\r\n"},
        {"a Control-D inside CR LF leaves one line end", 80, "(a\r\x04\nb) =\n",
         "(a\r\nb) =\r\n"},
        {"found by fuzzing: a Control-D inside \"~>\" still ends the ASCII85 data", 12,
         "<~ab~\x04> (cdefghijk)\n", "<~ab~>\r\n (cdefghijk\\\r\n)\r\n"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(converted(c.input, c.line_length), c.output);
    }
}

// The fill takes its bytes from the input's runs, however long they are:
// a NUL, a Control-D or a line end at the border of two runs changes
// nothing.
TEST_F(Conversion, RunsOfAnyLengthGiveTheSameOutput)
{
    struct Case { const char* name; uint16_t length; std::string input; };
    // An input with a NUL is built from a literal and its length, here 4+1+4+1+1+1+4+1 = 17,
    // because a plain const char* would end the string at the NUL.
    const std::vector<Case> cases = {
        {"plain lines", 10, "aaaa\r\nbbbb cccc dddd\neeee\r\n"},
        {"Control-D characters", 10, "ab\x04\x04\x04 cd\x04 ef gh\x04\x04 ij\n"},
        {"a comment over several passes", 10, "x %" + repeat("c", 30) + "\ny\n"},
        {"a NUL late in the input", 10, std::string("aaaa\nbbbb\n\x04\0cccc\n", 17)},
        {"a CR at the end of a fill", 6, "a b c\r\nd e f\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set by hand, since converted makes its own source and has no parameter for the run
        // length.
        settings.line_length = c.length;
        MemorySource whole(c.input);
        MemorySink expected;
        convert(whole, expected);
        // The two texts are joined, which compares what each stream got but not how their outputs
        // interleave.
        const std::string expected_console = out.str() + err.str();
        // With runs of one byte each pair of neighbours is parted, such as CR LF or a Control-D
        // and the NUL behind it. Runs of 3 and 7 do not divide the fill of 10, so the borders fall
        // at changing places.
        for (uint16_t run : {1, 2, 3, 7}) {
            SCOPED_TRACE(run);
            // The streams collect text until they are emptied; without this the console text of
            // earlier runs would stand before this one's.
            out.str("");
            err.str("");
            MemorySource in(c.input, run);
            MemorySink sink;
            convert(in, sink);
            EXPECT_EQ(sink.bytes(), expected.bytes());
            EXPECT_EQ(out.str() + err.str(), expected_console);
        }
        out.str("");
        err.str("");
    }
}

TEST_F(Conversion, ConsoleLinesOfAFile)
{
    converted("%!PS\n(x) show\n");
    // The number is shown before a pass, when it divides by 100: 0 at the first pass, nothing at
    // 1. The end line then shows the 2 passes that were flushed.
    EXPECT_EQ(out.str(), console("a.ps", "a.out", {0}, 2));
    EXPECT_EQ(err.str(), "");
}

TEST_F(Conversion, TheEndLineCountsTheLastPassesToo)
{
    converted("aaaa\r\nbbbb\r\ncccc\r\n", 10);
    // The third fill finds just the last 2 of the 18 bytes, and the line it completes still
    // counts.
    EXPECT_EQ(out.str(), console("a.ps", "a.out", {0}, 3));
}

TEST_F(Conversion, AnEmptyFileShowsLineZero)
{
    // The first progress line comes before the first fill. That fill finds nothing, so the loop
    // ends before a scan or a count, and the end line shows 0.
    EXPECT_EQ(converted(""), "");
    EXPECT_EQ(out.str(), console("a.ps", "a.out", {0}, 0));
}

TEST_F(Conversion, ProgressEveryHundredPieces)
{
    EXPECT_EQ(converted(repeat("x\n", 250)), repeat("x\r\n", 250));
    // Each "x\n" is one pass, so 100 and 200 are shown when that many lines have already been
    // written, and 250 appears in the end line alone.
    EXPECT_EQ(out.str(), console("a.ps", "a.out", {0, 100, 200}, 250));
}

TEST_F(Conversion, ANumberIsShownAgainWhileAPassWritesNothing)
{
    // The 101st line is a comment that runs over three passes: the passes
    // that only remove it show line 100 each.
    EXPECT_EQ(converted(repeat("\n", 99) + "%" + repeat("c", 25) + "\nx\n", 10),
              repeat("\r\n", 100) + "x\r\n");
    // The count is 102 for 101 output lines. The pass that removes the comment's start flushes
    // nothing but still raises the count from 99 to 100. The next pass finds only comment, goes on
    // without counting and so leaves 100 to be shown again; the one after it reaches the line end.
    EXPECT_EQ(out.str(), console("a.ps", "a.out", {0, 100, 100}, 102));
}

TEST_F(Conversion, NestingReport)
{
    struct Case { std::string input; std::string report; };
    // The level is signed: two stray ')' give -2. In the third input the string holds "b\)", whose
    // escaped ')' does not close it, so 1 remains; in the fourth the backslash itself is escaped,
    // the ')' closes and nothing is reported.
    const std::vector<Case> cases = {
        {"(abc\n", nesting + "1\n"},
        {"a) b)\n", nesting + "-2\n"},
        {"(a) (b\\)\n", nesting + "1\n"},
        {"(a) (b\\\\)\n", ""},
        {"(abc", nesting + "1\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        err.str("");
        out.str("");
        converted(c.input);
        EXPECT_EQ(err.str(), c.report);
        EXPECT_EQ(out.str(), console("a.ps", "a.out", {0}, 1)) << "the report follows the end line";
    }
}

// Each conversion has a state of its own: what one file leaves open does
// not reach the next.
TEST_F(Conversion, EveryFileStartsFromNothing)
{
    struct Case { const char* name; std::string first; std::string second; std::string output; };
    // The second input shows a leak by its comment: an open string or ASCII85 string carried over
    // would keep the "%c", and a comment carried over would swallow the "b" before it.
    const std::vector<Case> cases = {
        {"an open string", "(a\n", "(a) b %c\n", "(a) b \r\n"},
        {"more closing parentheses", "a) b)\n", "%c\nx\n", "\r\nx\r\n"},
        {"an unclosed ASCII85 string", "<~ab%c\n", "%c\nx\n", "\r\nx\r\n"},
        {"a comment still running", "a\n%" + repeat("c", 100), "b %c\n", "b \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        converted(c.first);
        // Drops the nesting report that the first file may have caused, so that the check below
        // sees the messages of the second alone.
        err.str("");
        EXPECT_EQ(converted(c.second), c.output);
        EXPECT_EQ(err.str(), "");
    }
}

TEST_F(Conversion, AnUnclosedAscii85StringEndsWithItsFile)
{
    // The '%' stays because it counts as data, and the missing "~>" brings neither a message nor a
    // give-up.
    EXPECT_EQ(converted("<~ab%c\n"), "<~ab%c\r\n");
}

TEST_F(Conversion, NestingReportAfterTheEndLineOnTheConsole)
{
    // One buffer for both streams makes their order visible, which out and err apart cannot show.
    // TearDown still restores the console, since the buffers saved by SetUp are untouched.
    std::ostringstream both;
    std::cout.rdbuf(both.rdbuf());
    std::cerr.rdbuf(both.rdbuf());
    converted("(a\n");
    EXPECT_EQ(both.str(), console("a.ps", "a.out", {0}, 1) + nesting + "1\n");
}

TEST_F(Conversion, APieceThatCannotBeBrokenGivesTheFileUp)
{
    // The first flush leaves "0123456" in the Buffer and the fill adds 3 bytes to reach 10. Those
    // ten hold no place to break, so the message shows them without "abc", and "more" is never
    // read.
    EXPECT_EQ(converted("ok\n0123456789abc\nmore\n", 10), "ok\r\n") << "what was written stays";
    EXPECT_EQ(out.str(), progress_only("a.ps", "a.out", {0}));
    EXPECT_EQ(err.str(), split_failure + "0123456789\n");
}

TEST_F(Conversion, LineLengthZeroGivesEveryFileUp)
{
    // A fill of 0 bytes reads nothing, so the input never reaches its end. The failed split of the
    // empty Buffer is what ends the loop, and the offending line is shown empty.
    EXPECT_EQ(converted("abc\n", 0), "");
    EXPECT_EQ(out.str(), progress_only("a.ps", "a.out", {0}));
    EXPECT_EQ(err.str(), split_failure + "\n");
}

TEST_F(Conversion, LineLengthOneCompletesOnlyWithoutBytes)
{
    struct Case { std::string input; bool gives_up; };
    // Removed Control-D characters do not count towards the fill, so the one byte asked for makes
    // it read past both of them to the end of the input. The Buffer is then empty and the file
    // completes like an empty one.
    const std::vector<Case> cases = {{"", false}, {"\x04\x04", false}, {"(", true}, {"a", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        out.str("");
        err.str("");
        std::string output = converted(c.input, 1);
        EXPECT_EQ(output, "");
        // Searches for part of the message, because the text behind it differs with the input.
        EXPECT_EQ(err.str().find("Unable to split line!!") != std::string::npos, c.gives_up);
    }
}

TEST_F(Conversion, NulBytes)
{
    struct Case { const char* name; uint16_t length; std::string input; std::string output; };
    // A fill checks its bytes before the scan sees them, so a NUL in the first fill leaves the
    // output empty even where a whole line stands before it. After two passes the Buffer already
    // holds "cccc\n" when the next fill meets the NUL, and that line is not written either.
    const std::vector<Case> cases = {
        {"in the first fill", 80, std::string("ab\ncd\0ef\n", 9), ""},
        {"after two passes", 10, std::string("aaaa\nbbbb\ncccc\n\0", 16), "aaaa\r\nbbbb\r\n"},
        {"a NUL behind a last CR goes back and is read", 6, std::string("a b c\r\0", 7),
         "a b\r\n"},
        {"a NUL behind a Control-D", 80, std::string("ab\x04\0cd\n", 7), ""},
        {"a NUL between two Control-Ds", 80, std::string("ab\x04x\0y\x04z\n", 10), ""},
        {"a NUL behind a Control-D in a later fill", 10,
         std::string("aaaa\nbbbb\n\x04\0cccc\n", 17), "aaaa\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        out.str("");
        err.str("");
        EXPECT_EQ(converted(c.input, c.length), c.output);
        EXPECT_EQ(err.str(), "\a\nCannot convert a.ps: it holds a NUL byte!\n");
        EXPECT_EQ(out.str().find("(done)"), std::string::npos);
    }
}

// ASCII85 data that the file reads where Norvo does not see it begin: the
// end marker in code gives the file up.
TEST_F(Conversion, Ascii85DataThatAFileReadsItself)
{
    const std::string message =
        "\a\nCannot convert a.ps: it holds ASCII85 data that it reads itself, and Norvo "
        "cannot tell where that data begins!\n";
    struct Case {
        const char* name;
        uint16_t length;
        std::string input;
        std::string output;
        std::string err;
    };
    // In the first case "%f" has gone as a comment before the marker turns up a line later; in the
    // second the '(' raises the nesting, so the '%' stays. For the marker behind a Control-D, the
    // first ten input bytes give nine, and the fill goes on for the '>' that completes "ab cd
    // ef~>".
    const std::vector<Case> cases = {
        {"the end marker in code gives the file up", 80,
         "currentfile /ASCII85Decode filter\n9jqo^BlbD-BleB1DJ+*+F,q%f\n~>\nshowpage\n",
         "currentfile /ASCII85Decode filter\r\n9jqo^BlbD-BleB1DJ+*+F,q\r\n", message},
        {"a '(' in the data does not hide the marker of a file that makes the filter", 80,
         "currentfile /ASCII85Decode filter\n9jqo^BlbD-BleB1DJ+*+F(f,q%\n~>\n",
         "currentfile /ASCII85Decode filter\r\n9jqo^BlbD-BleB1DJ+*+F(f,q%\r\n", message},
        {"nor does a comment that holds it", 80,
         "currentfile /ASCII85Decode filter\n9jqo^BlbD%-BleB1~>\nx\n",
         "currentfile /ASCII85Decode filter\r\n", message},
        {"nor one that runs on into the next pass", 40,
         "currentfile /ASCII85Decode filter\n9jqo^Bl%bD-BleB1DJ+*+F,q%f9jqo^BlbD-BleB1DJ+*+F~>\n",
         "currentfile /ASCII85Decode filter\r\n9jqo^Bl", message},
        {"a '(' hides it where nothing says that such data follows: the nesting shows", 80,
         "9jqo^BlbD-BleB1DJ+*+F(f,q%\n~>\n", "9jqo^BlbD-BleB1DJ+*+F(f,q%\r\n~>\r\n",
         nesting + "1\n"},
        {"a marker that a removed Control-D leaves straddling two fills", 10,
         "ab\x04 cd ef~>\nx\n", "", message},
        {"a marker that the break of a long piece parts", 10, "abcd efg ~>\nx\n",
         "abcd efg\r\n", message},
        {"a '~' at the end of a fill that no '>' follows", 10, "ab\x04 cd ef~g\n",
         "ab cd\r\n ef~g\r\n", ""},
        {"a '~' that ends the input", 10, "ab\x04 cd ef~", "ab cd ef~", ""},
        {"a '~' in a name", 80, "/a~b 1 def\n", "/a~b 1 def\r\n", ""},
        {"the marker in a string, a comment, a header and an ASCII85 string", 80,
         "%!PS ~>\n0(~>)/SubFileDecode filter % ~>\n<~a%~>\n",
         "%!PS ~>\r\n0(~>)/SubFileDecode filter \r\n<~a%~>\r\n", ""},
        {"the marker in a comment that runs on into the next pass", 10,
         "a % bcdefghij~>\nx\n", "a \r\nx\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        out.str("");
        err.str("");
        EXPECT_EQ(converted(c.input, c.length), c.output);
        EXPECT_EQ(err.str(), c.err);
        // The nesting report is a message too, but its file is converted to the end, so only the
        // ASCII85 message may go with a missing "(done)".
        const bool given_up = c.err == message;
        EXPECT_EQ(out.str().find("(done)") == std::string::npos, given_up);
    }
}

TEST_F(Conversion, TheFileAfterAnAscii85GiveUpIsConverted)
{
    converted("currentfile /ASCII85Decode filter\n%a\n~>\n");
    EXPECT_EQ(converted("/x 1 def % c\n"), "/x 1 def \r\n");
    // The streams are not emptied between the two conversions, so the first leaves its progress
    // line without an end line and the second starts its own block behind it.
    EXPECT_EQ(out.str(),
              progress_only("a.ps", "a.out", {0}) + console("a.ps", "a.out", {0}, 1));
    EXPECT_EQ(err.str(), "\a\nCannot convert a.ps: it holds ASCII85 data that it reads itself, "
                         "and Norvo cannot tell where that data begins!\n");
}

TEST_F(Conversion, ReadFailureConvertsWhatIsBuffered)
{
    MemorySource in("xyz");
    Buffer buf;
    buf.append("ab");
    // Moves the cursor away from 0, so that the check of pos() below proves that the fill rewinds
    // even when the read fails.
    buf.to_end();
    in.fail();
    // The source is neither good nor at its end, which is how a fill tells a failure from a plain
    // end of input. The 0 does not stop convert_file: what the Buffer holds is still converted.
    EXPECT_EQ(fill_buffer(5, in, buf, settings), 0);
    EXPECT_EQ(err.str(), "\a\nOh my!  Read error!!\n");
    EXPECT_EQ(std::string(buf.str()), "ab");
    EXPECT_EQ(buf.pos(), 0) << "converted from its start";
}

TEST_F(Conversion, FillReadsUpToTheCount)
{
    MemorySource in("abcdef");
    Buffer buf;
    EXPECT_EQ(fill_buffer(4, in, buf, settings), 4);
    EXPECT_EQ(std::string(buf.str()), "abcd");
    EXPECT_EQ(buf.pos(), 0);
    EXPECT_EQ(fill_buffer(0, in, buf, settings), 0);
    // A negative count can arise in convert_file, which asks for line_length less the Buffer's
    // length: a LF that gains its CR can make the Buffer longer than the line length. The fill
    // then reads nothing and reports nothing.
    EXPECT_EQ(fill_buffer(-3, in, buf, settings), 0);
    // Two bytes are left, and the fill learns of the end when its next look finds none. The end is
    // no error, so err stays empty.
    EXPECT_EQ(fill_buffer(10, in, buf, settings), 2);
    EXPECT_EQ(std::string(buf.str()), "abcdef");
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(err.str(), "");
}

TEST_F(Conversion, FillLeavesOutTheControlDCharactersThatGo)
{
    MemorySource in("a\x04\x04" "b\x04" "cd\x04");
    Buffer buf;
    // The result counts kept bytes: six are read here, "a", two Control-D, "b", another one and
    // "c", to gain three. A caller cannot work out the input position from it.
    EXPECT_EQ(fill_buffer(3, in, buf, settings), 3);
    EXPECT_EQ(std::string(buf.str()), "abc");
    EXPECT_EQ(fill_buffer(3, in, buf, settings), 1);
    EXPECT_EQ(std::string(buf.str()), "abcd");
    EXPECT_TRUE(in.eof());

    // With removal off, the Control-D is appended and counted like any other byte.
    settings.strip_ctrl_d = 0;
    MemorySource kept("a\x04" "b");
    Buffer all;
    EXPECT_EQ(fill_buffer(3, kept, all, settings), 3);
    EXPECT_EQ(std::string(all.str()), "a\x04" "b");
}

TEST_F(Conversion, FlushWritesWhatStandsBeforeTheCursor)
{
    MemorySink sink;
    Buffer buf;
    buf.append("abc\r\ndef");
    // The cursor stands behind the CR LF, so bytes 0 to 4 are written and erased and the rest
    // moves to the front.
    buf.set_pos(5);
    flush_buffer(buf, sink);
    EXPECT_EQ(std::string(buf.str()), "def");
    EXPECT_EQ(buf.pos(), 0);
    // With the cursor at 0 the write is empty, and the last index to erase, 0 - 1 as a uint16_t,
    // wraps to 65535. The Buffer must leave its text alone for that range, since passes that
    // remove a comment's start flush this way.
    flush_buffer(buf, sink);
    EXPECT_EQ(std::string(buf.str()), "def");
    EXPECT_EQ(sink.bytes(), "abc\r\n");
}

// A conversion into a sink that takes only so much, or whose last write
// fails; the program must end with the write error, whatever the pass.
void convert_into_failing_sink(const std::string& input, MemorySink& sink)
{
    static std::ostringstream console_lines;
    // Keeps the progress lines out of the test's own output. Standard error stays as it is,
    // because that is where EXPECT_EXIT looks for the message.
    std::cout.rdbuf(console_lines.rdbuf());
    MemorySource in(input);
    convert_file(in, sink, ConversionNames{"a.ps", "a.out"}, Settings());
    // Reached when the conversion returns instead of ending the program; the exit code 0 then
    // fails the expectation of 1.
    std::exit(0);
}

TEST_F(Conversion, AWriteFailureEndsTheProgram)
{
    // EXPECT_EXIT runs its statement in a child process and matches what that writes to the real
    // standard error, so the fixture must not be catching it.
    release_console();
    struct Case { const char* name; size_t room; std::string input; };
    // The number is how many bytes the sink takes. The 200 lines grow to 22 bytes each with CR LF,
    // 4400 in all, so a room of 1000 runs out in the 46th; a room of 2 runs out inside "abc".
    const std::vector<Case> cases = {
        {"while the passes run", 1000, repeat("0123456789 abcdefghi\n", 200)},
        {"at the first line", 0, "abc\ndef\n"},
        {"in the middle of a line", 2, "abc\ndef\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySink full(c.room);
        EXPECT_EXIT(convert_into_failing_sink(c.input, full), testing::ExitedWithCode(1),
                    "\a\nOh Oh!  Write error!!\n$");
    }
}

TEST_F(Conversion, AFailureOfTheLastWriteIsNotLost)
{
    release_console();
    struct Case { const char* name; std::string input; };
    // One input for each way out of convert_file that leads to finish_output: the normal end, a
    // give-up and a failed split. The NUL is appended as a std::string of one character, since a
    // literal would lose it.
    const std::vector<Case> cases = {
        {"a complete file", "abc\n"},
        {"a file given up", "ab\ncd" + std::string(1, '\0')},
        {"a piece that cannot be broken", repeat("x", 100)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySink sink;
        // The writes themselves succeed, so the error can come from finish_output alone.
        sink.fail_at_finish();
        // The pattern may match anywhere in the text, which lets the give-up or split message
        // stand before it, while the closing $ demands that nothing follows the write error.
        EXPECT_EXIT(convert_into_failing_sink(c.input, sink), testing::ExitedWithCode(1),
                    "\a\nOh Oh!  Write error!!\n$");
    }
}

}  // namespace
