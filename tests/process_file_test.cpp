// process_file on real files in a scratch directory: the output named
// after the input in the current directory, the replace question, the
// messages when a file cannot be opened, the guard against converting a
// file onto itself, and write failures at the disk.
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

#include "files/console.h"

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
        settings.out_ext = String(".out");
        answer("");
    }
    void TearDown() override
    {
        release_console();
        ::dup2(saved_in, 0);
        ::close(saved_in);
        std::filesystem::current_path(old_dir);
        std::filesystem::remove_all(dir);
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
        return process_file(&s, settings, keyboard);
    }

    Settings settings;
    Console keyboard;
    std::string dir;
    std::filesystem::path old_dir;
    std::ostringstream out;
    std::ostringstream err;

private:
    int saved_in = -1;
    std::streambuf* saved_out = nullptr;
    std::streambuf* saved_err = nullptr;
};

TEST_F(Conversion, ConvertsIntoBaseNameAndExtensionInTheCurrentDirectory)
{
    write("a.ps", "%!PS\n(x) show % c\n");
    EXPECT_EQ(convert("a.ps"), 1);
    EXPECT_EQ(read("a.out"), "%!PS\r\n(x) show \r\n");
    EXPECT_EQ(out.str(), console("a.ps", "a.out", {0}, 2));
    EXPECT_EQ(err.str(), "");
}

TEST_F(Conversion, AnEmptyFileGivesAnEmptyOutput)
{
    write("e.ps", "");
    convert("e.ps");
    EXPECT_EQ(out.str(), console("e.ps", "e.out", {0}, 0));
    EXPECT_TRUE(exists("e.out"));
    EXPECT_EQ(read("e.out"), "");
}

TEST_F(Conversion, AFileGivenUpKeepsWhatWasWrittenAndTheNextFollows)
{
    settings.line_length = 10;
    write("a.ps", "ok\n0123456789abc\nmore\n");
    write("b.ps", "(b\n");
    write("c.ps", "c\n");
    EXPECT_EQ(convert("a.ps"), 1);
    EXPECT_EQ(read("a.out"), "ok\r\n");
    EXPECT_EQ(convert("b.ps"), 1);
    EXPECT_EQ(convert("c.ps"), 1);
    EXPECT_EQ(read("c.out"), "c\r\n");
    EXPECT_EQ(err.str(), "\nUnable to split line!!\nOffending line:\n0123456789\n"
                         "\nParentheses nesting != 0 at end of file!\nparen_level = 1\n")
        << "the level of b.ps does not reach c.ps";
}

TEST_F(Conversion, ReplaceQuestion)
{
    struct Case { std::string keys; bool replaced; std::string err; };
    const std::string question = "\nReplace a.out? [y]: ";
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
    EXPECT_EQ(err.str(), "\nCannot open missing.ps for input!\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(exists("missing.out"));
}

TEST_F(Conversion, OutputThatCannotBeOpened)
{
    write("a.ps", "new\n");
    std::filesystem::create_directory("a.out");
    answer("y");
    EXPECT_EQ(convert("a.ps"), 1);
    EXPECT_EQ(err.str(), "\nReplace a.out? [y]: y\nCannot open a.out for output!\n");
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
        "^\nReplace a\\.out\\? \\[y\\]: y\nCannot open a\\.out for output!\n$");
}

TEST_F(Conversion, NeverOntoItself)
{
    struct Case { const char* name; const char* input; const char* ext; const char* link; };
    const std::vector<Case> cases = {
        {"same name", "a.ps", ".ps", nullptr},
        {"the same file through its directory", "./a.ps", ".ps", nullptr},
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
        settings.out_ext = String(c.ext);
        answer("y");
        EXPECT_EQ(convert(c.input), 1);
        EXPECT_EQ(err.str(), std::string("\nCannot convert ") + c.input + " onto itself!\n");
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(read("a.ps"), "%x\nabc\n");
    }
}

TEST_F(Conversion, AnInputInAnotherDirectoryIsNotItsOwnOutput)
{
    std::filesystem::create_directory("sub");
    write("sub/a.ps", "x\n");
    settings.out_ext = String(".ps");
    EXPECT_EQ(convert("sub/a.ps"), 1);
    EXPECT_EQ(read("a.ps"), "x\r\n");
    EXPECT_EQ(read("sub/a.ps"), "x\n");
    EXPECT_EQ(out.str(), console("sub/a.ps", "a.ps", {0}, 1));
}

// The name is a host path: an output that differs from the input in case
// alone is another file, and a backslash or a drive in a name found is no
// separator.
TEST_F(Conversion, NamesAreHostPaths)
{
    write("a.ps", "x\n");
    settings.out_ext = String(".PS");
    EXPECT_EQ(convert("a.ps"), 1);
    EXPECT_EQ(read("a.PS"), "x\r\n");
    EXPECT_EQ(read("a.ps"), "x\n");

    std::filesystem::create_directory("sub");
    write("sub/b.ps", "in sub\n");
    write("sub\\b.ps", "planted\n");
    write("c:..\\b.ps", "drive\n");
    settings.out_ext = String(".out");
    out.str("");
    EXPECT_EQ(convert("sub\\b.ps"), 1);
    EXPECT_EQ(read("sub\\b.out"), "planted\r\n");
    EXPECT_EQ(convert("c:..\\b.ps"), 1);
    EXPECT_EQ(read("c:.out"), "drive\r\n") << "named up to the first dot";
    EXPECT_FALSE(exists("b.out"));
    EXPECT_FALSE(exists("../b.out"));
    EXPECT_EQ(out.str(), console("sub\\b.ps", "sub\\b.out", {0}, 1) +
                             console("c:..\\b.ps", "c:.out", {0}, 1));
    EXPECT_EQ(err.str(), "");
}

// Runs a conversion under a file-size limit, with SIGXFSZ ignored so that
// the write fails with an error instead of killing the program.
void convert_under_size_limit(rlim_t limit)
{
    Settings settings;
    settings.out_ext = String(".out");
    Console keyboard;
    rlimit r{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &r);
    ::signal(SIGXFSZ, SIG_IGN);
    static std::ostringstream console_lines;
    std::cout.rdbuf(console_lines.rdbuf());
    String s("a.ps");
    process_file(&s, settings, keyboard);
    std::exit(0);
}

TEST_F(Conversion, AWriteFailureEndsTheProgram)
{
    // Far more than the output's stream buffer holds: the failure comes
    // while the passes run.
    write("a.ps", repeat("0123456789 abcdefghi\n", 20000));
    release_console();
    EXPECT_EXIT(convert_under_size_limit(1000), testing::ExitedWithCode(1),
                "\nOh Oh!  Write error!!\n$");
}

TEST_F(Conversion, AFailureOfTheLastWriteIsNotLost)
{
    // Less than the stream buffer holds: only the flush at the end fails.
    write("a.ps", repeat("0123456789 abcdefghi\n", 200));
    release_console();
    EXPECT_EXIT(convert_under_size_limit(1000), testing::ExitedWithCode(1),
                "\nOh Oh!  Write error!!\n$");
}

}  // namespace
