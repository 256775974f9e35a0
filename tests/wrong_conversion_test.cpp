// The output check against a conversion that is wrong on purpose: the
// norvo_wrongbyte program changes one byte of every output (the first
// lower-case letter behind the first line end). With --verify every file
// must be given up as the check says, in each mode; without it the wrong
// byte goes through, which shows that the seam works.
#include <gtest/gtest.h>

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

std::string differs_at(const std::string& name, int input_line, int output_line)
{
    return "Cannot convert " + name + ": the check found that the output would read differently (line " +
           std::to_string(input_line) + " of the input, line " + std::to_string(output_line) +
           " of the output)!\n";
}

TEST(WrongConversion, WithoutTheCheckTheWrongByteIsWritten)
{
    NorvoRunner norvo;
    norvo.write("a.ps", sample);
    const RunResult r = norvo.run({"a.ps", "out"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(norvo.read("a.out").find("/TImes-Roman"), std::string::npos);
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

// Filter mode: what was written has gone down the pipe; the exit status
// says the input was not converted.
TEST(WrongConversion, FilterModeEndsWithExitTwo)
{
    NorvoRunner norvo;
    const RunResult r = norvo.run({"--verify", "-", "-"}, sample);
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
