// Whole files converted by process_file in a temporary directory: the
// output bytes, the console lines, the replace question, the messages of
// every way a file can fail, and the write failure that ends the program.
#include "engine/file_conversion.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/settings.h"

namespace {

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

const std::string split_failure = "\a\nUnable to split line!!\nOffending line:\n";
const std::string nesting = "\a\nParentheses nesting != 0 at end of file!\nparen_level = ";

// A scratch directory as the current directory, the console streams caught,
// and standard input fed from a file.
class Conversion : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/norvo-conv-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        old_dir = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        saved_in = ::dup(0);
        saved_out = std::cout.rdbuf(out.rdbuf());
        saved_err = std::cerr.rdbuf(err.rdbuf());
        line_length = 80;
        strip_ctrl_d = 1;
        out_ext = String(".out");
        answer("");
    }
    void TearDown() override
    {
        release_console();
        ::dup2(saved_in, 0);
        ::close(saved_in);
        std::filesystem::current_path(old_dir);
        std::filesystem::remove_all(dir);
        line_length = 80;
        paren_level = 0;
        in_comment = 0;
        out_ext = String();
    }

    // Gives the console streams back, as the program has them.
    void release_console()
    {
        if (saved_out) std::cout.rdbuf(saved_out);
        if (saved_err) std::cerr.rdbuf(saved_err);
        saved_out = nullptr;
        saved_err = nullptr;
    }

    static void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string read(const std::string& name)
    {
        std::ifstream f(name, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static bool exists(const std::string& name) { return std::filesystem::exists(name); }

    // What standard input holds for the replace question.
    void answer(const std::string& keys)
    {
        write(".answer", keys);
        int fd = ::open(".answer", O_RDONLY);
        ::dup2(fd, 0);
        ::close(fd);
    }

    int16_t convert(const char* name)
    {
        String s(name);
        return process_file(&s);
    }

    // Converts a file holding input with the line length given; returns
    // the output file's bytes.
    std::string converted(const std::string& input, uint16_t length = 80)
    {
        line_length = length;
        write("a.ps", input);
        std::remove("a.out");
        EXPECT_EQ(convert("a.ps"), 1);
        return read("a.out");
    }

    std::string dir;
    std::filesystem::path old_dir;
    std::ostringstream out;
    std::ostringstream err;

private:
    int saved_in = -1;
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

TEST_F(Conversion, ConsoleLinesOfAFile)
{
    write("a.ps", "%!PS\n(x) show\n");
    EXPECT_EQ(convert("a.ps"), 1);
    EXPECT_EQ(out.str(), console("a.ps", "a.out", {0}, 2));
    EXPECT_EQ(err.str(), "");
}

TEST_F(Conversion, TheEndLineCountsTheLastPassesToo)
{
    line_length = 10;
    write("a.ps", "aaaa\r\nbbbb\r\ncccc\r\n");
    convert("a.ps");
    EXPECT_EQ(out.str(), console("a.ps", "a.out", {0}, 3));
}

TEST_F(Conversion, AnEmptyFileShowsLineZero)
{
    write("e.ps", "");
    convert("e.ps");
    EXPECT_EQ(out.str(), console("e.ps", "e.out", {0}, 0));
    EXPECT_TRUE(exists("e.out"));
}

TEST_F(Conversion, ProgressEveryHundredPieces)
{
    write("a.ps", repeat("x\n", 250));
    convert("a.ps");
    EXPECT_EQ(out.str(), console("a.ps", "a.out", {0, 100, 200}, 250));
    EXPECT_EQ(read("a.out"), repeat("x\r\n", 250));
}

TEST_F(Conversion, ANumberIsShownAgainWhileAPassWritesNothing)
{
    // The 101st line is a comment that runs over three passes: the passes
    // that only remove it show line 100 each.
    line_length = 10;
    write("a.ps", repeat("\n", 99) + "%" + repeat("c", 25) + "\nx\n");
    convert("a.ps");
    EXPECT_EQ(out.str(), console("a.ps", "a.out", {0, 100, 100}, 102));
    EXPECT_EQ(read("a.out"), repeat("\r\n", 100) + "x\r\n");
}

TEST_F(Conversion, NestingReport)
{
    struct Case { std::string input; std::string report; };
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

TEST_F(Conversion, ParenLevelStartsEveryFileAtZero)
{
    paren_level = 5;
    converted("(a) b\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(Conversion, AnUnclosedAscii85StringEndsWithItsFile)
{
    write("a.ps", "<~ab%c\n");
    write("b.ps", "%c\nx\n");
    convert("a.ps");
    convert("b.ps");
    EXPECT_EQ(read("a.out"), "<~ab%c\r\n");
    EXPECT_EQ(read("b.out"), "\r\nx\r\n") << "the next file starts outside the data";
}

TEST_F(Conversion, NestingReportAfterTheEndLineOnTheConsole)
{
    std::ostringstream both;
    std::cout.rdbuf(both.rdbuf());
    std::cerr.rdbuf(both.rdbuf());
    write("a.ps", "(a\n");
    convert("a.ps");
    EXPECT_EQ(both.str(), console("a.ps", "a.out", {0}, 1) + nesting + "1\n");
}

TEST_F(Conversion, ReplaceQuestion)
{
    struct Case { std::string keys; bool replaced; std::string err; };
    const std::string question = "\a\nReplace a.out? [y]: ";
    const std::vector<Case> cases = {
        {"y", true, question + "y"},
        {"Y", true, question + "Y"},
        {"\r", true, question + "\r"},
        {"\n", true, question + "\n"},
        {"n", false, question + "n\nSkipping a...."},
        {"q", false, question + "q\nSkipping a...."},
        {"", false, question + "\nSkipping a...."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        out.str("");
        err.str("");
        write("a.ps", "new\n");
        write("a.out", "old");
        answer(c.keys);
        EXPECT_EQ(convert("a.ps"), 1);
        EXPECT_EQ(err.str(), c.err);
        if (c.replaced) {
            EXPECT_EQ(read("a.out"), "new\r\n");
            EXPECT_EQ(out.str(), console("a.ps", "a.out", {0}, 1));
        } else {
            EXPECT_EQ(read("a.out"), "old");
            EXPECT_EQ(out.str(), "");
        }
    }
}

TEST_F(Conversion, NoQuestionForANewOutput)
{
    write("a.ps", "new\n");
    answer("n");
    convert("a.ps");
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(read("a.out"), "new\r\n");
}

TEST_F(Conversion, InputThatCannotBeOpened)
{
    EXPECT_EQ(convert("missing.ps"), 1);
    EXPECT_EQ(err.str(), "\a\nCannot open missing.ps for input!\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(exists("missing.out"));
}

TEST_F(Conversion, OutputThatCannotBeOpened)
{
    write("a.ps", "new\n");
    std::filesystem::create_directory("a.out");
    answer("y");
    EXPECT_EQ(convert("a.ps"), 1);
    EXPECT_EQ(err.str(), "\a\nReplace a.out? [y]: y\a\nCannot open a.out for output!\n");
    EXPECT_EQ(out.str(), "");
}

// Root may write to any file: the conversion then runs as nobody.
void drop_root()
{
    if (::geteuid() == 0 && ::setuid(65534) != 0) std::_Exit(3);
}

TEST_F(Conversion, ReadOnlyOutput)
{
    write("a.ps", "new\n");
    write("a.out", "old");
    ::chmod("a.out", 0444);
    ::chmod(".", 0755);
    answer("y");
    release_console();
    EXPECT_EXIT(
        {
            drop_root();
            convert("a.ps");
            std::exit(read("a.out") == "old" ? 0 : 2);
        },
        testing::ExitedWithCode(0),
        "^\a\nReplace a\\.out\\? \\[y\\]: y\a\nCannot open a\\.out for output!\n$");
}

TEST_F(Conversion, APieceThatCannotBeBrokenGivesTheFileUp)
{
    line_length = 10;
    write("a.ps", "ok\n0123456789abc\nmore\n");
    write("b.ps", "b\n");
    EXPECT_EQ(convert("a.ps"), 1);
    EXPECT_EQ(read("a.out"), "ok\r\n") << "what was written stays";
    EXPECT_EQ(out.str(), progress_only("a.ps", "a.out", {0}));
    EXPECT_EQ(err.str(), split_failure + "0123456789\n");
    EXPECT_EQ(convert("b.ps"), 1);
    EXPECT_EQ(read("b.out"), "b\r\n") << "the next file follows";
}

TEST_F(Conversion, LineLengthZeroGivesEveryFileUp)
{
    line_length = 0;
    write("a.ps", "abc\n");
    convert("a.ps");
    EXPECT_EQ(read("a.out"), "");
    EXPECT_EQ(out.str(), progress_only("a.ps", "a.out", {0}));
    EXPECT_EQ(err.str(), split_failure + "\n");
}

TEST_F(Conversion, LineLengthOneCompletesOnlyWithoutBytes)
{
    struct Case { std::string input; bool gives_up; };
    const std::vector<Case> cases = {{"", false}, {"\x04\x04", false}, {"(", true}, {"a", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        out.str("");
        err.str("");
        std::string output = converted(c.input, 1);
        EXPECT_EQ(output, "");
        EXPECT_EQ(err.str().find("Unable to split line!!") != std::string::npos, c.gives_up);
    }
}

TEST_F(Conversion, NulBytes)
{
    struct Case { const char* name; uint16_t length; std::string input; std::string output; };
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

TEST_F(Conversion, Ascii85DataThatAFileReadsItself)
{
    const std::string message =
        "\a\nCannot convert a.ps: it holds ASCII85 data that it reads itself!\n";
    struct Case {
        const char* name;
        uint16_t length;
        std::string input;
        std::string output;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"the end marker in code gives the file up", 80,
         "currentfile /ASCII85Decode filter\n9jqo^BlbD-BleB1DJ+*+F,q%f\n~>\nshowpage\n",
         "currentfile /ASCII85Decode filter\r\n9jqo^BlbD-BleB1DJ+*+F,q\r\n", message},
        {"a '(' in the data hides the marker: the data stays whole, the nesting shows", 80,
         "currentfile /ASCII85Decode filter\n9jqo^BlbD-BleB1DJ+*+F(f,q%\n~>\n",
         "currentfile /ASCII85Decode filter\r\n9jqo^BlbD-BleB1DJ+*+F(f,q%\r\n~>\r\n",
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
        const bool given_up = c.err == message;
        EXPECT_EQ(out.str().find("(done)") == std::string::npos, given_up);
    }
}

TEST_F(Conversion, TheFileAfterAnAscii85GiveUpIsConverted)
{
    write("a.ps", "currentfile /ASCII85Decode filter\n%a\n~>\n");
    write("b.ps", "/x 1 def % c\n");
    EXPECT_EQ(convert("a.ps"), 1);
    EXPECT_EQ(convert("b.ps"), 1);
    EXPECT_EQ(read("b.out"), "/x 1 def \r\n");
    EXPECT_EQ(out.str(),
              progress_only("a.ps", "a.out", {0}) + console("b.ps", "b.out", {0}, 1));
    EXPECT_EQ(err.str(), "\a\nCannot convert a.ps: it holds ASCII85 data that it reads itself!\n");
}

TEST_F(Conversion, NeverOntoItself)
{
    struct Case { const char* name; const char* input; const char* ext; const char* link; };
    const std::vector<Case> cases = {
        {"same name", "a.ps", ".ps", nullptr},
        {"same name in another case", "a.ps", ".PS", nullptr},
        {"a hard link", "a.ps", ".out", "hard"},
        {"a symbolic link", "a.ps", ".out", "symbolic"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        err.str("");
        out.str("");
        std::filesystem::remove("a.out");
        write("a.ps", "%x\nabc\n");
        if (c.link && std::string(c.link) == "hard") std::filesystem::create_hard_link("a.ps", "a.out");
        if (c.link && std::string(c.link) == "symbolic") std::filesystem::create_symlink("a.ps", "a.out");
        out_ext = String(c.ext);
        answer("y");
        EXPECT_EQ(convert(c.input), 1);
        EXPECT_EQ(err.str(), std::string("\a\nCannot convert ") + c.input + " onto itself!\n");
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(read("a.ps"), "%x\nabc\n");
    }
}

TEST_F(Conversion, AnInputInAnotherDirectoryIsNotItsOwnOutput)
{
    std::filesystem::create_directory("sub");
    write("sub/a.ps", "x\n");
    out_ext = String(".ps");
    EXPECT_EQ(convert("sub\\a.ps"), 1);
    EXPECT_EQ(read("a.ps"), "x\r\n");
    EXPECT_EQ(read("sub/a.ps"), "x\n");
    EXPECT_EQ(out.str(), console("sub\\a.ps", "a.ps", {0}, 1));
}

TEST_F(Conversion, ReadFailureConvertsWhatIsBuffered)
{
    write("a.ps", "xyz");
    File in(nullptr, File::Kind::WRITE, File::Existence::EITHER);
    ASSERT_EQ(in.open("a.ps", File::Kind::READ, File::Existence::MUST_BE_NEW), File::Status::OPEN);
    Buffer buf;
    buf.append("ab");
    buf.to_end();
    in.setstate(std::ios::failbit);
    EXPECT_EQ(fill_buffer(5, in, buf), 0);
    EXPECT_EQ(err.str(), "\a\nOh my!  Read error!!\n");
    EXPECT_EQ(std::string(buf.str()), "ab");
    EXPECT_EQ(buf.pos(), 0) << "converted from its start";
}

TEST_F(Conversion, FillReadsUpToTheCount)
{
    write("a.ps", "abcdef");
    File in(nullptr, File::Kind::WRITE, File::Existence::EITHER);
    ASSERT_EQ(in.open("a.ps", File::Kind::READ, File::Existence::MUST_BE_NEW), File::Status::OPEN);
    Buffer buf;
    EXPECT_EQ(fill_buffer(4, in, buf), 4);
    EXPECT_EQ(std::string(buf.str()), "abcd");
    EXPECT_EQ(buf.pos(), 0);
    EXPECT_EQ(fill_buffer(0, in, buf), 0);
    EXPECT_EQ(fill_buffer(-3, in, buf), 0);
    EXPECT_EQ(fill_buffer(10, in, buf), 2);
    EXPECT_EQ(std::string(buf.str()), "abcdef");
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(err.str(), "");
}

TEST_F(Conversion, FillLeavesOutTheControlDCharactersThatGo)
{
    write("a.ps", "a\x04\x04" "b\x04" "cd\x04");
    File in(nullptr, File::Kind::WRITE, File::Existence::EITHER);
    ASSERT_EQ(in.open("a.ps", File::Kind::READ, File::Existence::MUST_BE_NEW), File::Status::OPEN);
    Buffer buf;
    EXPECT_EQ(fill_buffer(3, in, buf), 3);
    EXPECT_EQ(std::string(buf.str()), "abc");
    EXPECT_EQ(fill_buffer(3, in, buf), 1);
    EXPECT_EQ(std::string(buf.str()), "abcd");
    EXPECT_TRUE(in.eof());

    strip_ctrl_d = 0;
    write("b.ps", "a\x04" "b");
    File kept(nullptr, File::Kind::WRITE, File::Existence::EITHER);
    ASSERT_EQ(kept.open("b.ps", File::Kind::READ, File::Existence::MUST_BE_NEW), File::Status::OPEN);
    Buffer all;
    EXPECT_EQ(fill_buffer(3, kept, all), 3);
    EXPECT_EQ(std::string(all.str()), "a\x04" "b");
}

TEST_F(Conversion, FlushWritesWhatStandsBeforeTheCursor)
{
    File o(nullptr, File::Kind::WRITE, File::Existence::EITHER);
    ASSERT_EQ(o.open("f.out", File::Kind::WRITE, File::Existence::MUST_BE_NEW), File::Status::OPEN);
    Buffer buf;
    buf.append("abc\r\ndef");
    buf.set_pos(5);
    flush_buffer(buf, o);
    EXPECT_EQ(std::string(buf.str()), "def");
    EXPECT_EQ(buf.pos(), 0);
    flush_buffer(buf, o);
    EXPECT_EQ(std::string(buf.str()), "def");
    o.flush();
    EXPECT_EQ(read("f.out"), "abc\r\n");
}

// Runs a conversion under a file-size limit, with SIGXFSZ ignored so that
// the write fails with an error instead of killing the program.
void convert_under_size_limit(rlim_t limit)
{
    rlimit r{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &r);
    ::signal(SIGXFSZ, SIG_IGN);
    static std::ostringstream console_lines;
    std::cout.rdbuf(console_lines.rdbuf());
    String s("a.ps");
    process_file(&s);
    std::exit(0);
}

TEST_F(Conversion, AWriteFailureEndsTheProgram)
{
    // Far more than the output's stream buffer holds: the failure comes
    // while the passes run.
    write("a.ps", repeat("0123456789 abcdefghi\n", 20000));
    release_console();
    EXPECT_EXIT(convert_under_size_limit(1000), testing::ExitedWithCode(1),
                "\a\nOh Oh!  Write error!!\n$");
}

TEST_F(Conversion, AFailureOfTheLastWriteIsNotLost)
{
    // Less than the stream buffer holds: only the flush at the end fails.
    write("a.ps", repeat("0123456789 abcdefghi\n", 200));
    release_console();
    EXPECT_EXIT(convert_under_size_limit(1000), testing::ExitedWithCode(1),
                "\a\nOh Oh!  Write error!!\n$");
}

}  // namespace
