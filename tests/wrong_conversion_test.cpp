// The output check against a conversion that is wrong on purpose: the
// norvo_wrongbyte program changes one byte of every output (the first
// lower-case letter behind the first line end; or one behind a text, a
// count, a line end made blanks), or the data marks it gives the check.
// The check is on unless --no-verify: with no option, and with --verify,
// every file must be given up as the check says, in each mode; with
// --no-verify the wrong byte goes through, which shows that the seam works.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/norvo_runner.h"

namespace {

// Hex data read by image, so that the data marks are made too.
const std::string sample =
    "%!PS-Adobe-3.0\n"
    "/Times-Roman findfont 12 scalefont setfont % a comment\n"
    "72 72 moveto (hello world) show\n"
    "gsave 8 1 scale 8 1 1 [8 0 0 1 0 0] {currentfile 1 string readhexstring pop} image\n"
    "0f\n"
    "grestore showpage\n";

// A file as ps2write writes them: PDF content and an ASCII85 stream, each
// read by its count; the content holds a string and an inline image.
const std::string counted_sample =
    "%!PS-Adobe-3.0\n"
    "/stream { dup /Length get currentfile exch () /SubFileDecode filter pop } bind def\n"
    "/endstream { } def\n"
    "<</Length 96>>stream\n"
    "BT /F1 12 Tf 72 72 Td (hello world) Tj ET\n"
    "BI /W 8 /H 1 /BPC 8 /CS /G /F /A85 ID\n!$FO7J=s^X~>\nEI\n"
    "endstream\n"
    "<</Filter /ASCII85Decode /Length 97>>stream\n"
    "FD,5.@X3',F!,C5+CQC6FE1r$D'3q6@<<W#+D,P0F<GOCDeF*!D'3\\0B4uB0BQ%]t/0JtE@:UKiGp#CO6V0j/2+2\"cDe*D~>\n"
    "endstream\n"
    "showpage\n";

// Sets a variable of the environment for the wrong conversion while it
// lives.
class WrongBy {
public:
    WrongBy(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
    ~WrongBy() { ::unsetenv(name_); }
    WrongBy(const WrongBy&) = delete;
    WrongBy& operator=(const WrongBy&) = delete;

private:
    const char* name_;
};

std::string differs_at(const std::string& name, int input_line, int output_line)
{
    return "Cannot convert " + name + ": the check found that the output would read differently (line " +
           std::to_string(input_line) + " of the input, line " + std::to_string(output_line) +
           " of the output)!\n";
}

// The counted sample, a.ps, given up by the check in file mode and in
// filter mode, at these lines.
void expect_counted_sample_given_up(NorvoRunner& norvo, int input_line, int output_line)
{
    const RunResult r = norvo.run({"-f", "--verify", "a.ps", "out"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(differs_at("a.ps", input_line, output_line)), std::string::npos) << r.err;
    const RunResult filter = norvo.run({"--verify", "-", "-"}, counted_sample);
    EXPECT_EQ(filter.exit_code, 2);
    EXPECT_NE(filter.err.find(differs_at("standard input", input_line, output_line)), std::string::npos)
        << filter.err;
}

TEST(WrongConversion, WithoutTheCheckTheWrongByteIsWritten)
{
    NorvoRunner norvo;
    norvo.write("a.ps", sample);
    const RunResult r = norvo.run({"--no-verify", "a.ps", "out"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(norvo.read("a.out").find("/TImes-Roman"), std::string::npos);
    const RunResult filter = norvo.run({"--no-verify", "-", "-"}, sample);
    EXPECT_EQ(filter.exit_code, 0) << filter.err;
    EXPECT_NE(filter.out.find("/TImes-Roman"), std::string::npos);
}

// With no option at all the check runs: the file is given up in file mode
// (no output, an old one kept), in filter mode (nothing written, into a
// pipe nor into a file) and with --check, as with --verify; also a file
// long enough that its check runs beside the conversion on another thread.
TEST(WrongConversion, WithNoOptionTheCheckGivesTheFileUp)
{
    std::string long_sample = sample;
    for (int line = 0; line < 20000; ++line) long_sample += "72 " + std::to_string(line) + " moveto (x y) show\n";
    for (const std::string& input : {sample, long_sample}) {
        SCOPED_TRACE(input.size());
        NorvoRunner norvo;
        norvo.write("a.ps", input);
        norvo.write("a.out", "old output\n");
        RunResult r = norvo.run({"-f", "a.ps", "out"});
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.err.find(differs_at("a.ps", 2, 2)), std::string::npos) << r.err;
        EXPECT_EQ(norvo.read("a.out"), "old output\n");
        EXPECT_EQ(norvo.list(""), (std::vector<std::string>{"a.out", "a.ps"}));
        r = norvo.run({"-", "-"}, input);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.err.find(differs_at("standard input", 2, 2)), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        r = norvo.run_into("out.ps", false, {"-", "-"}, input);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(norvo.read("out.ps"), "");
        r = norvo.run({"--check", "a.ps", "out"});
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.err.find(differs_at("a.ps", 2, 2)), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("(would convert)"), std::string::npos) << r.out;
    }
}

// File mode: given up before the rename, whichever option names the check;
// an old output stays as it was, no new file or temporary stands beside it.
TEST(WrongConversion, FileModeGivesTheFileUpAndKeepsTheOldOutput)
{
    for (const char* option : {"--verify", "-V", "-v"}) {
        NorvoRunner norvo;
        norvo.write("a.ps", sample);
        norvo.write("b.ps", sample);
        norvo.write("a.out", "old output\n");
        const RunResult r = norvo.run({"-f", option, "a.ps", "b.ps", "out"});
        EXPECT_EQ(r.exit_code, 2) << option;
        EXPECT_NE(r.err.find(differs_at("a.ps", 2, 2)), std::string::npos) << option << r.err;
        EXPECT_NE(r.err.find(differs_at("b.ps", 2, 2)), std::string::npos) << option << r.err;
        EXPECT_EQ(r.out.find("(done)"), std::string::npos) << r.out;
        EXPECT_EQ(norvo.read("a.out"), "old output\n");
        EXPECT_EQ(norvo.list(""), (std::vector<std::string>{"a.out", "a.ps", "b.ps"})) << option;
    }
}

// Filter mode: nothing of the output goes down the pipe, nor stays in a
// file standard output was sent to; with --stream, what was written has
// gone; the exit status says the input was not converted either way.
TEST(WrongConversion, FilterModeEndsWithExitTwo)
{
    NorvoRunner norvo;
    RunResult r = norvo.run({"--verify", "-", "-"}, sample);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(differs_at("standard input", 2, 2)), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    r = norvo.run_into("out.ps", false, {"--verify", "-", "-"}, sample);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(differs_at("standard input", 2, 2)), std::string::npos) << r.err;
    EXPECT_EQ(norvo.read("out.ps"), "");
    r = norvo.run({"--verify", "--stream", "-", "-"}, sample);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(differs_at("standard input", 2, 2)), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("/TImes-Roman"), std::string::npos);
}

// --check with the check: nothing written, the file not counted as one
// that would convert.
TEST(WrongConversion, CheckOnlyRunGivesTheFileUp)
{
    NorvoRunner norvo;
    norvo.write("a.ps", sample);
    const RunResult r = norvo.run({"--check", "--verify", "a.ps", "out"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(differs_at("a.ps", 2, 2)), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("(would convert)"), std::string::npos) << r.out;
    EXPECT_EQ(norvo.list(""), (std::vector<std::string>{"a.ps"}));
}

}  // namespace

namespace {

// Inside counted streams: a byte changed in a content string, in inline
// image data, in an ASCII85 stream, and the count made one more or one
// less than its body holds. Each passes unchecked and is caught, with the
// conversion's marks of the streams and with them left out: the check
// reads counted streams by itself, and a right conversion passes either way.
TEST(WrongConversion, CountedStreamsAreCheckedByTheirBodiesAndCounts)
{
    struct Case {
        const char* name;
        const char* variable;
        const char* value;
        int input_line;
        int output_line;
    };
    const std::vector<Case> cases = {
        {"a byte of a string in content", "NORVO_WRONG_AFTER", "Td (", 5, 6},
        {"a byte of inline image data", "NORVO_WRONG_AFTER", "ID\r\n!$FO7J=", 7, 8},
        {"a byte of an ASCII85 stream", "NORVO_WRONG_AFTER", "FD,5.@X3',F!,C5+CQC6FE1r", 11, 12},
        {"the count one more", "NORVO_WRONG_COUNT", "1", 9, 10},
        {"the count one less", "NORVO_WRONG_COUNT", "-1", 9, 10},
        {"the count two more", "NORVO_WRONG_COUNT", "2", 9, 10},
    };
    NorvoRunner norvo;
    norvo.write("a.ps", counted_sample);
    for (const char* marks : {"as made", "drop"}) {
        SCOPED_TRACE(std::string("the streams' marks: ") + marks);
        const WrongBy mark_seam("NORVO_WRONG_MARK", marks);
        {
            // Where the text is not found, nothing is changed: the check agrees.
            const WrongBy nowhere("NORVO_WRONG_AFTER", "no such text");
            const RunResult right = norvo.run({"-f", "--verify", "a.ps", "right"});
            ASSERT_EQ(right.exit_code, 0) << right.err;
            const RunResult filter = norvo.run({"--verify", "-", "-"}, counted_sample);
            EXPECT_EQ(filter.exit_code, 0) << filter.err;
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const WrongBy wrong(c.variable, c.value);
            const RunResult unchecked = norvo.run({"-f", "--no-verify", "a.ps", "out"});
            EXPECT_EQ(unchecked.exit_code, 0) << unchecked.err;
            EXPECT_NE(norvo.read("a.out"), norvo.read("a.right"));
            expect_counted_sample_given_up(norvo, c.input_line, c.output_line);
        }
    }
}

}  // namespace

namespace {

// Marks that say a counted stream stands where the output's own reading
// finds none (moved a byte or three, either way) give a right conversion
// up at the first stream's count: the conversion's idea of the stream was
// not the interpreter's.
TEST(WrongConversion, MarksOffACountedStreamGiveTheFileUp)
{
    NorvoRunner norvo;
    norvo.write("a.ps", counted_sample);
    const WrongBy nowhere("NORVO_WRONG_AFTER", "no such text");
    for (const char* shift : {"1", "-1", "3"}) {
        SCOPED_TRACE(shift);
        const WrongBy moved("NORVO_WRONG_MARK", shift);
        expect_counted_sample_given_up(norvo, 4, 5);
    }
}

// Two lines joined by blanks read alike, but the line is longer than the
// line length: the check measures the output's lines itself, in every mode.
TEST(WrongConversion, ALineOverTheLineLengthIsCaught)
{
    NorvoRunner norvo;
    norvo.write("a.ps", sample);
    const WrongBy joined("NORVO_WRONG_JOIN", "setfont");
    const RunResult unchecked = norvo.run({"-60", "--no-verify", "a.ps", "out"});
    EXPECT_EQ(unchecked.exit_code, 0) << unchecked.err;
    EXPECT_NE(norvo.read("a.out").find("setfont   72 72 moveto"), std::string::npos);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-60", "-f", "--verify", "a.ps", "out"}, {"-60", "--check", "--verify", "a.ps", "out"}}) {
        const RunResult r = norvo.run(args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.err.find(differs_at("a.ps", 3, 2)), std::string::npos) << r.err;
    }
    const RunResult filter = norvo.run({"-60", "--verify", "-", "-"}, sample);
    EXPECT_EQ(filter.exit_code, 2);
    EXPECT_NE(filter.err.find(differs_at("standard input", 3, 2)), std::string::npos) << filter.err;
}

}  // namespace
