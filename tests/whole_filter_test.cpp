// Filter mode writes a whole conversion or nothing, wherever standard output
// goes: a pipe (the output held, past memory in a temporary file without a
// name), a file emptied or appended to (written in place and cut back),
// one file with standard error; --stream writes as it converts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/norvo_runner.h"

namespace {

// More than the 32 MiB that a held output keeps in memory.
std::string large_input()
{
    std::string page;
    for (int i = 0; i < 1000; ++i)
        page += "72 " + std::to_string(700 - i % 600) + " moveto (Line " + std::to_string(i) +
                " of the page\ttext) show % a comment\n";
    std::string all;
    while (all.size() < (40u << 20)) all += page;
    return all;
}

const std::string& large()
{
    static const std::string input = large_input();
    return input;
}

// An input given up at its last line, and that line's number.
std::string given_up(const std::string& input)
{
    return input + std::string("\0\n", 2);
}

std::string nul_message(size_t line)
{
    return "\nCannot convert standard input: it holds a NUL byte (line " + std::to_string(line) + ")!\n";
}

size_t lines_of(const std::string& s)
{
    size_t n = 0;
    for (char c : s) n += c == '\n' ? 1 : 0;
    return n;
}

// TMPDIR for the runs of one test.
class TemporaryDir {
public:
    explicit TemporaryDir(const std::string& dir) { ::setenv("TMPDIR", dir.c_str(), 1); }
    ~TemporaryDir() { ::unsetenv("TMPDIR"); }
};

TEST(WholeFilter, AGiveUpWritesNothingWhereverTheOutputGoes)
{
    const std::vector<std::string> inputs = {"ok\nok\n", large()};
    for (const std::string& good : inputs) {
        SCOPED_TRACE(good.size());
        const std::string input = given_up(good);
        const std::string message = nul_message(lines_of(good) + 1);
        NorvoRunner norvo;
        TemporaryDir tmp(norvo.dir());
        RunResult r = norvo.run({"-", "-"}, input);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out.size(), 0u);
        EXPECT_EQ(r.err, message);

        r = norvo.run_into("emptied.ps", false, {"-", "-"}, input);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.err, message);
        EXPECT_EQ(norvo.read("emptied.ps").size(), 0u);

        norvo.write("appended.ps", "old\n");
        r = norvo.run_into("appended.ps", true, {"-", "-"}, input);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(norvo.read("appended.ps"), "old\n");

        r = norvo.run({"-", "-"}, input, true);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_TRUE(r.merged == message) << "the message stays, nothing else: "
                                         << r.merged.substr(0, 200);

        EXPECT_EQ(norvo.list(""), (std::vector<std::string>{"appended.ps", "emptied.ps"}))
            << "no temporary file left in TMPDIR";
    }
}

TEST(WholeFilter, AWholeConversionIsTheSameHeldInPlaceOrStreamed)
{
    NorvoRunner norvo;
    TemporaryDir tmp(norvo.dir());
    const RunResult streamed = norvo.run({"--stream", "-", "-"}, large());
    ASSERT_EQ(streamed.exit_code, 0);
    ASSERT_GT(streamed.out.size(), 30u << 20);
    const RunResult held = norvo.run({"-", "-"}, large());
    EXPECT_EQ(held.exit_code, 0);
    EXPECT_TRUE(held.out == streamed.out);
    EXPECT_EQ(norvo.run_into("emptied.ps", false, {"-", "-"}, large()).exit_code, 0);
    EXPECT_TRUE(norvo.read("emptied.ps") == streamed.out);
    norvo.write("appended.ps", "old\n");
    EXPECT_EQ(norvo.run_into("appended.ps", true, {"-", "-"}, large()).exit_code, 0);
    EXPECT_TRUE(norvo.read("appended.ps") == "old\n" + streamed.out);
    const RunResult merged = norvo.run({"-", "-"}, large(), true);
    EXPECT_TRUE(merged.merged == streamed.out);
    EXPECT_EQ(norvo.list(""), (std::vector<std::string>{"appended.ps", "emptied.ps"}));
}

// An output past memory that finds no room for its temporary file is a
// write error that names where the held copy was to go; nothing is
// written. One that fits in memory needs no such file.
TEST(WholeFilter, AHeldCopyWithoutRoomIsAWriteError)
{
    NorvoRunner norvo;
    const std::string missing = norvo.path("missing");
    TemporaryDir tmp(missing);
    RunResult r = norvo.run({"-", "-"}, large());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out.size(), 0u);
    EXPECT_EQ(r.err, "\nOh Oh!  Write error!!\nstandard output's held copy in " + missing +
                         ": No such file or directory\n");
    r = norvo.run({"-", "-"}, "ok\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "ok\r\n");
}

TEST(WholeFilter, StreamWorksWithTheFilterOnly)
{
    NorvoRunner norvo;
    norvo.write("a.ps", "a\n");
    const RunResult r = norvo.run({"--stream", "a.ps", "out"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "\n--stream works with - - only (standard input to output)!\n");
    EXPECT_EQ(norvo.list(""), std::vector<std::string>{"a.ps"});
}

}  // namespace
