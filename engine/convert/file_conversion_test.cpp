// Whole files converted from memory: the output bytes, the console lines,
// the messages of every way a conversion can give a file up (with the
// file's name and line), the fill and the flush, and the write failure that
// ends the run.
#include "engine/convert/convert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "files/bytes/memory_sink.h"
#include "files/bytes/memory_source.h"
#include "testsupport/console_lines.h"
#include "testsupport/recording_reporter.h"

namespace {

// Only the progress lines: a file given up shows no end line.
std::string progress_only(const std::string& in, const std::string& out,
                          const std::vector<unsigned>& progress)
{
    std::string text = "\n";
    for (unsigned n : progress)
        text += "\r" + in + " ==> " + out + " (line " + std::to_string(n) + ")";
    return text;
}

// Standard error of such a file is put together in a fixed order: this text, the offending line as
// far as it is shown, a line feed, hint(), and last cannot_convert(). The tests compare the whole
// stream, so a message added or moved in the converter shows up in each of them.
const std::string split_failure = "\nUnable to split line!!\nOffending line:\n";
// The line that ends the splitter's failure: the least length that breaks
// the line.
std::string hint(unsigned length)
{
    // The number stands twice, in words and as the option to type: hint(15) ends in "line length
    // 15 (-15)." and a line feed. It counts bytes of the output line with its CR LF.
    return "It would split with line length " + std::to_string(length) + " (-" +
           std::to_string(length) + ").\n";
}
// The line that ends a progress line when its file is given up: made up
// again with the line the give-up names.
std::string given_up_at(unsigned line)
{
    // It starts with a carriage return and no line feed, because it redraws the row that
    // progress_only() left open. The names are the ones that Conversion::convert passes, so it
    // fits only conversions made under those names.
    return "\ra.ps ==> a.out (line " + std::to_string(line) + ") (given up)";
}
// The text stops before the number, so a test appends the level and a line feed: nesting + "-2\n"
// for two closing parentheses too many. Its word "nesting" is also what ControlDCharactersAndTabs
// looks for to show that no such report came.
const std::string nesting = "\nParentheses nesting != 0 at end of file!\nparen_level = ";

// What a conversion reports is recorded; each conversion reads from memory
// and writes into memory.
class Conversion : public testing::Test {
protected:
    // Converts in into sink as the file a.ps into a.out.
    Outcome convert(MemorySource& in, MemorySink& sink)
    {
        // Settings and switches are taken as they stand at the call, so a test sets them first.
        // The result is returned and not stored in outcome; only converted() does that, so a test
        // that calls this directly must check the returned value.
        return convert_file(in, sink, ConversionNames{"a.ps", "a.out"}, settings, reporter,
                            nullptr, switches);
    }

    // Converts input with the line length given; returns the output, what
    // was written before the file was given up if it was.
    std::string converted(const std::string& input, uint16_t length = 80)
    {
        // The length stays in settings after the call. A later direct convert() in the same test
        // uses it too, unless the test sets another one.
        settings.line_length = length;
        MemorySource in(input);
        MemorySink sink;
        // The console stream gathers the text of each conversion until a test clears it. The
        // search for "(done)" therefore starts at the length it has now; from the beginning it
        // would find the end line of an earlier file, and a file given up after a converted one
        // would fail the check.
        const size_t shown = out.str().size();
        outcome = convert(in, sink);
        // The sink made here has unlimited room, so a fatal outcome would mean a write failure
        // from nowhere. Tests that want one make their own sink and call convert() directly.
        EXPECT_NE(outcome, Outcome::fatal);
        // With ConsoleLines::none no end line is printed for a converted file either, so its
        // absence proves nothing and the check is left out. With end_only it still holds: a
        // converted file gets its line, a file given up gets none.
        if (settings.console_lines != ConsoleLines::none) {
            EXPECT_EQ(outcome == Outcome::converted,
                      out.str().find("(done)", shown) != std::string::npos);
        }
        EXPECT_EQ(sink.finished(), outcome == Outcome::converted)
            << "only a converted file's output is written out";
        return sink.bytes();
    }

    // The length that a split hint named breaks the line, and the one below
    // it does not.
    void expect_least_length(const std::string& input, unsigned least)
    {
        // Both conversions append to out and err, change outcome and leave line_length at the
        // least value, so callers compare the messages of their own conversion first. Example:
        // "0123456789abc" has 13 bytes and needs 15 with CR LF, so 14 must give the file up and 15
        // must convert it. The value must be at least 1, or the subtraction wraps round.
        converted(input, static_cast<uint16_t>(least - 1));
        EXPECT_EQ(outcome, Outcome::not_converted) << least - 1;
        converted(input, static_cast<uint16_t>(least));
        EXPECT_EQ(outcome, Outcome::converted) << least;
    }

