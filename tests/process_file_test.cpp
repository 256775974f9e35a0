// process_file on real files in a scratch directory: the output named
// after the input in the current directory, the replace question, the
// messages when a file cannot be opened, the guard against converting a
// file onto itself, the temporary file that an output is written into and
// what stays when a conversion fails, and write failures at the disk.
#include "engine/road/process_file.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/console_lines.h"
#include "testsupport/directory_listing.h"
#include "testsupport/recording_reporter.h"

namespace {

// A scratch directory as the current directory, and what the road reports
// recorded, with the keys that the replace question gets.
class Conversion : public testing::Test {
protected:
    void SetUp() override
    {
        // The tests work one level down, so that ".." is theirs too and a
        // file that another program left in /tmp cannot meet them.
        char tmpl[] = "/tmp/norvo-conv-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        dir = root + "/work";
        std::filesystem::create_directory(dir);
        old_dir = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        settings.out_ext = String(".out");
        answer("");
    }
    void TearDown() override
    {
        std::filesystem::current_path(old_dir);
        std::filesystem::remove_all(root);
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
    static bool exists(const std::string& name)
    {
        struct stat st {};
        return ::lstat(name.c_str(), &st) == 0;
    }
    static unsigned mode_of(const std::string& name)
    {
        struct stat st {};
        ::lstat(name.c_str(), &st);
        return st.st_mode & 07777;
    }
    // The hidden entries of the directory: what a conversion would leave of
    // its temporary file.
    static std::vector<std::string> leftovers()
    {
        std::vector<std::string> names;
        DIR* d = ::opendir(".");
        while (const dirent* e = d ? ::readdir(d) : nullptr) {
            const std::string name = e->d_name;
            if (name[0] == '.' && name != "." && name != "..")
                names.push_back(name);
        }
        if (d) ::closedir(d);
        return names;
    }

    // What standard input holds for the replace question.
    void answer(const std::string& keys) { reporter.answer(keys); }

    Outcome convert(const char* name)
    {
        String s(name);
        return process_file(&s, Named::literally, settings, reporter, written);
    }

    Settings settings;
    RecordingReporter reporter;
    RunOutputs written;
    std::string root;
    std::string dir;
    std::filesystem::path old_dir;
    std::ostringstream& out = reporter.out();
    std::ostringstream& err = reporter.err();
};

TEST_F(Conversion, ConvertsIntoBaseNameAndExtensionInTheCurrentDirectory)
{
    write("a.ps", "%!PS\n(x) show % c\n");
    EXPECT_EQ(convert("a.ps"), Outcome::converted);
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

TEST_F(Conversion, AFileGivenUpLeavesNoOutputAndTheNextFollows)
{
    settings.line_length = 10;
    write("a.ps", "ok\n0123456789abc\nmore\n");
    write("b.ps", "(b\n");
    write("c.ps", "c\n");
    EXPECT_EQ(convert("a.ps"), Outcome::not_converted);
    EXPECT_FALSE(exists("a.out"));
    EXPECT_EQ(convert("b.ps"), Outcome::converted);
    EXPECT_EQ(convert("c.ps"), Outcome::converted);
    EXPECT_EQ(read("c.out"), "c\r\n");
    EXPECT_EQ(err.str(), "\nUnable to split line!!\nOffending line:\n0123456789\n"
                         "It would split with line length 15 (-15).\n"
                         "\nCannot convert a.ps: it holds a line that cannot be broken (line 2)!\n"
                         "\nParentheses nesting != 0 at end of file!\nparen_level = 1\n")
        << "the level of b.ps does not reach c.ps";
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Whatever gives a file up, an output that was there stays as it was, even
// after the user agreed to replace it, and the temporary file goes.
TEST_F(Conversion, AFileGivenUpLeavesTheOldOutputAsItWas)
{
    struct Case { const char* name; std::string input; };
    const std::vector<Case> cases = {
        {"no place to break", "ok\n" + repeat("x", 100) + "\n"},
        {"a NUL byte", std::string("ok\nab\0c\n", 9)},
        {"ASCII85 data it reads itself", "currentfile /ASCII85Decode filter\nab\n~>\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("a.ps", c.input);
        write("a.out", "old");
        answer("y");
        EXPECT_EQ(convert("a.ps"), Outcome::not_converted);
        EXPECT_EQ(read("a.out"), "old");
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        EXPECT_NE(err.str().find("Cannot convert a.ps: "), std::string::npos);
    }
}

// Off a terminal an answer is a line; -f and -n answer for the user. An
// answer that is neither yes nor no skips the file, named in the note.
TEST_F(Conversion, ReplaceQuestion)
{
    struct Case { Replace mode; std::string keys; Outcome outcome; std::string err; };
    const std::string question = "\nReplace a.out? [y]: ";
    const std::string skip = "\nSkipping a.ps ==> a.out....\n";
    const std::vector<Case> cases = {
        {Replace::ask, "y", Outcome::converted, question + "y\n"},
        {Replace::ask, "Y\n", Outcome::converted, question + "Y\n"},
        {Replace::ask, "yes\n", Outcome::converted, question + "yes\n"},
        {Replace::ask, "yEs\n", Outcome::converted, question + "yEs\n"},
        {Replace::ask, "\r\n", Outcome::converted, question + "\n"},
        {Replace::ask, "\n", Outcome::converted, question + "\n"},
        {Replace::ask, "n\n", Outcome::skipped, question + "n\n" + skip},
        {Replace::ask, "NO\n", Outcome::skipped, question + "NO\n" + skip},
        {Replace::ask, "q", Outcome::skipped,
         question + "q\n\nSkipping a.ps ==> a.out: \"q\" is not y, yes, n or no....\n"},
        {Replace::ask, "nope\n", Outcome::skipped,
         question + "nope\n\nSkipping a.ps ==> a.out: \"nope\" is not y, yes, n or no....\n"},
        {Replace::ask, "", Outcome::not_converted,
         question + "\nNo answer (end of input): a.ps not converted, a.out kept. Choose with -f "
                    "(replace) or -n (keep).\n"},
        {Replace::always, "", Outcome::converted, ""},
        {Replace::never, "y\n", Outcome::skipped, "\nSkipping a.ps: a.out exists (-n)....\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        out.str("");
        err.str("");
        written = RunOutputs();  // a run of its own
        settings.replace = c.mode;
        write("a.ps", "new\n");
        write("a.out", "old");
        answer(c.keys);
        EXPECT_EQ(convert("a.ps"), c.outcome);
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        if (c.outcome == Outcome::converted) {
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
    EXPECT_EQ(convert("missing.ps"), Outcome::not_converted);
    EXPECT_EQ(err.str(), "\nCannot open missing.ps for input!\nNo such file or directory\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(exists("missing.out"));
}

// Only regular files are converted. A FIFO is opened without waiting for
// a writer, so that the run goes on.
TEST_F(Conversion, AnInputThatIsNoRegularFileIsSkipped)
{
    ASSERT_EQ(::mkfifo("fifo.ps", 0644), 0);
    std::filesystem::create_directory("dir.ps");
    struct Case { const char* name; const char* reason; };
    const std::vector<Case> cases = {{"fifo.ps", "Not a regular file"},
                                     {"dir.ps", "Is a directory"},
                                     {"/dev/null", "Not a regular file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        err.str("");
        ::alarm(20);  // a FIFO that blocked the open would hang the test here
        EXPECT_EQ(convert(c.name), Outcome::not_converted);
        ::alarm(0);
        EXPECT_EQ(err.str(), std::string("\nCannot open ") + c.name + " for input!\n" + c.reason + "\n");
        EXPECT_EQ(out.str(), "");
    }
    EXPECT_FALSE(exists("fifo.out"));
    EXPECT_FALSE(exists("dir.out"));
    EXPECT_FALSE(exists("null.out"));
}

// A read that the system refuses gives the file up with its reason; no
// exception ends the program.
TEST_F(Conversion, AReadErrorGivesTheFileUp)
{
    write("mem.out", "old");
    answer("y");
    EXPECT_EQ(convert("/proc/self/mem"), Outcome::not_converted);
    EXPECT_EQ(err.str(), "\nReplace mem.out? [y]: y\n\nOh my!  Read error!!\n"
                         "\nCannot convert /proc/self/mem: Input/output error (line 1)!\n");
    EXPECT_EQ(read("mem.out"), "old");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_EQ(out.str().find("(done)"), std::string::npos);
}

// An output that cannot be made is reported with the system's reason, and
// no question is asked about it.
TEST_F(Conversion, OutputThatCannotBeOpened)
{
    write("a.ps", "new\n");
    std::filesystem::create_directory("a.out");
    answer("y");
    EXPECT_EQ(convert("a.ps"), Outcome::not_converted);
    EXPECT_EQ(err.str(), "\nCannot open a.out for output!\nIs a directory\n");
    EXPECT_EQ(out.str(), "");

    err.str("");
    const std::string base(252, 'n');
    write(base + ".ps", "x\n");
    settings.out_ext = String(".long");
    EXPECT_EQ(convert((base + ".ps").c_str()), Outcome::not_converted);
    EXPECT_EQ(err.str(), "\nCannot open " + base + ".long for output!\nFile name too long\n");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(Conversion, OutputInADirectoryThatIsGone)
{
    std::filesystem::create_directory("gone");
    write("a.ps", "x\n");
    const std::string input = dir + "/a.ps";
    std::filesystem::current_path("gone");
    std::filesystem::remove("../gone");
    EXPECT_EQ(convert(input.c_str()), Outcome::not_converted);
    std::filesystem::current_path(dir);
    EXPECT_NE(err.str().find("\nCannot open a.out for output!\nNo such file or directory\n"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(err.str().find("Replace"), std::string::npos);
}

// The output gets the input's permission bits, less the umask: a private
// input gives a private copy.
TEST_F(Conversion, TheOutputHasTheInputsPermissions)
{
    struct Case { unsigned input; unsigned umask; unsigned output; };
    const std::vector<Case> cases = {
        {0600, 022, 0600}, {0640, 022, 0640}, {0666, 022, 0644}, {0644, 077, 0600},
        {0755, 022, 0755}, {0444, 022, 0444}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        written = RunOutputs();  // a run of its own
        std::filesystem::remove("a.out");
        write("a.ps", "x\n");
        ::chmod("a.ps", c.input);
        const mode_t saved = ::umask(c.umask);
        EXPECT_EQ(convert("a.ps"), Outcome::converted);
        ::umask(saved);
        EXPECT_EQ(mode_of("a.out"), c.output);
        EXPECT_EQ(read("a.out"), "x\r\n");
    }
}

// A symbolic link under the output's name is replaced, never written
// through: the file it points to stays as it was.
TEST_F(Conversion, ALinkAtTheOutputIsReplacedNotFollowed)
{
    struct Case { const char* name; const char* target; };
    const std::vector<Case> cases = {{"to a file", "victim"}, {"dangling", "nowhere"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        written = RunOutputs();  // a run of its own
        err.str("");
        std::filesystem::remove("a.out");
        write("victim", "precious");
        write("a.ps", "new\n");
        std::filesystem::create_symlink(c.target, "a.out");
        answer("y");
        EXPECT_EQ(convert("a.ps"), Outcome::converted);
        EXPECT_EQ(err.str(), "\nReplace a.out? [y]: y\n");
        EXPECT_FALSE(std::filesystem::is_symlink("a.out"));
        EXPECT_EQ(read("a.out"), "new\r\n");
        EXPECT_EQ(read("victim"), "precious");
        EXPECT_FALSE(exists("nowhere"));
    }
}

// One run never replaces an output it has written: the later input is
// refused with both names, and no question is asked.
TEST_F(Conversion, AnOutputOfThisRunIsNeverReplaced)
{
    write("report.v1.eps", "one\n");
    write("report.v1.ps", "two\n");
    answer("y");
    EXPECT_EQ(convert("report.v1.eps"), Outcome::converted);
    EXPECT_EQ(convert("report.v1.ps"), Outcome::not_converted);
    EXPECT_EQ(convert("report.v1.eps"), Outcome::not_converted);
    EXPECT_EQ(read("report.v1.out"), "one\r\n");
    EXPECT_EQ(err.str(),
              "\nCannot convert report.v1.ps: its output report.v1.out was written from "
              "report.v1.eps in this run!\n"
              "\nCannot convert report.v1.eps: its output report.v1.out was written from "
              "report.v1.eps in this run!\n");
}

// A file given up wrote nothing: a later input may still have the name.
TEST_F(Conversion, AnOutputNameThatWasNotWrittenIsFree)
{
    settings.line_length = 10;
    write("r.eps", repeat("x", 20) + "\n");
    write("r.ps", "two\n");
    EXPECT_EQ(convert("r.eps"), Outcome::not_converted);
    EXPECT_EQ(convert("r.ps"), Outcome::converted);
    EXPECT_EQ(read("r.out"), "two\r\n");
}

// A file whose output would be itself: skipped where a wildcard matched
// it (a rerun over "*.*" meets its outputs, those of the run before and
// the one it has just written), refused where it was named so.
TEST_F(Conversion, AFileThatIsItsOwnOutput)
{
    write("a.ps", "a\n");
    write("b.out", "old b\n");
    settings.replace = Replace::always;
    auto convert_as = [this](const char* name, Named named) {
        String s(name);
        return process_file(&s, named, settings, reporter, written);
    };
    EXPECT_EQ(convert_as("a.ps", Named::by_wildcard), Outcome::converted);
    EXPECT_EQ(convert_as("a.out", Named::by_wildcard), Outcome::skipped);
    EXPECT_EQ(convert_as("b.out", Named::by_wildcard), Outcome::skipped);
    EXPECT_EQ(convert_as("a.out", Named::literally), Outcome::not_converted);
    EXPECT_EQ(convert_as("b.out", Named::literally), Outcome::not_converted);
    EXPECT_EQ(err.str(), "\nSkipping a.out: it would be its own output....\n"
                         "\nSkipping b.out: it would be its own output....\n"
                         "\nCannot convert a.out: its output a.out was written from a.ps in "
                         "this run!\n"
                         "\nCannot convert b.out onto itself!\n");
    EXPECT_EQ(read("a.out"), "a\r\n");
    EXPECT_EQ(read("b.out"), "old b\n");
}

const std::string cannot_open_output = "\nCannot open a.out for output!\nPermission denied\n";

// Root may write to any file: the conversion then runs as nobody.
void drop_root()
{
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
}

// A file its owner made read-only is not replaced, though the directory
// would allow a rename over it; nothing is asked.
TEST_F(Conversion, ReadOnlyOutput)
{
    write("a.ps", "new\n");
    write("a.out", "old");
    ::chmod("a.ps", 0644);
    ::chmod("a.out", 0444);
    if (::geteuid() == 0) (void)!::chown("a.out", 65534, 65534);
    ::chmod(".", 0777);
    answer("y");
    EXPECT_EXIT(
        {
            drop_root();
            convert("a.ps");
            const bool kept = read("a.out") == "old" && leftovers().empty();
            std::exit(kept && err.str() == cannot_open_output ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

// Where no temporary file can be made, the output is reported at once,
// with the reason; an output that does not exist is not asked about.
TEST_F(Conversion, UnwritableDirectory)
{
    struct Case { const char* name; bool old_output; };
    for (const Case c : {Case{"no output yet", false}, Case{"an old output", true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("a.out");
        write("a.ps", "new\n");
        if (c.old_output) write("a.out", "old");
        ::chmod("a.ps", 0644);
        answer("y");
        ::chmod(".", 0555);
        EXPECT_EXIT(
            {
                drop_root();
                convert("a.ps");
                const bool kept = c.old_output ? read("a.out") == "old" : !exists("a.out");
                const bool said = err.str() == cannot_open_output;
                std::exit(kept && leftovers().empty() && said ? 0 : 2);
            },
            testing::ExitedWithCode(0), "");
        ::chmod(".", 0755);
    }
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
        EXPECT_EQ(convert(c.input), Outcome::not_converted);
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
    EXPECT_EQ(convert("sub/a.ps"), Outcome::converted);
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
    EXPECT_EQ(convert("a.ps"), Outcome::converted);
    EXPECT_EQ(read("a.PS"), "x\r\n");
    EXPECT_EQ(read("a.ps"), "x\n");

    std::filesystem::create_directory("sub");
    write("sub/b.ps", "in sub\n");
    write("sub\\b.ps", "planted\n");
    write("c:..\\b.ps", "drive\n");
    settings.out_ext = String(".out");
    out.str("");
    EXPECT_EQ(convert("sub\\b.ps"), Outcome::converted);
    EXPECT_EQ(read("sub\\b.out"), "planted\r\n");
    EXPECT_EQ(convert("c:..\\b.ps"), Outcome::converted);
    EXPECT_EQ(read("c:..\\b.out"), "drive\r\n") << "named up to the last dot";
    EXPECT_FALSE(exists("b.out"));
    EXPECT_FALSE(exists("../b.out"));
    EXPECT_EQ(out.str(), console("sub\\b.ps", "sub\\b.out", {0}, 1) +
                             console("c:..\\b.ps", "c:..\\b.out", {0}, 1));
    EXPECT_EQ(err.str(), "");
}

// Runs a conversion under a file-size limit in a child process, with an
// old output that the user agrees to replace; says whether the write error
// ended it as fatal with the old output whole and no temporary file left.
int convert_under_size_limit(rlim_t limit)
{
    pid_t child = ::fork();
    if (child == 0) {
        Settings settings;
        settings.out_ext = String(".out");
        RecordingReporter reporter;
        reporter.answer("y");
        RunOutputs written;
        rlimit r{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &r);
        ::signal(SIGXFSZ, SIG_IGN);
        String s("a.ps");
        const bool fatal = process_file(&s, Named::literally, settings, reporter, written) == Outcome::fatal;
        const bool reported = reporter.err().str() ==
                              "\nReplace a.out? [y]: y\n\nOh Oh!  Write error!!\n"
                              "a.out: File too large\n";
        std::_Exit(fatal && reported ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Conversion, AWriteFailureLeavesTheOldOutput)
{
    struct Case { const char* name; int lines; };
    // Far more than the output's stream buffer holds: the failure comes
    // while the passes run; less: only the flush at the end fails.
    for (const Case c : {Case{"while the passes run", 20000}, Case{"at the last write", 200}}) {
        SCOPED_TRACE(c.name);
        write("a.ps", repeat("0123456789 abcdefghi\n", c.lines));
        write("a.out", "old");
        answer("y");
        EXPECT_EQ(convert_under_size_limit(1000), 0);
        EXPECT_EQ(read("a.out"), "old");
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

// Off a terminal, while a run's output names have all been free, a file's
// output is made without a look at its name, and the link finds out
// (FreeNames). Each case runs twice, in a directory of its own prepared
// alike: looking first, and guessing; the console, the outcomes and what
// the directory holds must be the same, and the guess given up only where
// a name was taken.
TEST(GuessedFree, SaysAndLeavesWhatTheLookSays)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // name, bytes ("DIR": a directory, "LINK:x": a link to x)
        std::vector<std::string> names;
        Replace replace;
        uint16_t line_length;
        const char* ext;
        std::string keys;
        bool still_guessing;  // the run's names were free
    };
    const std::string long_line = "ok\n" + std::string(120, 'x') + "\n";
    const std::vector<Case> cases = {
        {"new outputs, one given up, one empty, one missing",
         {{"a.ps", "%!PS\n(x) show % c\n"}, {"b.ps", long_line}, {"c.ps", ""}, {"d.ps", "(open\n"}},
         {"a.ps", "b.ps", "c.ps", "nothing.ps", "d.ps"}, Replace::ask, 80, ".out", "", true},
        {"an output that exists, replaced",
         {{"a.ps", "a\n"}, {"b.ps", "b\n"}, {"c.ps", "c\n"}, {"b.out", "old"}},
         {"a.ps", "b.ps", "c.ps"}, Replace::ask, 80, ".out", "y\n", false},
        {"an output that exists, kept",
         {{"a.ps", "a\n"}, {"b.ps", "b\n"}, {"b.out", "old"}},
         {"a.ps", "b.ps"}, Replace::ask, 80, ".out", "n\n", false},
        {"a file given up whose output exists: asked first, and skipped",
         {{"a.ps", long_line}, {"a.out", "old"}, {"b.ps", "b\n"}},
         {"a.ps", "b.ps"}, Replace::ask, 80, ".out", "n\n", false},
        {"a file given up whose output exists: asked, and no answer",
         {{"a.ps", long_line}, {"a.out", "old"}},
         {"a.ps"}, Replace::ask, 80, ".out", "", false},
        {"-f over an output that exists",
         {{"a.ps", "a\n"}, {"a.out", "old"}, {"b.ps", "b\n"}},
         {"a.ps", "b.ps"}, Replace::always, 80, ".out", "", false},
        {"an output name that is a directory",
         {{"a.ps", "a\n"}, {"a.out", "DIR"}, {"b.ps", "b\n"}},
         {"a.ps", "b.ps"}, Replace::always, 80, ".out", "", false},
        {"a link to nothing under the output's name",
         {{"a.ps", "a\n"}, {"a.out", "LINK:gone"}},
         {"a.ps"}, Replace::ask, 80, ".out", "y\n", false},
        {"onto itself", {{"a.ps", "a\n"}}, {"a.ps"}, Replace::always, 80, ".ps", "", false},
        {"the same output twice in the run",
         {{"a.ps", "a\n"}, {"sub/a.ps", "b\n"}},
         {"a.ps", "sub/a.ps"}, Replace::ask, 80, ".out", "", true},
    };
    char tmpl[] = "/tmp/norvo-guess-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::filesystem::path root = tmpl;
    const std::filesystem::path old_dir = std::filesystem::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string seen[2];
        for (int guess = 0; guess < 2; ++guess) {
            const std::filesystem::path dir = root / (std::string(guess ? "guess-" : "look-") + c.what);
            std::filesystem::create_directories(dir / "sub");
            std::filesystem::current_path(dir);
            for (const auto& [name, bytes] : c.files) {
                if (bytes == "DIR") std::filesystem::create_directory(name);
                else if (bytes.rfind("LINK:", 0) == 0) std::filesystem::create_symlink(bytes.substr(5), name);
                else std::ofstream(name, std::ios::binary) << bytes;
            }
            Settings settings;
            settings.out_ext = String(c.ext);
            settings.console_lines = ConsoleLines::end_only;
            settings.replace = c.replace;
            settings.line_length = c.line_length;
            RecordingReporter reporter;
            reporter.answer(c.keys);
            RunOutputs written;
            FreeNames free_names;
            std::string& all = seen[guess];
            for (const std::string& name : c.names) {
                String s(name.c_str());
                all += std::to_string(static_cast<int>(
                    process_file(&s, Named::literally, settings, reporter, written, guess ? &free_names : nullptr)));
            }
            all += "\n" + reporter.out().str() + "--\n" + reporter.err().str() + "--\n";
            all += directory_listing();
            if (guess) {
                EXPECT_EQ(free_names.guess(settings), c.still_guessing);
            }
            std::filesystem::current_path(old_dir);
        }
        EXPECT_EQ(seen[1], seen[0]);
    }
    std::filesystem::remove_all(root);
}

}  // namespace