    // GoogleTest builds a new fixture for each TEST_F, so a changed setting cannot reach another
    // test. Within one test it lasts from case to case, which is why the loops set it anew for
    // each case or put it back afterwards.
    Settings settings;
    PassSwitches switches;
    Outcome outcome = Outcome::converted;  // of the last conversion
    // It must stay declared before out and err. Members are initialised in the order of their
    // declaration, and the two references below are bound by calls on this object, which has to
    // exist by then.
    RecordingReporter reporter;
    std::ostringstream& out = reporter.out();
    std::ostringstream& err = reporter.err();
};

// One row of a conversion table. line_length is the limit of an output line with its CR LF counted
// in, and output is written with CR LF whatever line ends the input has. Tables that hold this
// type are run through converted(), so a row must not expect a write failure.
struct FileCase {
    const char* name;
    uint16_t line_length;
    std::string input;
    std::string output;
};

// Outside strings a Control-D leaves (or becomes a blank where the bytes
// around it would join) and a tab becomes a blank; inside a string each is written as its
// escape, so that the string keeps its bytes. Converting the output again
// gives the same bytes.
TEST_F(Conversion, ControlDCharactersAndTabs)
{
    // Many literals are split, as in "\x04" "b": a \x escape takes as many hexadecimal digits as
    // follow, so "\x04b" would be one character and not two. Before a letter such as 'x' or 'y' no
    // split is needed. At length 10, "(abcde" with "\t", a continuation backslash and CR LF would
    // be 11 bytes, so the escape moves whole to the next line, which "\tfghij\" and CR LF then
    // fill exactly.
    const std::vector<FileCase> cases = {
        {"Control-D characters go, or part two bytes of a name as a blank", 80,
         "a\x04\x04" "b\x04\n", "a b\r\n"},
        {"outside strings a tab is a blank", 80, "a\tb\x04 (c) x\n", "a b (c) x\r\n"},
        {"no rule but Control-D applies inside a header line", 80, "%!PS\t(\x04\n",
         "%!PS\t(\r\n"},
        {"Control-D characters in a header line go, all of them", 80,
         "%!PS\x04\x04-Adobe\x04\n", "%!PS-Adobe\r\n"},
        {"a '(' at the start after removed Control-D opens a string", 80, "\x04(a%b) x\n",
         "(a%b) x\r\n"},
        {"inside a string a Control-D and a tab are escapes", 80, "(a\x04\tb) x\n",
         "(a\\004\\tb) x\r\n"},
        {"a tab in a string on a line that is otherwise plain", 80, "a (b\tc) d\tx\ny\n",
         "a (b\\tc) d x\r\ny\r\n"},
        {"a Control-D behind a '~' parts it from the name behind", 80, "a~\x04" "b ~\x04\x04\n",
         "a~ b ~\r\n"},
        {"and Control-D characters on such a line, in a string and outside", 80,
         "a (b\x04" "c) d\x04x \x04y\nz\n", "a (b\\004c) d x y\r\nz\r\n"},
        {"behind a backslash the backslash begins the escape", 80, "(a\\\tb\\\x04) x\n",
         "(a\\tb\\004) x\r\n"},
        {"behind an escaped backslash the escape is whole", 80, "(a\\\\\tb) x\n",
         "(a\\\\\\tb) x\r\n"},
        {"in nested strings", 80, "((a\tb)\x04) x\n", "((a\\tb)\\004) x\r\n"},
        {"in a string that spans lines", 80, "(a\n\tb\r\x04\nc) x\n",
         "(a\r\n\\tb\r\n\\004\r\nc) x\r\n"},
        {"an escape before octal digits stays three digits", 80, "(\x04" "12) x\n",
         "(\\00412) x\r\n"},
        {"Control-D characters and tabs are handled in ASCII85 data", 80,
         "<~a\x04\tb%~> x\n", "<~a b%~> x\r\n"},
        {"and in hexadecimal strings", 80, "<a\x04\tb> x\n", "<a b> x\r\n"},
        {"a tab escaped at a break place", 8, "(a\tb c\td)\n", "(a\\tb\\\r\n c\\td)\r\n"},
        {"an escape is not parted by a forced cut", 10, "(abcde\tfghijk)\n",
         "(abcde\\\r\n\\tfghij\\\r\nk)\r\n"},
        {"an octal escape is not parted by a forced cut", 10, "(abcde\x04" "fghijk)\n",
         "(abcde\\\r\n\\004fgh\\\r\nijk)\r\n"},
        {"escapes behind backslashes at the least line length", 7, "(ab\\\tc\\\x04" "d)\n",
         "(ab\\\r\n\\tc\\\r\n\\004\\\r\nd)\r\n"},
        {"a line that fits with its escape stays whole", 9, "(ab\tc) x\n",
         "(ab\\tc)\r\n x\r\n"},
        {"a piece at the limit ends before the escape", 10, "(abcdefgh\t\tij)\n",
         "(abcdef\\\r\ngh\\t\\ti\\\r\nj)\r\n"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The search for "nesting" below reads the whole stream, so it must hold the messages of
        // this case alone.
        err.str("");
        EXPECT_EQ(converted(c.input, c.line_length), c.output);
        EXPECT_EQ(outcome, Outcome::converted);
        EXPECT_EQ(err.str().find("nesting"), std::string::npos);
        // The second conversion meets escapes in place of the raw bytes: "\004" and "\t" are now
        // plain characters of the string and must pass unchanged. It also shows that lines broken
        // at this length are not broken again at the same length.
        EXPECT_EQ(converted(c.output, c.line_length), c.output)
            << "a converted file converts to itself";
    }
    // Only the Control-D rule is switched off. The tab in the same string is still written as
    // "\t", while the Control-D beside it stays a raw byte, and so does the one outside the
    // string.
    settings.strip_ctrl_d = 0;
    EXPECT_EQ(converted("(a\x04\tb) \x04\n", 80), "(a\x04\\tb) \x04\r\n")
        << "with option D a Control-D stays, also in a string";
}

// An interpreter reads a Control-D outside strings as white space: where
// removing it would join the bytes on either side into one token it
// becomes a blank; elsewhere it goes. In data it goes as well.
TEST_F(Conversion, ControlDBetweenTokens)
{
    // The two neighbours decide. In "12\x04" "34" both are digits and would read as 1234, so a
    // blank parts them; in "a\x04(b)" the '(' ends the name by itself, so nothing is needed.
    // Between '>' and '>' a blank is needed although both are delimiters, since ">>" is a token of
    // its own.
    const std::vector<FileCase> cases = {
        {"between two name characters", 80, "/ab 1 def a\x04" "b\n", "/ab 1 def a b\r\n"},
        {"between digits", 80, "12\x04" "34 add\n", "12 34 add\r\n"},
        {"behind a '/', which begins a name of its own", 80, "/\x04x /\x04/y\n",
         "/ x / /y\r\n"},
        {"between the two '>' of \">>\"", 80, "<< /a 1 >\x04>\n", "<< /a 1 > >\r\n"},
        {"a run of them is one blank", 80, "a\x04\x04\x04" "b\n", "a b\r\n"},
        {"behind a '~', which a rule looks past", 80, "a\x04~\x04\x04" "b ~\x04" "c\n",
         "a ~ b ~ c\r\n"},
        {"next to delimiters they go", 80, "a\x04(b)\x04" "c [\x04" "d\x04] {\x04" "e\x04}\x04/f\n",
         "a(b)c [d] {e}/f\r\n"},
        {"next to white space they go", 80, "a\x04 b \x04" "c\t\x04" "d\n", "a b c d\r\n"},
        {"a run next to white space goes whole", 80, "a \x04\x04\x04" "b\n", "a b\r\n"},
        {"at the start of a job, before its header", 80, "\x04%!PS\nx\n", "%!PS\r\nx\r\n"},
        {"at the start of the file before a name", 80, "\x04" "a\n", "a\r\n"},
        {"at the end of the file", 80, "showpage\x04", "showpage"},
        {"at the end of the file behind a line end", 80, "showpage\n\x04\x04", "showpage\r\n"},
        {"before and after a line end", 80, "a\x04\nb\r\n\x04" "c\n", "a\r\nb\r\nc\r\n"},
        {"before a comment", 80, "a\x04%c\nb\n", "a\r\nb\r\n"},
        {"inside a comment", 80, "a %b\x04" "c\nd\n", "a \r\nd\r\n"},
        {"in a header comment", 80, "%!PS\x04" "A\n", "%!PS" "A\r\n"},
        {"inside a string it is an escape", 80, "(a\x04" "b) x\n", "(a\\004b) x\r\n"},
        {"in hexadecimal strings they go", 80, "<4\x04" "1\x04" "42> x\n", "<4142> x\r\n"},
        {"in ASCII85 strings they go", 80, "<~a\x04" "b~> x\n", "<~ab~> x\r\n"},
        {"in hexadecimal data of the file they go", 80,
         "/s 3 string def 1 3 8 [1 0 0 1 0 0] { currentfile s readhexstring pop } image\n"
         "4\x04" "1\x04" "42\x04" "43\nQ\n",
         "/s 3 string def 1 3 8 [1 0 0 1 0 0] { currentfile s readhexstring pop } image\r\n"
         "414243\r\nQ\r\n"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(converted(c.input, c.line_length), c.output);
        EXPECT_EQ(outcome, Outcome::converted);
    }
}

// A blank takes the place of the Control-D, so that no line grows: the
// output is that of the file with a blank there, at every line length.
TEST_F(Conversion, ABlankForAControlDLengthensNoLine)
{
    // The text with blanks has 14 bytes, 16 with its CR LF, so it must be broken at each length
    // tried here. The expected side is made by the converter too: the test fixes no break places,
    // only that the blank which replaces a Control-D counts like one that was there from the
    // start.
    for (uint16_t length = 7; length <= 14; ++length) {
        SCOPED_TRACE(length);
        EXPECT_EQ(converted("abc\x04" "def ghi\x04" "jk\n", length),
                  converted("abc def ghi jk\n", length));
    }
}

// However the Control-D characters fall on the pieces and fills, a line
// length changes only where the lines are broken: the bytes without the
// line ends stay those of the widest conversion.
TEST_F(Conversion, ControlDBetweenTokensAtEveryPieceBoundary)
{
    // The input mixes the outcomes: a single Control-D and a run between name characters, one
    // behind a '/', one beside a blank, one before a line end and a run at the end of the last
    // line. Shrinking the length moves the piece borders through them one byte at a time.
    const std::string input = "abc\x04" "def gh\x04\x04\x04" "ij /\x04k 1\x04\x04" "2 x\x04 y "
                              "p\x04(q) r\x04\ns\x04" "t uv\x04" "w\x04\x04\n";
    // It takes out the line ends of the input along with those of the breaks, which is fair as
    // both sides go through it. It does not take out a continuation backslash, so it suits this
    // input only because its one string, "(q)", is not cut.
    auto joined = [](std::string s) {
        std::erase(s, '\r');
        std::erase(s, '\n');
        return s;
    };
    // The wide length gives the reference. The first line is 32 bytes, 34 with CR LF, so the loop
    // below covers lengths at which it must be broken and, from 34 on, lengths at which it fits.
    const std::string whole = converted(input, 200);
    EXPECT_EQ(whole, "abc def gh ij / k 1 2 x y p(q) r\r\ns t uv w\r\n");
    for (uint16_t length = 8; length <= 40; ++length) {
        SCOPED_TRACE(length);
        // This local string hides the fixture's stream of the same name inside the loop.
        const std::string out = converted(input, length);
        EXPECT_EQ(outcome, Outcome::converted);
        EXPECT_EQ(joined(out), joined(whole));
    }
}

// With option D every Control-D stays as it is.
TEST_F(Conversion, ControlDCharactersStayWithOptionD)
{
    settings.strip_ctrl_d = 0;
    // The input has no line end and fits the length, so output and input are the same bytes, with
    // Control-D at the start, between names, behind a '/', in both kinds of string and at the end.
    EXPECT_EQ(converted("\x04" "a\x04" "b /\x04x (c\x04) <4\x04" "1>\x04", 80),
              "\x04" "a\x04" "b /\x04x (c\x04) <4\x04" "1>\x04");
}

TEST_F(Conversion, WholeFiles)
{
    // The limit counts the line end. At length 10 "abcd efg" is 8 bytes and 2 for CR LF, so it
    // stays, while "abcd efgh" makes 11 and is broken before its blank, which begins the next
    // line. A last line without a line end has all 10 bytes for itself: "abcd efghi" stays, one
    // byte more is broken.
    const std::vector<FileCase> cases = {
        {"an empty file gives an empty output", 80, "", ""},
        {"LF line ends, comments and a header, converted whole", 80,
         "%!PS-Adobe-3.0\n%%Title: x\n/x 1 def % set x\n(a%b) show\t\x04\n",
         "%!PS-Adobe-3.0\r\n\r\n/x 1 def \r\n(a%b) show \r\n"},
        {"a file shorter than the line length is converted", 80, "a\x04" "b\t%c\rd\n",
         "a b \r\nd\r\n"},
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
        {"a comment continuation ending at LF CR: it goes out as CR LF", 10,
         "%" + repeat("c", 15) + "\n\rx", "\r\nx"},
        {"found by fuzzing: a line that is only a comment behind a line ending in LF CR", 30,
         "line\rli% \n\r% \n\rline!o\n(", "line\r\nli\r\n\r\nline!o\r\n("},
        {"the same with the comment over two passes", 10,
         "li\n\r%" + repeat("c", 20) + "\n\rx\n", "li\n\r\r\nx\r\n"},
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
         "(abc def\\\r\n ghi) show\r\n"},
        {"an escaped backslash before ')' ends the string", 14, "(a\\\\) bcd efgh ijk\n",
         "(a\\\\) bcd\r\n efgh ijk\r\n"},
        {"//name is kept together", 14, "/a //name12345\n", "/a \r\n//name12345\r\n"},
        {"a removed Control-D does not part an escape from what it escapes", 10,
         "a\x04 (bcdef\\\\) % c\n", "a\r\n (bcdef\\\r\n\\\\) \r\n"},
        {"a Buffer that removed Control-D characters is topped up before it is measured", 10,
         "ab\x04\x04\x04\x04 cd\x04\x04\x04\x04 ef gh ij\n", "ab cd ef\r\n gh ij\r\n"},
        {"pieces thinned out by Control-D characters do not make one long line", 10,
         repeat("x \x04\x04\x04\x04\x04\x04\x04\x04", 10),
         "x x x x\r\n x x x x\r\n x x "},
        {"found by fuzzing: Control-D characters in a string, a '%' behind them", 30,
         "a\tb\t\tc\x04 d\x04\x04\n\x04(str\x04ing:\tSP" + repeat("\xd3", 14) + "!%\x04 head\n",
         "a b  c d\r\n(str\\004ing:\\tSP" + repeat("\xd3", 11) + "\\\r\n" + repeat("\xd3", 3) +
             "!%\\004 head\r\n"},
        {"ASCII85 data keeps its '%', '(', ')' and '\\'", 80,
         "/p <~ab%c(d)e\\f~> def\n(x) show\n", "/p <~ab%c(d)e\\f~> def\r\n(x) show\r\n"},
        {"ASCII85 data broken at its blanks with plain line ends", 12, "<~ab(c de)fg~> x\n",
         "<~ab(c\r\n de)fg~> x\r\n"},
        {"ASCII85 data without blanks is cut anywhere with plain line ends", 8,
         "<~abcdefghij~>\n", "<~abcd\r\nefghi\r\nj~>\r\n"},
        {"a forced cut inside a string", 10, "(abcdefghijklmnop)\n",
         "(abcdef\\\r\nghijklm\\\r\nnop)\r\n"},
        {"a forced cut stays inside its string", 10, "(abc\nijklmnop)\n",
         "(abc\r\nijklmno\\\r\np)\r\n"},
        {"a forced cut keeps an octal escape whole, at the shortest line length", 7,
         "(ab\\0101)\n", "(ab\\\r\n\\010\\\r\n1)\r\n"},
        {"a broken header line loses its rest as a comment", 20,
         "%!PS-Adobe-3.0 ExitServer\n/a 1 def\n", "%!PS-Adobe-3.0\r\n\r\n/a 1 def\r\n"},
        {"a header line ending in the piece: its rest goes too", 20,
         "%!PS-Adobe-3.0 Font\nx\n", "%!PS-Adobe-3.0\r\n\r\nx\r\n"},
        {"a header line of line_length bytes stays whole", 20, "%!PS-Adobe-3.0 EPS\nx\n",
         "%!PS-Adobe-3.0 EPS\r\nx\r\n"},
        {"a header line without a blank is cut to fit", 10, "%!PS-Adobe-3.0\n/a 1 def\n",
         "%!PS-Ado\r\n\r\n/a 1 def\r\n"},
        {"a line of line_length bytes, CR LF included, stays", 10, "abcd efg\nij kl\n",
         "abcd efg\r\nij kl\r\n"},
        {"one byte more is broken", 10, "abcd efgh\n", "abcd\r\n efgh\r\n"},
        {"a line of line_length bytes with LF CR stays", 10, "abcd efg\n\rij\n",
         "abcd efg\n\rij\r\n"},
        {"a last line without a line end may take all line_length bytes", 10,
         "ab\nabcd efghi", "ab\r\nabcd efghi"},
        {"a last line one byte longer is broken", 10, "ab\nabcd efghij",
         "ab\r\nabcd\r\n efghij"},
        {"a last fill with a line too long is broken like any other", 10,
         "abcdefgh\nab cd ef gh ij\n", "abcdefgh\r\nab cd ef\r\n gh ij\r\n"},
        {"the text before a comment that runs on keeps the limit with its line end", 10,
         "abc defgh%" + repeat("c", 30) + "\nx\n", "abc\r\n defgh\r\nx\r\n"},
        {"the text before a comment that just fits stays whole", 10,
         "abc defg%" + repeat("c", 30) + "\nx\n", "abc defg\r\nx\r\n"},
        {"a Control-D inside CR LF in a string stays, as an escape", 80, "(a\r\x04\nb) =\n",
         "(a\r\n\\004\r\nb) =\r\n"},
        {"outside strings it leaves one line end", 80, "a\r\x04\nb =\n", "a\r\nb =\r\n"},
        {"found by fuzzing: a Control-D inside \"~>\" still ends the ASCII85 data", 12,
         "<~ab~\x04> (cdefghijk)\n", "<~ab~>\r\n (cdefghi\\\r\njk)\r\n"},
    };
    // A broken header shows two steps at work: "%!PS-Adobe-3.0 Font" needs 21 bytes at length 20,
    // so the piece ends behind "3.0"; the rest of the line is then removed like a comment and its
    // line end remains, which gives the empty line in the output. "%!PS-Adobe-3.0 EPS" needs
    // exactly 20 and stays whole.
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(converted(c.input, c.line_length), c.output);
        EXPECT_EQ(outcome, Outcome::converted);
        EXPECT_EQ(converted(c.output, c.line_length), c.output)
            << "a converted file converts to itself";
    }
}

// The fill takes its bytes from the input's runs, however long they are:
// a NUL, a Control-D or a line end at the border of two runs changes
// nothing.
TEST_F(Conversion, RunsOfAnyLengthGiveTheSameOutput)
{
    // No expected output stands in the table: each input is first converted from a source with no
    // run length given, and that result is what the short runs must match. An input that holds a
    // NUL needs its size spelled out, because a std::string made from a plain literal would end
    // there.
    struct Case { const char* name; uint16_t length; std::string input; };
    const std::vector<Case> cases = {
        {"plain lines", 10, "aaaa\r\nbbbb cccc dddd\neeee\r\n"},
        {"Control-D characters", 10, "ab\x04\x04\x04 cd\x04 ef gh\x04\x04 ij\n"},
        {"a comment over several passes", 10, "x %" + repeat("c", 30) + "\ny\n"},
        {"a NUL late in the input", 10, std::string("aaaa\nbbbb\n\x04\0cccc\n", 17)},
        {"a CR at the end of a fill", 6, "a b c\r\nd e f\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.line_length = c.length;
        MemorySource whole(c.input);
        MemorySink expected;
        convert(whole, expected);
        // Copied before the streams are cleared for the runs below. It is right only if both were
        // empty when the case began, which the clearing at the end of the loop body sees to.
        const std::string expected_console = out.str() + err.str();
        // With runs of one byte each pair of neighbours is parted, CR from LF and Control-D from
        // Control-D; the longer runs move the borders to other places. Messages are compared as
        // well as bytes, since the case with a NUL ends in a give-up whose line number must not
        // depend on the runs.
        for (uint16_t run : {1, 2, 3, 7}) {
            SCOPED_TRACE(run);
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
    // The list holds the numbers shown while the file is converted and the last argument the count
    // on the end line. A file of two short lines shows 0 at its start and 2 at its end.
    EXPECT_EQ(out.str(), console("a.ps", "a.out", {0}, 2));
    EXPECT_EQ(err.str(), "");
}

TEST_F(Conversion, TheEndLineCountsTheLastPassesToo)
{
    converted("aaaa\r\nbbbb\r\ncccc\r\n", 10);
    // The 18 input bytes do not fit one line length of 10, so the file takes more than one fill.
    // No progress number beyond 0 is due, yet the end line must still say 3.
    EXPECT_EQ(out.str(), console("a.ps", "a.out", {0}, 3));
}

TEST_F(Conversion, AnEmptyFileShowsLineZero)
{
    EXPECT_EQ(converted(""), "");
    EXPECT_EQ(out.str(), console("a.ps", "a.out", {0}, 0));
}

TEST_F(Conversion, ProgressEveryHundredPieces)
{
    EXPECT_EQ(converted(repeat("x\n", 250)), repeat("x\r\n", 250));
    // A number is shown at the start and again at each full hundred; the last 50 lines bring no
    // redraw and appear only in the count of the end line.
    EXPECT_EQ(out.str(), console("a.ps", "a.out", {0, 100, 200}, 250));
}

TEST_F(Conversion, ANumberIsShownAgainWhileAPassWritesNothing)
{
    // The 101st line is a comment that runs over three passes: the passes
    // that only remove it show line 100 each.
    EXPECT_EQ(converted(repeat("\n", 99) + "%" + repeat("c", 25) + "\nx\n", 10),
              repeat("\r\n", 100) + "x\r\n");
    EXPECT_EQ(out.str(), console("a.ps", "a.out", {0, 100, 100}, 102));
}

TEST_F(Conversion, NestingReport)
{
    struct Case { std::string input; std::string report; };
    // The C++ literals double the backslashes. "(b\\)" is (b\) in the file: the parenthesis is
    // escaped, the string stays open and the level ends at 1. "(b\\\\)" is (b\\): the backslash
    // itself is escaped, the parenthesis closes and nothing is reported. Closing parentheses
    // without a string count below zero, so "a) b)" gives -2.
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
        // A level other than zero does not give a file up: the end line with "(done)" appears in
        // each case.
        EXPECT_EQ(out.str(), console("a.ps", "a.out", {0}, 1)) << "the report follows the end line";
    }
}

// Each conversion has a state of its own: what one file leaves open does
// not reach the next.
TEST_F(Conversion, EveryFileStartsFromNothing)
{
    struct Case { const char* name; std::string first; std::string second; std::string output; };
    // The first input leaves a state open in which '%' would be treated differently, and the
    // second holds a comment that must go. If the level of "(a" stayed at 1, "%c" in the next file
    // would be string text and remain in the output.
    const std::vector<Case> cases = {
        {"an open string", "(a\n", "(a) b %c\n", "(a) b \r\n"},
        {"more closing parentheses", "a) b)\n", "%c\nx\n", "\r\nx\r\n"},
        {"an unclosed ASCII85 string", "<~ab%c\n", "%c\nx\n", "\r\nx\r\n"},
        {"a comment still running", "a\n%" + repeat("c", 100), "b %c\n", "b \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        converted(c.first);
        // The first file may have reported its own nesting. Only what the second one says counts,
        // and that must be nothing.
        err.str("");
        EXPECT_EQ(converted(c.second), c.output);
        EXPECT_EQ(err.str(), "");
    }
}

TEST_F(Conversion, AnUnclosedAscii85StringEndsWithItsFile)
{
    // Inside "<~" a '%' is a data character, so "%c" stays and the line gets only its new line
    // end. No "~>" is needed before the end of the file for the conversion to complete.
    EXPECT_EQ(converted("<~ab%c\n"), "<~ab%c\r\n");
}

TEST_F(Conversion, NestingReportAfterTheEndLineOnTheConsole)
{
    // Both streams of this reporter are one, which makes the order of console lines and messages
    // visible; the fixture's reporter keeps them apart. That is why convert_file is called
    // directly here.
    std::ostringstream both;
    RecordingReporter one_stream(both, both);
    MemorySource in("(a\n");
    MemorySink sink;
    convert_file(in, sink, ConversionNames{"a.ps", "a.out"}, settings, one_stream);
    EXPECT_EQ(both.str(), console("a.ps", "a.out", {0}, 1) + nesting + "1\n");
}

// The give-up line that follows every other message of a file given up.
std::string cannot_convert(const std::string& why, unsigned line)
{
    // It begins with a line feed, so it stands apart from the message before it. The file name is
    // fixed to a.ps; why is set in as it is, and the line is that of the input, not of the output.
    return "\nCannot convert a.ps: " + why + " (line " + std::to_string(line) + ")!\n";
}
const std::string no_break = "it holds a line that cannot be broken";

TEST_F(Conversion, APieceThatCannotBeBrokenGivesTheFileUp)
{
    // written is what reached the sink before the give-up, line is the part of the offending line
    // that the message shows, number is its line in the input and least is the length that the
    // hint must name.
    struct Case { const char* name; uint16_t length; std::string input; std::string written;
                  std::string line; unsigned number; unsigned least; };
    // least is the longest part that no break shortens, plus 2 for CR LF. " 0123456789abc" keeps
    // its blank behind the break and needs 14 + 2 = 16. "/abcdefghijklmnop/q" can be parted before
    // its second slash, so only the first 17 bytes count and 19 is enough, not the 21 of the whole
    // line.
    const std::vector<Case> cases = {
        {"after a line written", 10, "ok\n0123456789abc\nmore\n", "ok\r\n", "0123456789", 2, 15},
        {"CR LF lines", 10, "ok\r\nyes\r\n0123456789abc\r\n", "ok\r\nyes\r\n", "0123456789", 3,
         15},
        {"lone CR lines", 10, "ok\ryes\r0123456789abc\r", "ok\r\nyes\r\n", "0123456789", 3, 15},
        {"the second piece of a broken line", 10, "a\nbc 0123456789abc\n", "a\r\nbc\r\n",
         " 012345678", 2, 16},
        {"the first line", 10, "0123456789abc\n", "", "0123456789", 1, 15},
        {"a long name, broken before its slash", 10, "/abcdefghijklmnop/q\n", "",
         "/abcdefghi", 1, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        out.str("");
        err.str("");
        EXPECT_EQ(converted(c.input, c.length), c.written);
        EXPECT_EQ(outcome, Outcome::not_converted);
        EXPECT_EQ(out.str(), progress_only("a.ps", "a.out", {0}) + given_up_at(c.number));
        EXPECT_EQ(err.str(), split_failure + c.line + "\n" + hint(c.least) +
                                 cannot_convert(no_break, c.number));
        // It comes last because it runs two more conversions, which add to the streams compared
        // above.
        expect_least_length(c.input, c.least);
    }
}

TEST_F(Conversion, LineLengthZeroGivesEveryFileUp)
{
    // "abc" with its CR LF would fit in 5 bytes, but the hint names no length below
    // min_line_length. The offending line is shown empty, since a length of 0 lets no byte into
    // it.
    EXPECT_EQ(converted("abc\n", 0), "");
    EXPECT_EQ(outcome, Outcome::not_converted);
    EXPECT_EQ(out.str(), progress_only("a.ps", "a.out", {0}) + given_up_at(1));
    EXPECT_EQ(err.str(), split_failure + "\n" + hint(min_line_length) + cannot_convert(no_break, 1))
        << "no length below the least a run accepts is named";
}

// No line end fits in one byte: only a file of one byte without one
// completes.
TEST_F(Conversion, LineLengthOneCompletesOnlyWithoutLineEnds)
{
    struct Case { std::string input; std::string output; bool gives_up; };
    // A line feed alone is given up because it would go out as CR LF, two bytes. Two Control-D
    // characters leave nothing to write, so that file completes like an empty one.
    const std::vector<Case> cases = {{"", "", false},      {"\x04\x04", "", false},
                                     {"(", "(", false},    {"a", "a", false},
                                     {"ab", "", true},     {"\n", "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        out.str("");
        err.str("");
        EXPECT_EQ(converted(c.input, 1), c.output);
        // The whole error text is not compared, because "(" is converted here and still draws the
        // report of an open parenthesis. Only the split failure tells whether the file was given
        // up.
        EXPECT_EQ(err.str().find("Unable to split line!!") != std::string::npos, c.gives_up);
        EXPECT_EQ(outcome, c.gives_up ? Outcome::not_converted : Outcome::converted);
    }
}

// At the shortest line length the program takes every string can be cut,
// whatever escapes it holds: no line is longer, and taking the
// continuations out gives the string back.
TEST_F(Conversion, AtTheShortestLineLengthEveryStringIsCut)
{
    // The strings hold what a cut must not part: octal escapes of one, two and three digits,
    // "\123" with a plain digit 4 behind it, escaped parentheses and backslashes, nested strings,
    // and continuations that the input already has.
    const std::vector<std::string> strings = {
        "(\\101\\102\\103\\104\\105)", "(\\n\\t\\\\\\(\\)\\r\\b\\f)", "(\\1\\12\\123\\1234)",
        "(abc def ghi jkl)", "((nested) \\\\(deep)er)", "(\\\n\\\r\n\\0)"};
    for (const std::string& string : strings) {
        SCOPED_TRACE(string);
        const std::string output = converted(string + "\n", min_line_length);
        EXPECT_NE(out.str().find("(done)"), std::string::npos);
        std::string joined;
        // Each round takes one output line with its CR LF, measures it and joins it on. Bytes
        // behind the last CR LF would be missing from joined, so the comparison below would notice
        // a last line that lost its line end.
        for (size_t from = 0, at;; from = at + 2) {
            at = output.find("\r\n", from);
            if (at == std::string::npos) break;
            ASSERT_LE(at + 2 - from, min_line_length) << output;
            joined += output.substr(from, at + 2 - from);
        }
        // A backslash before a line end, in the input as in the output, is
        // a continuation that PostScript reads as nothing.
        const auto without_continuations = [](std::string t) {
            // Each bare LF becomes CR LF first, so that continuations look alike whichever line
            // end they were written with. The insertion moves the LF to at + 1, and the search
            // goes on behind it at at + 2; from at it would find the same LF again.
            for (size_t at = 0; (at = t.find('\n', at)) != std::string::npos; at += 2)
                if (at == 0 || t[at - 1] != '\r') t.insert(at, "\r");
            for (size_t at; (at = t.find("\\\r\n")) != std::string::npos;) t.erase(at, 3);
            return t;
        };
        // Both sides are stripped, since the last string has continuations of its own and the
        // converter's cuts cannot be told apart from them.
        EXPECT_EQ(without_continuations(joined), without_continuations(string + "\n"));
        EXPECT_EQ(converted(output, min_line_length), output);
        out.str("");
    }
}

// A byte from 128 to 159 in code begins a binary token for an interpreter:
// the file is given up there, on the fast lines and in the passes alike;
// in a string, a comment or a header it is a byte like any other.
TEST_F(Conversion, BinaryTokensGiveTheFileUp)
{
    struct Case {
        const char* name;
        std::string input;
        std::string output;  // empty when the file is given up
        // 0 marks a case that must convert without any message. Another value is the input line
        // that the give-up must name.
        uint32_t line;
    };
    const std::vector<Case> cases = {
        {"in code", "1 2 \x85 add\n", "", 1},
        {"in code on a later line", "1 2 add\n3 \x80\n", "", 2},
        {"the last of the range", "x\x9F\n", "", 1},
        {"behind a closing parenthesis", "(a) \x90 show\n", "", 1},
        {"in a string", "(a\x85\x9F b) show\n", "(a\x85\x9F b) show\r\n", 0},
        {"in a comment", "x %\x85\ny\n", "x \r\ny\r\n", 0},
        {"in a header", "%!PS \x85\ny\n", "%!PS \x85\r\ny\r\n", 0},
        {"above the range", "/n\xA0\xFF 1 def\n", "/n\xA0\xFF 1 def\r\n", 0},
    };
    for (const Case& c : cases) {
        for (const bool fast : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (fast ? ", fast lines" : ", passes alone"));
            out.str("");
            err.str("");
            switches.fast_lines = fast;
            // The input is given twice, so its first copy has more lines behind it. A case that
            // converts must do so in both copies; one that is given up stops in the first, so the
            // expected line numbers are those of a single copy.
            const std::string output = converted(c.input + c.input, 80);
            if (c.line == 0) {
                EXPECT_EQ(output, c.output + c.output);
                EXPECT_EQ(err.str(), "");
            } else {
                EXPECT_EQ(err.str(), "\nCannot convert a.ps: it holds a byte from 128 to 159 "
                                     "outside strings and comments (a binary token, or binary "
                                     "data) (line " +
                                         std::to_string(c.line) + ")!\n");
            }
        }
    }
    switches.fast_lines = true;
}

// The fast lines are a shortcut past the passes, never a rule of their own:
// with them and without them a file converts to the same bytes, messages
// and outcome. Each case holds lines that take the fast road next to lines
// whose rules only the passes know.
TEST_F(Conversion, FastLinesConvertAsThePassesDo)
{
    // A procedure without a name: the cases put the literal name on a line before it, with or
    // without other tokens between. What the name stands for is therefore settled only on a later
    // line, and the data behind the later "rd" depends on that.
    const std::string reader = "{ currentfile 4 string readhexstring pop } def\n";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a literal name alone, a line of code, then a procedure", "/rd\nfoo\n" + reader +
                                                                      "rd\n4141414141414141414141414141414141414141414141414141414141414141414141414141414141414141414141414141\n(x) show\n"},
        {"a literal name alone, then its procedure", "/rd\n" + reader + "rd\n4141414141414141414141414141414141414141414141414141414141414141414141414141414141414141414141414141\n% c\n"},
        {"hexadecimal strings in code", "F1<ad6e>0 Q(a)S <41 42>show\n<4>x <ab%c\n<a\tb>\n"},
        {"a hexadecimal string that runs on", "<4142\n4344> show\n<\n>\n<41> <\n"},
        {"literal names that begin lines", "/F0 10/Times-Roman@0 SF(BASH)72 48 Q\n/a\n/b 1 def\n"},
        {"ASCII85 data that the file reads, line by line",
         "/d currentfile /ASCII85Decode filter def\n9jqo^BlbD-BleB1DJ+*+F(f,q%z\n z!!! "
         "F(f,q\n9jq\to^Bl\n9jqo\x04^Bl\n" + std::string(60, 'z') + "\n9jq~>\n% c\n(x) show\n"},
        {"ASCII85 data with CR LF and lone CR", "currentfile /ASCII85Decode filter\r\n9jqo^\r\n"
                                                  "BlbD\r9jqo^\n\rBl\r\n~>\r\nx\r\n"},
        {"ASCII85 data that ends in the middle of a line", "/d currentfile /ASCII85Decode filter "
                                                           "def\nabc\nab~> (x) show\nabc\n"},
        {"a comment whose CR ends a fill, its LF the next, then a line given up",
         "a %" + std::string(36, 'c') + "\r\nb\r\n/" + std::string(50, 'x') + "\r\nc\r\n"},
        {"a literal name and blanks, then a procedure", "/rd  \n" + reader + "rd\n4141414141414141414141414141414141414141414141414141414141414141414141414141414141414141414141414141\n"},
    };
    for (const auto& [name, input] : cases) {
        // The two lengths put the same lines on different roads. Sixty 'z' need 62 bytes and fit
        // at 80 but not at 40; the name of 51 bytes needs 53, so at 40 that file is given up, and
        // both ways must give it up with the same output and the same messages.
        for (const uint16_t length : {uint16_t{80}, uint16_t{40}}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(length));
            std::string output[2], said[2];
            for (const bool fast : {true, false}) {
                out.str("");
                err.str("");
                switches.fast_lines = fast;
                // The flag is the index: place 0 holds the result of the passes alone, place 1
                // that with the fast lines.
                output[fast] = converted(input, length);
                said[fast] = out.str() + "|" + err.str();
            }
            EXPECT_EQ(output[true], output[false]);
            EXPECT_EQ(said[true], said[false]);
        }
    }
    switches.fast_lines = true;
}

// paren_level holds 16 bits: a file that would take it past them is given
// up where it would, never converted with a level that has wrapped round.
TEST_F(Conversion, NestingThatTheLevelCannotCount)
{
    struct Case {
        const char* name;
        uint16_t length;
        std::string input;
        std::string err;  // what standard error shows
    };
    const std::string deep = "\nCannot convert a.ps: it holds strings nested deeper than "
                             "32767 parentheses (line 1)!\n";
    const std::string deep_3 = "\nCannot convert a.ps: it holds strings nested deeper than "
                               "32767 parentheses (line 3)!\n";
    // A signed 16-bit value reaches one further down than up, so 32768 closing parentheses are
    // still counted and reported as -32768, while the opening ones end at 32767.
    const std::string closing = "\nCannot convert a.ps: it holds more than 32768 ')' that "
                                "close no string (line 1)!\n";
    const std::vector<Case> cases = {
        {"32767 open parentheses and their closing ones", 80,
         repeat("(", 32767) + repeat(")", 32767) + "\n", ""},
        {"one more", 80, repeat("(", 32768) + repeat(")", 32768) + "\n", deep},
        {"one more in a later line", 80, "(a)\n" + repeat("(", 32767) + "\n(\n", deep_3},
        {"one more in a Buffer of the longest line length", 32767,
         "(a) " + repeat("(", 32768) + "\n", deep},
        {"32767 and their closing ones there", 32767,
         "(a) " + repeat("(", 32767) + repeat(")", 32767) + "\n", ""},
        {"32768 closing parentheses", 80, repeat(") ", 32768) + "\n", nesting + "-32768\n"},
        {"one more", 80, repeat(") ", 32769) + "\n", closing},
        {"one more in a Buffer of the longest line length", 32767, repeat(") ", 32769) + "\n",
         closing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        out.str("");
        err.str("");
        const std::string output = converted(c.input, c.length);
        EXPECT_EQ(err.str(), c.err);
        // Whether a case is given up is read from the expected text, not from err being empty: the
        // case of 32768 closing parentheses converts and still has a report.
        const bool given_up = c.err.find("Cannot convert") != std::string::npos;
        EXPECT_EQ(out.str().find("(done)") == std::string::npos, given_up);
        if (!given_up) {
            EXPECT_EQ(converted(output, c.length), output);
        }
        // Lines are measured for files given up too, as their output holds what was written until
        // then. The difference at + 2 - from includes the CR LF, in keeping with what the limit
        // counts.
        for (size_t from = 0, at; (at = output.find("\r\n", from)) != std::string::npos;
             from = at + 2)
            ASSERT_LE(at + 2 - from, c.length) << "no line longer than the limit";
    }
}

TEST_F(Conversion, NulBytes)
{
    struct Case { const char* name; uint16_t length; std::string input; std::string output;
                  unsigned line; };
    const std::vector<Case> cases = {
        {"in the first fill", 80, std::string("ab\ncd\0ef\n", 9), "", 2},
        {"after two passes", 10, std::string("aaaa\nbbbb\ncccc\n\0", 16), "aaaa\r\nbbbb\r\n",
         4},
        {"a NUL behind a last CR goes back and is read", 6, std::string("a b c\r\0", 7),
         "a b\r\n", 2},
        {"a NUL behind a Control-D", 80, std::string("ab\x04\0cd\n", 7), "", 1},
        {"a NUL between two Control-Ds", 80, std::string("ab\x04x\0y\x04z\n", 10), "", 1},
        {"a NUL behind a Control-D in a later fill", 10,
         std::string("aaaa\nbbbb\n\x04\0cccc\n", 17), "aaaa\r\n", 3},
        {"CR LF lines, the NUL at the start of one", 80, std::string("a\r\nb\r\n\0", 7), "", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        out.str("");
        err.str("");
        EXPECT_EQ(converted(c.input, c.length), c.output);
        EXPECT_EQ(outcome, Outcome::not_converted);
        EXPECT_EQ(err.str(), cannot_convert("it holds a NUL byte", c.line));
        EXPECT_EQ(out.str().find("(done)"), std::string::npos);
    }
}

// ASCII85 data that the file reads where Norvo does not see it begin: the
// end marker in code gives the file up.
TEST_F(Conversion, Ascii85DataThatAFileReadsItself)
{
    const std::string foreign = "it holds ASCII85 data that it reads itself, and Norvo cannot "
                                "tell where that data begins";
    struct Case {
        const char* name;
        uint16_t length;
        std::string input;
        std::string output;
        std::string err;
    };
    // The first two inputs differ in what '%' means. In "F,q%f" it starts a comment, so "%f" goes;
    // behind the '(' of "F(f,q%" it is string text and stays. Without the filter line that same
    // '(' hides "~>", and the file converts with a nesting of 1. At length 10 "abcd efg" and CR LF
    // fill a line, so the break falls before " ~>" and the marker is met in the next piece.
    const std::vector<Case> cases = {
        {"the end marker in code gives the file up", 80,
         "currentfile /ASCII85Decode filter\n9jqo^BlbD-BleB1DJ+*+F,q%f\n~>\nshowpage\n",
         "currentfile /ASCII85Decode filter\r\n9jqo^BlbD-BleB1DJ+*+F,q\r\n",
         cannot_convert(foreign, 3)},
        {"a '(' in the data does not hide the marker of a file that makes the filter", 80,
         "currentfile /ASCII85Decode filter\n9jqo^BlbD-BleB1DJ+*+F(f,q%\n~>\n",
         "currentfile /ASCII85Decode filter\r\n9jqo^BlbD-BleB1DJ+*+F(f,q%\r\n",
         cannot_convert(foreign, 3)},
        {"nor does a comment that holds it", 80,
         "currentfile /ASCII85Decode filter\n9jqo^BlbD%-BleB1~>\nx\n",
         "currentfile /ASCII85Decode filter\r\n", cannot_convert(foreign, 2)},
        {"nor one that runs on into the next pass", 40,
         "currentfile /ASCII85Decode filter\n9jqo^Bl%bD-BleB1DJ+*+F,q%f9jqo^BlbD-BleB1DJ+*+F~>\n",
         "currentfile /ASCII85Decode filter\r\n9jqo^Bl", cannot_convert(foreign, 2)},
        {"a '(' hides it where nothing says that such data follows: the nesting shows", 80,
         "9jqo^BlbD-BleB1DJ+*+F(f,q%\n~>\n", "9jqo^BlbD-BleB1DJ+*+F(f,q%\r\n~>\r\n",
         nesting + "1\n"},
        {"a marker that a removed Control-D leaves straddling two fills", 10,
         "ab\x04 cd ef~>\nx\n", "", cannot_convert(foreign, 1)},
        {"a marker that the break of a long piece parts", 10, "abcd efg ~>\nx\n",
         "abcd efg\r\n", cannot_convert(foreign, 1)},
        {"a marker after CR LF lines", 10, "a\r\nb\r\nc ~> d\r\n", "a\r\nb\r\n",
         cannot_convert(foreign, 3)},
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
        // An expected message is not enough to tell: the case whose '(' hides the marker expects
        // the nesting report and is converted all the same.
        const bool given_up = c.err.find(foreign) != std::string::npos;
        EXPECT_EQ(outcome, given_up ? Outcome::not_converted : Outcome::converted);
        EXPECT_EQ(out.str().find("(done)") == std::string::npos, given_up);
        EXPECT_EQ(outcome, given_up ? Outcome::not_converted : Outcome::converted);
    }
}

TEST_F(Conversion, TheFileAfterAnAscii85GiveUpIsConverted)
{
    converted("currentfile /ASCII85Decode filter\n%a\n~>\n");
    EXPECT_EQ(converted("/x 1 def % c\n"), "/x 1 def \r\n");
    // The streams are not cleared between the two files, so this is the console of a run: the
    // first file's row ends in "(given up)", and the line feed that begins the second file's
    // output starts a new one.
    EXPECT_EQ(out.str(),
              progress_only("a.ps", "a.out", {0}) + given_up_at(3) + console("a.ps", "a.out", {0}, 1));
    EXPECT_EQ(err.str(), cannot_convert("it holds ASCII85 data that it reads itself, and Norvo "
                                        "cannot tell where that data begins", 3));
}

TEST_F(Conversion, AFillThatCannotReadSaysSo)
{
    MemorySource in("xyz");
    Buffer buf;
    buf.append("ab");
    buf.to_end();
    // The source fails before its first byte is taken. The buffer must then keep just what it
    // held, "ab", with nothing of "xyz" behind it, and the failure must come back as read_failed
    // and not as a count.
    in.fail();
    EXPECT_EQ(fill_buffer(5, in, buf), read_failed);
    EXPECT_EQ(err.str(), "") << "the conversion reports it";
    EXPECT_EQ(std::string(buf.str()), "ab");
}

// A read that fails gives the file up wherever it fails: in a fill, or in
// the look ahead of the scan behind a CR that ends the buffered data.
TEST_F(Conversion, AReadFailureGivesTheFileUp)
{
    struct Case { const char* name; uint16_t length; std::string input; size_t good_bytes;
                  unsigned line; };
    const std::vector<Case> cases = {
        {"at once", 80, "abc\n", 0, 1},
        {"in a later fill", 10, "aaaa\nbbbb\ncccc\ndddd\n", 12, 3},
        {"in the look ahead behind a CR", 6, "a b c\rd e f\r", 6, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        out.str("");
        err.str("");
        settings.line_length = c.length;
        MemorySource in(c.input);
        in.fail_after(c.good_bytes);
        MemorySink sink;
        EXPECT_EQ(convert(in, sink), Outcome::not_converted);
        EXPECT_FALSE(sink.finished());
        // Two messages are due, the general one and then the give-up with the system's text for
        // the error and the line. Neither may be missing, and nothing may stand between them.
        EXPECT_EQ(err.str(), "\nOh my!  Read error!!\n" +
                                 cannot_convert("Input/output error", c.line));
        EXPECT_EQ(out.str().find("(done)"), std::string::npos);
    }
}

TEST_F(Conversion, AReadFailureWritesWhatCameBeforeButIsNotDone)
{
    settings.line_length = 10;
    // Runs of five bytes are one input line each, so the source below can hand over whole lines
    // and fail between them.
    MemorySource in("aaaa\nbbbb\ncccc\n", 5);
    MemorySink sink;
    ConversionNames names{"a.ps", "a.out"};
    // Two runs of five bytes are read, then the source fails.
    struct FailingAfter final : ByteSource {
        MemorySource& inner;
        int runs_left;
        FailingAfter(MemorySource& s, int runs) : inner(s), runs_left(runs) {}
        int read_byte() override { return inner.read_byte(); }
        void put_back(char c) override { inner.put_back(c); }
        const char* peek_bytes(uint16_t& k) override
        {
            // The count is compared before it is lowered: started at 2, it is 2, 1 and then 0 at
            // the first three calls, so the third makes the source fail before it looks for bytes.
            // It counts calls of peek_bytes, not bytes taken, so a change in how often the reader
            // peeks would move the failure.
            if (runs_left-- == 0) inner.fail();
            return inner.peek_bytes(k);
        }
        void skip_bytes(uint16_t k) override { inner.skip_bytes(k); }
        bool good() const override { return inner.good(); }
        bool eof() const override { return inner.eof(); }
        int error() const override { return inner.error(); }
        uint32_t line_ends_taken() override { return inner.line_ends_taken(); }
    } failing(in, 2);
    EXPECT_EQ(convert_file(failing, sink, names, settings, reporter), Outcome::not_converted);
    // Only the first line is compared, so the test does not depend on how much more had been
    // written when the read failed.
    EXPECT_EQ(sink.bytes().substr(0, 6), "aaaa\r\n") << "written, then dropped with the output";
    EXPECT_EQ(err.str(), "\nOh my!  Read error!!\n"
                         "\nCannot convert a.ps: Input/output error (line 3)!\n");
    EXPECT_FALSE(sink.finished()) << "what a file given up wrote is not written out";
    EXPECT_EQ(out.str().find("(done)"), std::string::npos);
}

// Off a terminal each file done gets one line, and a filter none at all;
// the messages stay as they are.
TEST_F(Conversion, ConsoleLinesOffATerminal)
{
    // Three conversions share the streams. The one given up leaves no trace on the console but its
    // messages on standard error, and the nesting report of the third follows them although that
    // file counts as converted.
    settings.console_lines = ConsoleLines::end_only;
    converted(repeat("x\n", 250));
    converted("ok\n0123456789abc\n", 10);
    converted("(a\n");
    EXPECT_EQ(out.str(), "a.ps ==> a.out (line 250) (done)\na.ps ==> a.out (line 1) (done)\n");
    EXPECT_EQ(err.str(), split_failure + "0123456789\n" + hint(15) + cannot_convert(no_break, 2) + nesting +
                             "1\n");

    out.str("");
    err.str("");
    settings.console_lines = ConsoleLines::none;
    EXPECT_EQ(converted(repeat("x\n", 250)), repeat("x\r\n", 250));
    // converted() leaves out its check of "(done)" in this mode, so the outcome is checked here by
    // itself.
    EXPECT_EQ(outcome, Outcome::converted);
    converted("ok\n0123456789abc\n", 10);
    EXPECT_EQ(outcome, Outcome::not_converted);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), split_failure + "0123456789\n" + hint(15) + cannot_convert(no_break, 2));
}

// A name cannot reach the terminal with its control characters.
TEST_F(Conversion, NamesAreShownEscaped)
{
    MemorySource in("x\n");
    MemorySink sink;
    // The escapes are three octal digits: ESC becomes \033, the line feed \012 and, in the message
    // below, the tab \011 rather than \t. The first name would otherwise clear the screen of a
    // terminal. Both names are checked on the console, and the input name in the give-up message
    // as well.
    EXPECT_EQ(convert_file(in, sink, ConversionNames{"\033[2Ja.ps", "\033[2Ja\n.out"}, settings, reporter),
              Outcome::converted);
    EXPECT_EQ(out.str(), console("\\033[2Ja.ps", "\\033[2Ja\\012.out", {0}, 1));
    MemorySource nul(std::string("\0", 1));
    convert_file(nul, sink, ConversionNames{"\ta.ps", "a.out"}, settings, reporter);
    EXPECT_EQ(err.str(), "\nCannot convert \\011a.ps: it holds a NUL byte (line 1)!\n");
}

TEST_F(Conversion, FillReadsUpToTheCount)
{
    MemorySource in("abcdef");
    Buffer buf;
    EXPECT_EQ(fill_buffer(4, in, buf), 4);
    EXPECT_EQ(std::string(buf.str()), "abcd");
    // The fill adds bytes behind those in the buffer and leaves the cursor where it was. A count
    // of zero or less takes nothing and gives 0, and asking for 10 with two bytes left gives 2:
    // the end of the input is seen from eof(), not from an error.
    EXPECT_EQ(buf.pos(), 0);
    EXPECT_EQ(fill_buffer(0, in, buf), 0);
    EXPECT_EQ(fill_buffer(-3, in, buf), 0);
    EXPECT_EQ(fill_buffer(10, in, buf), 2);
    EXPECT_EQ(std::string(buf.str()), "abcdef");
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(err.str(), "");
}

// The fill takes every byte: which Control-D characters leave is the
// scanner's to say, for it knows where strings stand.
TEST_F(Conversion, FillTakesControlDCharactersAsTheyAre)
{
    MemorySource in("a\x04\x04" "b\x04" "cd\x04");
    Buffer buf;
    EXPECT_EQ(fill_buffer(3, in, buf), 3);
    EXPECT_EQ(std::string(buf.str()), "a\x04\x04");
    // The five bytes are 'b', Control-D, 'c', 'd' and Control-D. The returned count includes the
    // Control-D characters, and asking for more than is left is no failure.
    EXPECT_EQ(fill_buffer(10, in, buf), 5);
    EXPECT_EQ(std::string(buf.str()), "a\x04\x04" "b\x04" "cd\x04");
    EXPECT_TRUE(in.eof());
}

TEST_F(Conversion, FlushWritesWhatStandsBeforeTheCursor)
{
    MemorySink sink;
    Buffer buf;
    buf.append("abc\r\ndef");
    // The cursor stands behind the first CR LF. What is before it goes to the sink, the rest moves
    // to the front and the cursor returns to 0, so a second flush has nothing to write, succeeds
    // and leaves "def" for the next pass.
    buf.set_pos(5);
    EXPECT_TRUE(flush_buffer(buf, sink));
    EXPECT_EQ(std::string(buf.str()), "def");
    EXPECT_EQ(buf.pos(), 0);
    EXPECT_TRUE(flush_buffer(buf, sink));
    EXPECT_EQ(std::string(buf.str()), "def");
    EXPECT_EQ(sink.bytes(), "abc\r\n");
}

// It names the output file and not the input, followed by the system's text for the error that the
// sink reports.
const std::string write_error = "\nOh Oh!  Write error!!\na.out: No space left on device\n";

// A write that fails ends the run, whatever the pass.
TEST_F(Conversion, AWriteFailureIsFatal)
{
    // room is how many bytes the sink takes before a write fails. The long input makes 200 lines
    // of 22 bytes, so 1000 is passed within the 46th; a room of 2 ends inside "abc".
    struct Case { const char* name; size_t room; std::string input; };
    const std::vector<Case> cases = {
        {"while the passes run", 1000, repeat("0123456789 abcdefghi\n", 200)},
        {"at the first line", 0, "abc\ndef\n"},
        {"in the middle of a line", 2, "abc\ndef\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        err.str("");
        out.str("");
        MemorySource in(c.input);
        MemorySink full(c.room);
        // Called directly because converted() treats a fatal outcome as a failed test.
        EXPECT_EQ(convert(in, full), Outcome::fatal);
        EXPECT_EQ(err.str(), write_error);
        EXPECT_EQ(out.str().find("(done)"), std::string::npos);
    }
}

TEST_F(Conversion, AFailureOfTheLastWriteIsNotLost)
{
    MemorySource in("abc\n");
    MemorySink sink;
    // The sink takes the bytes and fails only when it is finished. The conversion must ask for
    // that result before it shows "(done)"; an end line printed earlier would report a file that
    // was not written.
    sink.fail_at_finish();
    EXPECT_EQ(convert(in, sink), Outcome::fatal);
    EXPECT_EQ(err.str(), write_error);
    EXPECT_EQ(out.str().find("(done)"), std::string::npos);
}

// The output of a file given up is dropped, not written out: a failure of
// its last write is no failure of the run.
TEST_F(Conversion, AFileGivenUpIsNotWrittenOut)
{
    struct Case { const char* name; std::string input; };
    const std::vector<Case> cases = {
        {"a NUL byte", "ab\ncd" + std::string(1, '\0')},
        {"a piece that cannot be broken", repeat("x", 100)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        err.str("");
        MemorySource in(c.input);
        MemorySink sink;
        // The same setting makes a converted file fatal in the test above. Here the outcome stays
        // not_converted, which shows that finish is not reached for a file given up.
        sink.fail_at_finish();
        EXPECT_EQ(convert(in, sink), Outcome::not_converted);
        EXPECT_FALSE(sink.finished());
        EXPECT_EQ(err.str().find("Write error"), std::string::npos);
    }
}

}  // namespace

namespace {

// The header is 23 bytes, 25 with CR LF. Tables that use it with a length of 25 or 26 just hold it
// whole; a shorter length gives the file up at this line, as an EPS header is never broken.
const std::string eps_header = "%!PS-Adobe-3.0 EPSF-3.0\n";
const std::string eps_header_out = "%!PS-Adobe-3.0 EPSF-3.0\r\n";

}  // namespace

// An EPS file keeps the DSC comments of its header (up to %%EndComments or
// the first line that is none), so that %%BoundingBox stands; --keep-dsc
// keeps every line that begins with "%%" in code. A DSC comment too long
// continues on "%%+" lines, broken at a blank. Converting the output again
// gives the same bytes.
TEST_F(Conversion, DscCommentsThatStay)
{
    struct Case {
        const char* name;
        bool keep_dsc;
        uint16_t length;
        std::string input;
        std::string output;
    };
    // The "%%+" of a continuation counts towards the limit. At length 25 "%%Title: one two three"
    // takes 24 bytes with CR LF and the next word no longer fits; "%%+ four five six seven" then
    // takes exactly 25. The blank at the break stays and parts the marker from the text.
    const std::vector<Case> cases = {
        {"an EPS file's header comments, up to %%EndComments", false, 80,
         eps_header + "%%BoundingBox: 0 0 10 20\n%%HiResBoundingBox: 0 0 9.5 20\n%%EndComments\n"
                      "%%BeginProlog\n% c\n1 2 add\n",
         eps_header_out + "%%BoundingBox: 0 0 10 20\r\n%%HiResBoundingBox: 0 0 9.5 20\r\n"
                          "%%EndComments\r\n\r\n\r\n1 2 add\r\n"},
        {"up to the first line that is no DSC comment", false, 80,
         eps_header + "%%BoundingBox: 0 0 10 20\n%%Pages: 1\n% plain\n%%EndComments\n",
         eps_header_out + "%%BoundingBox: 0 0 10 20\r\n%%Pages: 1\r\n\r\n\r\n"},
        {"a line that begins with a blank ends them too", false, 80,
         eps_header + " %%Pages: 1\n%%EndComments\n", eps_header_out + " \r\n\r\n"},
        {"CR LF and lone CR line ends", false, 80,
         "%!PS-Adobe-3.0 EPSF-3.0\r\n%%BoundingBox: 0 0 1 1\r%%Title: t\r\n1\r\n",
         eps_header_out + "%%BoundingBox: 0 0 1 1\r\n%%Title: t\r\n1\r\n"},
        {"a tab in a DSC comment becomes a blank", false, 80,
         eps_header + "%%Title:\tt\x04 u\n1\n", eps_header_out + "%%Title: t u\r\n1\r\n"},
        {"only the file's first line says EPS", false, 80,
         "%!PS-Adobe-3.0\n%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 1\n",
         "%!PS-Adobe-3.0\r\n%!PS-Adobe-3.0 EPSF-3.0\r\n\r\n"},
        {"a header that says no EPSF keeps none", false, 80,
         "%!PS-Adobe-3.0 Resource-Font\n%%BoundingBox: 0 0 1 1\n",
         "%!PS-Adobe-3.0 Resource-Font\r\n\r\n"},
        {"a long one continues on %%+ lines, each broken at its last blank", false, 25,
         eps_header + "%%Title: one two three four five six seven\n1\n",
         eps_header_out + "%%Title: one two three\r\n%%+ four five six seven\r\n1\r\n"},
        {"over several lines, and longer than the buffered data", false, 16,
         "%!PS EPSF-3.0\n%%For: aa bb cc dd ee ff gg hh ii jj\n1\n",
         "%!PS EPSF-3.0\r\n%%For: aa bb\r\n%%+ cc dd ee\r\n%%+ ff gg hh\r\n%%+ ii jj\r\n1\r\n"},
        {"--keep-dsc keeps every DSC comment", true, 80,
         "%!PS-Adobe-3.0\n%%Pages: 2\n%%EndComments\n/a 1 def % c\n%%Page: 1 1\n(%%x) show\n"
         "{\n%%Inside\n} pop\n%%Trailer\n",
         "%!PS-Adobe-3.0\r\n%%Pages: 2\r\n%%EndComments\r\n/a 1 def \r\n%%Page: 1 1\r\n"
         "(%%x) show\r\n{\r\n%%Inside\r\n} pop\r\n%%Trailer\r\n"},
        {"but not a comment behind code, nor one of a single per cent sign", true, 80,
         "1 %%Page: 1 1\n% c\n%\n", "1 \r\n\r\n\r\n"},
        {"nor one in hex data, which stays there anyway", true, 80,
         "currentfile 2 string readhexstring\n0a0b\n%%c0d\npop\n",
         "currentfile 2 string readhexstring\r\n0a0b\r\n%%c0d\r\npop\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.keep_dsc = c.keep_dsc;
        EXPECT_EQ(converted(c.input, c.length), c.output);
        EXPECT_EQ(outcome, Outcome::converted);
        // The second conversion reads the "%%+" lines as DSC comments of the header, so they must
        // neither end it nor be broken again. The keep_dsc of the case is still set.
        EXPECT_EQ(converted(c.output, c.length), c.output) << "a converted file converts to itself";
    }
    settings.keep_dsc = false;
}

// A DSC comment that cannot be broken at a blank gives the file up as any
// line that cannot be broken, with the least line length that holds it;
// an EPS file's header line and a %%BoundingBox are never broken, for the
// programs that place an EPS read each from one line.
TEST_F(Conversion, ADscCommentThatCannotBeBrokenGivesTheFileUp)
{
    struct Case {
        const char* name;
        bool keep_dsc;
        uint16_t length;
        std::string input;
        std::string written;
        std::string line;
        unsigned number;
        unsigned least;
    };
    const std::string title = "%%Title: " + std::string(30, 'x') + "\n";
    // least comes from the longest part that must stay on one line. For a %%BoundingBox that is
    // the whole comment, 26 + 2 = 28. A word moved to a continuation carries "%%+ " with it: 4 +
    // 30 + 2 = 36 for the title, 4 + 27 + 2 = 33 for the font name.
    const std::vector<Case> cases = {
        {"an EPS file's header line", false, 20, eps_header + "1\n", "", "%!PS-Adobe-3.0 EPSF-",
         1, 25},
        {"its %%BoundingBox", false, 26, eps_header + "%%BoundingBox: 0 0 100 100\n",
         eps_header_out, "%%BoundingBox: 0 0 100 100", 2, 28},
        {"a word longer than a %%+ line holds", false, 25, eps_header + title,
         eps_header_out + "%%Title:\r\n", "%%+ " + std::string(24, 'x'), 2, 36},
        {"one kept by --keep-dsc", true, 20,
         "%%Pages: 1\n%%DocumentFonts: NewCenturySchlbk-BoldItalic\n",
         "%%Pages: 1\r\n%%DocumentFonts:\r\n", "%%+ NewCenturySchlbk-Bo", 2, 33},
        {"a %%BoundingBox kept by --keep-dsc", true, 20, "%%BoundingBox: 0 0 10 10\n", "",
         "%%BoundingBox: 0 0 1", 1, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.keep_dsc = c.keep_dsc;
        out.str("");
        err.str("");
        EXPECT_EQ(converted(c.input, c.length), c.written);
        EXPECT_EQ(outcome, Outcome::not_converted);
        EXPECT_EQ(err.str(), split_failure + c.line + "\n" + hint(c.least) +
                                 cannot_convert(no_break, c.number));
        // It runs while keep_dsc is still that of the case. With the setting put back first, the
        // comment kept by the option would simply be removed and the shorter length would convert.
        expect_least_length(c.input, c.least);
    }
    settings.keep_dsc = false;
}

namespace {

// Whether bytes hold nothing but printable ASCII and CR LF pairs.
bool seven_bit_clean(const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // This turns away bytes above 127 whether char is signed or not: as negative values they
        // lie below ' ', as positive ones above '~'. Tabs and DEL fall outside the range as well.
        if (c >= ' ' && c <= '~') continue;
        // A CR counts only together with the LF behind it, and the extra step of i passes that LF.
        // A lone LF or a CR at the very end therefore makes the result false; empty input gives
        // true.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

// With --seven-bit every byte outside printable ASCII inside a string is
// written as a three-digit octal escape, which reads as the same byte, and
// none is cut; a form feed between tokens or in data becomes a blank. The
// output holds printable ASCII and CR LF alone, and converts to itself.
TEST_F(Conversion, SevenBitWritesStringBytesAsEscapes)
{
    // The escape is the byte in octal: E9 is 3*64 + 5*8 + 1, so \351. At length 7 "\351" with a
    // continuation backslash and CR LF fills the line, so the opening '(' has to stand alone on
    // the first one. Behind an escaping backslash no second one is added: the backslash already
    // there begins the escape.
    const std::vector<FileCase> cases = {
        {"bytes above 127 in a string", 80, "(caf\xE9 \x85\xFF) show\n",
         "(caf\\351 \\205\\377) show\r\n"},
        {"control bytes and DEL; tabs and Control-D as always", 80,
         "(\x01\x1B\x7F\f\t\x04) show\n", "(\\001\\033\\177\\014\\t\\004) show\r\n"},
        {"an escaping backslash begins the escape", 80, "(a\\\xE9 \\\\\xE9) show\n",
         "(a\\351 \\\\\\351) show\r\n"},
        {"a line end inside a string stays a line end", 80, "(a\xE9\nb) show\n",
         "(a\\351\r\nb) show\r\n"},
        {"a form feed in code, in hex and in ASCII85 data", 80,
         "1\f2 add <41\f42> <~87\fcUR~>\n", "1 2 add <41 42> <~87 cUR~>\r\n"},
        {"in hex data that the file reads", 80,
         "currentfile 2 string readhexstring\n0a\f0b\npop\n",
         "currentfile 2 string readhexstring\r\n0a 0b\r\npop\r\n"},
        {"comments may hold any byte: they go", 80, "1 % caf\xE9\n", "1 \r\n"},
        {"escapes are never cut, at the shortest line length", 7, "(\xE9\xE9\xE9)\n",
         "(\\\r\n\\351\\\r\n\\351\\\r\n\\351)\r\n"},
        {"a string broken at a blank, behind an escape", 12, "(\xE9\xE9 \xE9\xE9) x\n",
         "(\\351\\351\\\r\n \\351\\351)\r\n x\r\n"},
    };
    settings.seven_bit = true;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = converted(c.input, c.line_length);
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(outcome, Outcome::converted);
        EXPECT_TRUE(seven_bit_clean(output));
        // The escapes are printable characters, so the second conversion finds nothing more to
        // escape. A backslash escaped once more would show here.
        EXPECT_EQ(converted(c.output, c.line_length), c.output) << "a converted file converts to itself";
    }
    settings.seven_bit = false;
}

// A byte outside printable ASCII that no escape and no blank can write
// gives the file up with --seven-bit: in a name, in a header line or a DSC
// comment that stays, in a line that the file reads back with readline.
TEST_F(Conversion, SevenBitGivesUpBytesThatCannotBeEscaped)
{
    // Two messages, because the place of the byte decides: this one is for code and data, the
    // other for lines that are copied as they stand. In a string the byte would be escaped, and in
    // a comment that is removed it does not matter.
    const std::string in_code =
        "it holds a byte outside printable ASCII outside strings, which --seven-bit cannot write";
    const std::string in_kept =
        "it holds a byte outside printable ASCII in a comment or line that stays as it stands, "
        "which --seven-bit cannot write";
    struct Case {
        const char* name;
        bool keep_dsc;
        std::string input;
        std::string why;
        unsigned line;
    };
    // E9 lies above the range from 128 to 159, so these cases do not meet the give-up for binary
    // tokens. A form feed may become a blank but a vertical tab is no white space in PostScript,
    // so a blank in its place would change the program. In hexadecimal data a stray byte gets the
    // message for code, a byte behind '%' the one for kept lines.
    const std::vector<Case> cases = {
        {"a name", false, "1 def\n/caf\xE9 1 def\n", in_code, 2},
        {"a vertical tab between tokens, which is no white space", false, "1\v2\n", in_code, 1},
        {"a byte that ends hex data", false, "currentfile 2 string readhexstring\n0a\xE9\n",
         in_code, 2},
        {"a header line", false, "%!PS-Adobe-3.0 caf\xE9\n1\n", in_kept, 1},
        {"a tab in a header line, which stays as it stands", false, "%!PS-Adobe\t3.0\n", in_kept, 1},
        {"an EPS header comment", false, eps_header + "%%Title: caf\xE9\n", in_kept, 2},
        {"a DSC comment kept by --keep-dsc", true, "1\n%%Title: caf\xE9\n", in_kept, 2},
        {"a comment kept inside hex data", false,
         "currentfile 2 string readhexstring\n0a%\xE9\n0b\npop\n", in_kept, 2},
    };
    settings.seven_bit = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.keep_dsc = c.keep_dsc;
        err.str("");
        converted(c.input, 80);
        EXPECT_EQ(outcome, Outcome::not_converted);
        EXPECT_EQ(err.str(), cannot_convert(c.why, c.line));
    }
    settings.seven_bit = false;
    settings.keep_dsc = false;
}

// A line of a counted stream that no break shortens gives the file up as
// any other such line: the message shows the line as far as it was made,
// names the line of the input and the least line length that breaks it by
// the stream's own rules; the length named converts the file.
TEST_F(Conversion, ALineOfACountedStreamThatCannotBeBroken)
{
    const std::string reader =
        "/stream { dup /Length get currentfile exch () /SubFileDecode filter pop } bind def\n"
        "/endstream { } def\n";
    struct Case {
        const char* name;
        std::string body;
        uint16_t length;
        std::string line;  // the offending line shown
        unsigned number;   // its line in the input
        unsigned least;
    };
    const std::string name = "/" + std::string(40, 'n');
    const std::vector<Case> cases = {
        {"a name too long, on the stream's third line", "q\n1 w\n" + name + " cs\nQ\n", 30,
         "/" + std::string(28, 'n'), 6, 43},
        {"behind a string broken twice", "[(abcdefghijklmnopqrstuvwxyz)]TJ " + name + "\n", 30,
         "/" + std::string(28, 'n'), 4, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // /Length is taken from the body, so the two agree whatever text a case holds. It counts
        // the bytes of the input with their single LF. Each body ends in a line feed, which puts
        // "endstream" on a line of its own.
        const std::string input = reader + "<</Length " + std::to_string(c.body.size()) +
                                  ">>stream\n" + c.body + "endstream\n";
        err.str("");
        converted(input, c.length);
        EXPECT_EQ(outcome, Outcome::not_converted);
        EXPECT_EQ(err.str(), split_failure + c.line + "\n" + hint(c.least) +
                                 cannot_convert(no_break, c.number));
        expect_least_length(input, c.least);
    }
}
