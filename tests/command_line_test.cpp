// End-to-end tests of the command line: the extension, usage errors, long
// option names and the GNU forms of the options, --check beside the real
// run, the filter that would read its own output, console write failures;
// and a spool of a few thousand files cut from groff's output, over which
// the summary, -o, --check, --files-from and GNU parallel are checked
// against one plain run.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/norvo_runner.h"

namespace {

const std::string norvo_bin = shell_quoted(NORVO_BIN);

bool have(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const std::string extension_tail =
    ": the output extension comes last, as in norvo [options] filelist outext!\n";

// What the shell leaves when the extension is forgotten, and what it is
// not: refused before anything is converted.
TEST(CommandLine, TheExtensionIsCheckedFirst)
{
    NorvoRunner norvo;
    for (const char* name : {"a.ps", "b.ps", "c.ps", "out", ".pps"}) norvo.write(name, "x\n");
    norvo.make_dir("-o");
    norvo.make_dir("dir");
    struct Case { std::vector<std::string> args; std::string err; };
    const std::vector<Case> cases = {
        {{"a.ps", "b.ps", "c.ps"}, "\nExtension c.ps names a file" + extension_tail},
        {{"a.ps", ""}, "\nExtension  is empty" + extension_tail},
        {{"a.ps", "*.ps"}, "\nExtension *.ps holds a wildcard" + extension_tail},
        {{"a.ps", "p?s"}, "\nExtension p?s holds a wildcard" + extension_tail},
        {{"a.ps", "dir"}, "\nExtension dir names a directory" + extension_tail},
        {{"a.ps", "--", "-o"}, "\nExtension -o names a directory" + extension_tail}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        RunResult r = norvo.run(c.args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(norvo.exists("a.c.ps"));
        EXPECT_FALSE(norvo.exists("a."));
    }
    for (const std::string ext : {"out", ".pps", "ps2"}) {
        RunResult r = norvo.run({"a.ps", ext});
        EXPECT_EQ(r.exit_code, 0) << ext << r.err;
    }
    EXPECT_EQ(norvo.read("a.out"), "x\r\n") << "a file named out does not stop the extension out";
}

TEST(CommandLine, UsageErrorsExitOne)
{
    NorvoRunner norvo;
    norvo.write("a.ps", "a\n");
    struct Case { std::vector<std::string> args; std::string err_begins; };
    const std::vector<Case> cases = {
        {{}, "\nnorvo: no filelist and no output extension\n\n-----"},
        {{"a.ps"}, "\nnorvo: no output extension\n\n-----"},
        {{"-"}, "\nnorvo: no output extension\n\n-----"},
        {{"-D", "-80"}, "\nnorvo: no filelist and no output extension\n\n-----"},
        {{"--null", "a.ps", "out"}, "\nnorvo: --null needs --files-from\n\n-----"},
        {{"--foo", "a.ps", "out"}, "\nUnknown option --foo (norvo --help lists them)!\n"},
        {{"--line-length", "a.ps", "out"}, "\nOption --line-length=a.ps needs a number!\n"},
        {{"a.ps", "out", "--line-length"},
         "\nOption --line-length needs a value: --line-length=...!\n"},
        {{"--line-length=4x", "a.ps", "out"}, "\nOption --line-length=4x needs a number!\n"},
        {{"a.ps", "out", "-o"}, "\nOption -o needs a directory: -o DIR!\n"},
        {{"-o", "nowhere", "a.ps", "out"}, "\nOutput directory nowhere: No such file or directory!\n"},
        {{"-o", "a.ps", "a.ps", "out"}, "\nOutput directory a.ps is not a directory!\n"},
        {{"--files-from=list", "a.ps", "out"},
         "\nWith --files-from the list names the files: only the extension follows!\n"},
        {{"--files-from=missing", "out"}, "\nCannot read the list missing: No such file or directory!\n"},
        {{"--check", "-", "-"}, "\n-o, --check and --files-from work on files, not with - -!\n"},
        {{"-6", "a.ps", "out"}, "\nLine length 6 is too small! It must be 7 to 32767.\n"},
        {{"--line-length=40000", "a.ps", "out"},
         "\nLine length 40000 is too large! It must be 7 to 32767.\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        RunResult r = norvo.run(c.args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, c.err_begins.size()), c.err_begins) << r.err;
        EXPECT_FALSE(norvo.exists("a.out"));
    }
}

// Each long name does what its short one does.
TEST(CommandLine, LongNamesAreTheShortOnes)
{
    NorvoRunner norvo;
    std::string words;
    for (int i = 0; i < 30; ++i) words += "abc ";
    norvo.write("w.ps", words + "\x04\n");
    struct Case { std::vector<std::string> short_form; std::vector<std::string> long_form; };
    const std::vector<Case> cases = {
        {{"-40"}, {"--line-length=40"}},
        {{"-D"}, {"--keep-ctrl-d"}},
        {{"-D", "-20"}, {"--line-length=20", "--keep-ctrl-d"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.long_form[0]);
        std::vector<std::string> s = c.short_form, l = c.long_form;
        s.insert(s.end(), {"-f", "w.ps", "short"});
        l.insert(l.end(), {"--force", "w.ps", "long"});
        EXPECT_EQ(norvo.run(s).exit_code, 0);
        RunResult r = norvo.run(l);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(norvo.read("w.long"), norvo.read("w.short"));
    }
}

// The options as GNU tools take them, beside the DOS forms: letters
// bundled, a value in the same word or the next, every long option with a
// value as --name=value and --name value. Each form converts as its plain
// one does.
TEST(CommandLine, GnuFormsAreThePlainOnes)
{
    NorvoRunner norvo;
    std::string words;
    for (int i = 0; i < 30; ++i) words += "abc ";
    norvo.write("w.ps", words + "\x04\n");
    norvo.write("list", "w.ps\n");
    norvo.make_dir("pdir");
    norvo.make_dir("gdir");
    struct Case { std::vector<std::string> plain; std::vector<std::string> gnu; };
    const std::vector<Case> cases = {
        {{"-f", "-D"}, {"-fD"}},
        {{"-f", "-V"}, {"-fV"}},
        {{"-n", "-V"}, {"-nV"}},
        {{"-f", "--jobs=2"}, {"-fj2"}},
        {{"-f", "--jobs=2"}, {"--force", "--jobs", "2"}},
        {{"-f", "--line-length=40"}, {"-f", "--line-length", "40"}},
        {{"-f", "-o", "pdir"}, {"-fogdir"}},
        {{"-f", "-D", "-o", "pdir"}, {"-Dfo", "gdir"}},
        {{"-f", "-o", "pdir"}, {"-f", "--output-dir", "gdir"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gnu[0]);
        std::vector<std::string> p = c.plain, g = c.gnu;
        const bool into_dir = std::find(p.begin(), p.end(), "pdir") != p.end();
        p.insert(p.end(), {"w.ps", into_dir ? "pps" : "plain"});
        g.insert(g.end(), {"w.ps", into_dir ? "pps" : "gnu"});
        for (const char* output : {"w.plain", "w.gnu", "pdir/w.pps", "gdir/w.pps"})
            std::remove(norvo.path(output).c_str());
        const RunResult rp = norvo.run(p);
        const RunResult rg = norvo.run(g);
        EXPECT_EQ(rg.exit_code, 0);
        EXPECT_EQ(rp.exit_code, 0);
        EXPECT_EQ(rg.err, "");
        EXPECT_EQ(rp.err, "");
        const std::string output = into_dir ? "gdir/w.pps" : "w.gnu";
        EXPECT_EQ(norvo.read(output), norvo.read(into_dir ? "pdir/w.pps" : "w.plain"));
        EXPECT_NE(norvo.read(output), "");
    }
    // The list, from the next argument too.
    const RunResult listed = norvo.run({"-f", "--files-from", "list", "--line-length", "40", "gnu"});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(listed.out, end_line("w.ps", "w.gnu", 4));
    // A bundle with a letter that no option has is named and ignored as a
    // whole: neither -f nor -D.
    norvo.write("w.gnu", "old");
    const RunResult unknown = norvo.run({"-fDq", "w.ps", "gnu"});
    EXPECT_EQ(unknown.exit_code, 2);
    EXPECT_EQ(unknown.err, "\nUnknown option -fDq ignored.\n\nReplace w.gnu? [y]: \nNo answer (end "
                           "of input): w.ps not converted, w.gnu kept. Choose with -f (replace) or "
                           "-n (keep).\n");
    EXPECT_EQ(norvo.read("w.gnu"), "old");
}

// A run's console and the state it leaves, for the comparison of a run
// with --check and one without.
struct Shown {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// The names and bytes under dir, subdirectories included.
std::string snapshot(const std::string& dir)
{
    std::string all;
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
        all += p.lexically_relative(dir).string() + "\n";
        if (std::filesystem::is_regular_file(p)) {
            std::ifstream f(p, std::ios::binary);
            std::ostringstream bytes;
            bytes << f.rdbuf();
            all += bytes.str() + "\n";
        }
    }
    return all;
}

// What --check says where the real run says text: "(would convert)" for
// "(done)", "would convert" in the summary.
std::string as_checked(std::string text)
{
    for (size_t at = text.find(" (done)\n"); at != std::string::npos; at = text.find(" (done)\n", at))
        text.replace(at, 7, " (would convert)");
    const size_t summary = text.find(" converted, ");
    if (summary != std::string::npos && text.find(" not converted, ", summary) != std::string::npos)
        text.replace(summary, 12, " would convert, ");
    return text;
}

// --check tells what the real run would do, with its exit status, and
// leaves everything as it found it: each case runs in a directory made
// alike for both, with standard input at its end. Where the run would ask
// and get no answer, --check says "(would ask)" and counts the file as not
// converted, as the run does; an output the run could not write is not
// converted with the reason.
TEST(CheckRun, TellsWhatTheRunWouldDo)
{
    const bool root = ::geteuid() == 0;
    const bool can_mount = root && std::system("unshare -m true >/dev/null 2>&1") == 0;
    const std::string no_answer_b =
        "\nReplace b.pps? [y]: \nNo answer (end of input): b.ps not converted, b.pps kept. "
        "Choose with -f (replace) or -n (keep).\n";
    struct Case {
        const char* what;
        const char* prepare;  // shell commands in the case's directory
        std::vector<std::string> args;
        Shown run;                // the real run
        Shown check;              // --check, where it is not as_checked(run)
        bool read_only = false;   // norvo runs where ro/ is mounted read-only
    };
    const std::string denied_out = "\nCannot open out/b.pps for output!\nPermission denied\n";
    const std::vector<Case> cases = {
        {"new outputs", "", {"*.ps", "pps"},
         {0, "a.ps ==> a.pps (line 1) (done)\nb.ps ==> b.pps (line 1) (done)\n",
          "2 converted, 0 not converted, 0 skipped.\n"},
         {}},
        {"an output that exists and no answer", "echo old > b.pps", {"*.ps", "pps"},
         {2, "a.ps ==> a.pps (line 1) (done)\n", no_answer_b + "1 converted, 1 not converted, 0 skipped.\n"},
         {2, "a.ps ==> a.pps (line 1) (would convert)\nb.ps ==> b.pps (line 1) (would ask)\n",
          "1 would convert, 1 not converted, 0 skipped.\n"}},
        {"one file twice, its output there and no answer", "echo old > a.pps", {"a.ps", "a.ps", "pps"},
         {2, "", "\nReplace a.pps? [y]: \nNo answer (end of input): a.ps not converted, a.pps kept. "
                 "Choose with -f (replace) or -n (keep).\n\nReplace a.pps? [y]: \nNo answer (end of "
                 "input): a.ps not converted, a.pps kept. Choose with -f (replace) or -n (keep).\n"
                 "0 converted, 2 not converted, 0 skipped.\n"},
         {2, "a.ps ==> a.pps (line 1) (would ask)\na.ps ==> a.pps (line 1) (would ask)\n",
          "0 would convert, 2 not converted, 0 skipped.\n"}},
        {"an output that exists, with -f", "echo old > b.pps", {"-f", "*.ps", "pps"},
         {0, "a.ps ==> a.pps (line 1) (done)\nb.ps ==> b.pps (line 1) (done)\n",
          "2 converted, 0 not converted, 0 skipped.\n"},
         {}},
        {"an output that exists, with -n", "echo old > b.pps", {"-n", "*.ps", "pps"},
         {0, "a.ps ==> a.pps (line 1) (done)\n",
          "\nSkipping b.ps: b.pps exists (-n)....\n1 converted, 0 not converted, 1 skipped.\n"},
         {}},
        {"an output name that is a directory", "mkdir b.pps", {"*.ps", "pps"},
         {2, "a.ps ==> a.pps (line 1) (done)\n",
          "\nCannot open b.pps for output!\nIs a directory\n1 converted, 1 not converted, 0 skipped.\n"},
         {}},
        {"an output directory without write permission", "mkdir out && chmod 555 out",
         {"-o", "out", "b.ps", "pps"},
         root ? Shown{0, "b.ps ==> out/b.pps (line 1) (done)\n", ""} : Shown{2, "", denied_out},
         {}},
        {"a file given up", "printf '%060d\\n' 0 > b.ps", {"-40", "*.ps", "pps"},
         {2, "a.ps ==> a.pps (line 1) (done)\n",
          "\nUnable to split line!!\nOffending line:\n" + std::string(40, '0') +
              "\nIt would split with line length 62 (-62).\n"
              "\nCannot convert b.ps: it holds a line that cannot be broken (line 1)!\n"
              "1 converted, 1 not converted, 0 skipped.\n"},
         {}},
        {"two inputs for one output", "echo e > a.eps", {"a.*", "pps"},
         {2, "a.eps ==> a.pps (line 1) (done)\n",
          "\nCannot convert a.ps: its output a.pps was written from a.eps in this run!\n"
          "1 converted, 1 not converted, 0 skipped.\n"},
         {}},
        {"a rerun over its own outputs", "cp a.ps a.pps", {"-f", "a.*", "pps"},
         {0, "a.ps ==> a.pps (line 1) (done)\n",
          "\nSkipping a.pps: it would be its own output....\n1 converted, 0 not converted, 1 skipped.\n"},
         {}},
        {"a file named as its own output", "cp a.ps a.pps", {"a.pps", "pps"},
         {2, "", "\nCannot convert a.pps onto itself!\n"},
         {}},
    };
    std::vector<Case> all = cases;
    if (can_mount) {
        all.push_back({"an output directory on a read-only mount", "mkdir ro", {"-o", "ro", "b.ps", "pps"},
                       {2, "", "\nCannot open ro/b.pps for output!\nRead-only file system\n"}, {}, true});
    } else {
        std::fprintf(stderr, "*** SKIPPED: the read-only mount (needs root and unshare -m)\n");
    }
    for (const Case& c : all) {
        SCOPED_TRACE(c.what);
        Shown got[2];
        for (int checked = 1; checked >= 0; --checked) {
            NorvoRunner norvo;
            norvo.make_dir("w");
            norvo.write("w/a.ps", "a\n");
            norvo.write("w/b.ps", "b\n");
            ASSERT_EQ(sh(norvo, std::string("cd w && ") + (*c.prepare ? c.prepare : "true")), 0);
            // The run as a script, so that it may run where ro/ is mounted
            // read-only (in a mount namespace of its own).
            std::string script = c.read_only ? "mount --bind ro ro && mount -o remount,bind,ro ro && " : "";
            script += norvo_bin + (checked ? " --check" : "");
            for (const std::string& a : c.args) script += " " + shell_quoted(a);
            norvo.write("run.sh", script + "\n");
            const std::string before = snapshot(norvo.path("w"));
            const int status = sh(norvo, std::string("cd w && ") + (c.read_only ? "unshare -m " : "") +
                                             "sh ../run.sh > ../shown.out 2> ../shown.err < /dev/null");
            got[checked] = Shown{status, norvo.read("shown.out"), norvo.read("shown.err")};
            if (checked) {
                EXPECT_EQ(snapshot(norvo.path("w")), before) << "--check leaves all as it was";
            }
        }
        const Shown& check = c.check.exit_code >= 0
                                 ? c.check
                                 : Shown{c.run.exit_code, as_checked(c.run.out), as_checked(c.run.err)};
        EXPECT_EQ(got[0].exit_code, c.run.exit_code);
        EXPECT_EQ(got[0].out, c.run.out);
        EXPECT_EQ(got[0].err, c.run.err);
        EXPECT_EQ(got[1].exit_code, got[0].exit_code) << "the exit status of the real run";
        EXPECT_EQ(got[1].out, check.out);
        EXPECT_EQ(got[1].err, check.err);
    }
}

// The filter never reads what it writes: standard output on the file that
// standard input reads is refused before a byte is read.
TEST(CommandLine, TheFilterRefusesItsOwnInputAsOutput)
{
    NorvoRunner norvo;
    std::string big;
    for (int i = 0; i < 5000; ++i) big += "/a" + std::to_string(i) + " 1 def\n";
    const std::string message = "\nStandard output is the file that standard input reads: norvo - - "
                                "would read what it writes!\n";
    for (const std::string redirection : {"< c.ps >> c.ps", "< c.ps 1<> c.ps"}) {
        SCOPED_TRACE(redirection);
        norvo.write("c.ps", big);
        EXPECT_EQ(sh(norvo, norvo_bin + " - - " + redirection + " 2> err"), 1);
        EXPECT_EQ(norvo.read("c.ps"), big);
        EXPECT_EQ(norvo.read("err"), message);
    }
    norvo.write("c.ps", big);
    EXPECT_EQ(sh(norvo, norvo_bin + " - - < c.ps > d.ps"), 0) << "another file is fine";
    EXPECT_EQ(sh(norvo, "cat c.ps | " + norvo_bin + " - - >> c.ps"), 0) << "a pipe is no file";
}

// A failed write to standard output or error ends the run with exit 1,
// with a message where one can still be written.
TEST(CommandLine, ConsoleWriteFailuresExitOne)
{
    NorvoRunner norvo;
    norvo.write("a.ps", "a\n");
    norvo.write("b.ps", "b\n");
    struct Case { std::string command; std::string err; };
    const std::vector<Case> cases = {
        {" '*.ps' out > /dev/full 2> err", "\nCannot write to standard output!\n"},
        {" --version > /dev/full 2> err", "\nCannot write to standard output!\n"},
        {" --help > /dev/full 2> err", "\nCannot write to standard output!\n"},
        {" - - < a.ps > /dev/full 2> err", "\nOh Oh!  Write error!!\nstandard output: No space left on device\n"},
        {" '*.ps' out -q 2> /dev/full", ""},
        {" nothing.ps out 2> /dev/full", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::remove(norvo.path("err").c_str());
        EXPECT_EQ(sh(norvo, norvo_bin + c.command + " -f"), 1);
        if (!c.err.empty()) {
            EXPECT_EQ(norvo.read("err"), c.err);
        }
    }
}

// A spool of a few thousand PostScript files, cut from what groff makes of
// the system's manual pages: each piece is text of a real generator.
class Spool : public testing::Test {
protected:
    void SetUp() override
    {
        if (!have("groff") || !have("split")) GTEST_SKIP() << "SKIPPED: groff or split is missing";
        norvo.make_dir("spool");
        // ImageMagick's pages, which the interpreter test's generator brings,
        // are left out: the spool stays what it was without them.
        const std::string make =
            "for f in $(ls /usr/share/man/man1/*.1.gz 2>/dev/null | while read -r m; do "
            "case $(readlink -f \"$m\") in *im6*) ;; *) echo \"$m\" ;; esac; done | head -80); "
            "do zcat \"$f\" | "
            "groff -Tps -man 2>/dev/null; done > all.ps && split -l 40 -a 4 "
            "--additional-suffix=.ps all.ps spool/p && rm all.ps && "
            "ls spool | sort | tail -n +3001 | sed 's|^|spool/|' | xargs -r rm";
        ASSERT_EQ(sh(norvo, make), 0);
        // Whether groff's pieces hold a line that -30 cannot break depends
        // on the manual pages installed: one piece that surely does.
        norvo.write("spool/p0_long_name.ps", "/" + std::string(40, 'x') + " 1 def\n");
        files = norvo.list("spool");
        if (files.size() < 1000) GTEST_SKIP() << "SKIPPED: groff made only " << files.size() << " pieces";
    }

    NorvoRunner norvo;
    std::vector<std::string> files;
};

unsigned count_of(const std::string& text, const std::string& word)
{
    unsigned n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

TEST_F(Spool, SummaryOutputDirCheckAndFilesFrom)
{
    // One plain run at a short line length, so that some pieces are given up.
    norvo.make_dir("plain");
    RunResult plain = norvo.run({"-30", "../spool/*.ps", "pps"}, "", false, "plain");
    const unsigned done = count_of(plain.out, "(done)\n");
    const unsigned given_up = count_of(plain.err, "\nCannot convert ");
    ASSERT_GT(done, 0u);
    ASSERT_GT(given_up, 0u) << "the test wants files given up too";
    EXPECT_EQ(plain.exit_code, 2);
    EXPECT_EQ(done + given_up, files.size());
    const std::vector<std::string> err_lines = lines_of(plain.err);
    ASSERT_FALSE(err_lines.empty());
    EXPECT_EQ(err_lines.back(), std::to_string(done) + " converted, " + std::to_string(given_up) +
                                    " not converted, 0 skipped.");

    // -o: the same outputs, in the directory named.
    norvo.make_dir("out");
    RunResult into = norvo.run({"-30", "-o", "out", "spool/*.ps", "pps"});
    EXPECT_EQ(into.exit_code, 2);
    EXPECT_EQ(norvo.list("out"), norvo.list("plain"));
    for (const std::string& name : norvo.list("out"))
        ASSERT_EQ(norvo.read("out/" + name), norvo.read("plain/" + name)) << name;
    // Again with -n: every output is kept, each named once; exit 0 but for
    // the files given up.
    RunResult kept = norvo.run({"-30", "-n", "--output-dir=out", "spool/*.ps", "pps"});
    EXPECT_EQ(count_of(kept.err, " exists (-n)...."), done);
    EXPECT_EQ(kept.out, "");

    // --check: the same verdicts and exit status, nothing written.
    norvo.make_dir("checked");
    RunResult check = norvo.run({"-30", "--check", "../spool/*.ps", "pps"}, "", false, "checked");
    EXPECT_EQ(check.exit_code, plain.exit_code);
    EXPECT_EQ(norvo.list("checked"), std::vector<std::string>{});
    std::string would = plain.out;
    for (size_t at = would.find("(done)"); at != std::string::npos; at = would.find("(done)", at))
        would.replace(at, 6, "(would convert)");
    EXPECT_EQ(check.out, would);
    EXPECT_EQ(check.out, as_checked(plain.out));
    EXPECT_EQ(check.err, as_checked(plain.err));

    // --files-from: the list's order, names as they are; NUL-separated too.
    std::string list, nul_list;
    std::vector<std::string> reversed(files.rbegin(), files.rend());
    for (const std::string& f : reversed) {
        list += "spool/" + f + "\n";
        nul_list += "spool/" + f + std::string(1, '\0');
    }
    norvo.write("list", list);
    norvo.make_dir("listed");
    RunResult listed = norvo.run({"-30", "-o", "listed", "--files-from=list", "pps"});
    EXPECT_EQ(listed.exit_code, 2);
    EXPECT_EQ(norvo.list("listed"), norvo.list("plain"));
    std::vector<std::string> out_lines = lines_of(listed.out);
    ASSERT_FALSE(out_lines.empty());
    const std::string first = reversed.front().substr(0, reversed.front().size() - 3);
    EXPECT_EQ(out_lines.front().find("spool/" + first + ".ps ==> listed/" + first + ".pps"), 0u)
        << "the list's first name comes first: " << out_lines.front();
    RunResult nul = norvo.run({"-30", "--check", "--null", "--files-from=-", "pps"}, nul_list);
    EXPECT_EQ(nul.exit_code, 2);
    EXPECT_EQ(count_of(nul.out, "(would convert)\n"), done);
}

// The README's recipe: a spool spread over several jobs with GNU parallel,
// each job a block of names on its standard input, NUL-separated (--pipe
// cuts its blocks at --recend; its --null is for arguments only); and the
// same through --sshlogin, where ":" is this machine. Each job's lines are
// tagged with its number: more than one norvo ran, each on part of the
// names, every name once, and the outputs equal one run's. (Without the
// check, which gives up the pieces that split cuts inside a string, so
// that every job ends with 0.)
TEST_F(Spool, SpreadWithGnuParallel)
{
    if (!have("parallel")) GTEST_SKIP() << "SKIPPED: GNU parallel is missing (scripts/install-deps.sh)";
    norvo.make_dir("one");
    RunResult one = norvo.run({"--no-verify", "-o", "one", "spool/*.ps", "pps"});
    ASSERT_EQ(one.exit_code, 0) << one.err.substr(0, 400);
    for (const std::string spread : {"-j 4", "-j 2 --sshlogin 2/:"}) {
        SCOPED_TRACE(spread);
        sh(norvo, "rm -rf many && mkdir many");
        const int status = sh(norvo, "find spool -name '*.ps' -print0 | parallel --will-cite -q "
                                     "--pipe --recend '\\0' -N 200 " + spread + " --tagstring '{#}' " +
                                     norvo_bin + " --no-verify -o many --null --files-from=- pps > jobs.out 2> jobs.err");
        EXPECT_EQ(status, 0) << norvo.read("jobs.err").substr(0, 400);
        std::map<std::string, std::vector<std::string>> names_of_job;
        for (const std::string& line : lines_of(norvo.read("jobs.out"))) {
            const size_t tab = line.find('\t');
            const size_t arrow = line.find(" ==> ");
            ASSERT_TRUE(tab != std::string::npos && arrow != std::string::npos) << line;
            names_of_job[line.substr(0, tab)].push_back(line.substr(tab + 1, arrow - tab - 1));
        }
        EXPECT_GT(names_of_job.size(), 1u) << "more than one norvo ran";
        std::multiset<std::string> converted;
        for (const auto& [job, names] : names_of_job) {
            EXPECT_LE(names.size(), 200u) << "job " << job << " took part of the names";
            converted.insert(names.begin(), names.end());
        }
        std::multiset<std::string> spool;
        for (const std::string& f : files) spool.insert("spool/" + f);
        EXPECT_TRUE(converted == spool) << "each name once, in one job";
        EXPECT_EQ(norvo.list("many"), norvo.list("one"));
        for (const std::string& name : norvo.list("one"))
            ASSERT_EQ(norvo.read("many/" + name), norvo.read("one/" + name)) << name;
    }
    EXPECT_GT(norvo.list("one").size(), 1000u);
}

// One run with -j 1 and the same with -j 8, each in a directory of its own
// prepared alike: the outputs, standard output, standard error and exit
// status must be the same byte for byte.
struct JobsCase {
    const char* what;
    const char* prepare;  // shell commands run in both directories first
    const char* run;      // the command; NORVO stands for norvo -j N
};

TEST_F(Spool, EightJobsAsOne)
{
    // A big piece among the others, for the write error under a file size
    // limit of 1 MB (above every other output and the console files); it
    // comes about a quarter into the names' order.
    ASSERT_EQ(sh(norvo, "for i in $(seq 30); do cat spool/paaa*.ps; done > spool/pb_big.ps"), 0);
    const std::string converted_once = norvo_bin + " -30 '../spool/*.ps' pps "
                                       "</dev/null >/dev/null 2>&1; true";
    const JobsCase cases[] = {
        {"files given up", "", "NORVO -30 '../spool/*.ps' pps"},
        {"at line length 80", "", "NORVO '../spool/*.ps' pps"},
        {"existing outputs, questions answered by piped lines", "ONCE",
         "printf 'y\\nn\\n\\nY\\nno\\ny\\n' | NORVO -30 '../spool/*.ps' pps"},
        {"-n", "ONCE", "NORVO -30 -n '../spool/*.ps' pps"},
        {"-f", "ONCE", "NORVO -f '../spool/*.ps' pps"},
        {"--check", "", "NORVO -30 --check '../spool/*.ps' pps"},
        {"--check over existing outputs, no answers", "ONCE", "NORVO -30 --check '../spool/*.ps' pps"},
        {"a rerun over its own outputs", "RERUN", "NORVO -f '*.*' pps"},
        {"--files-from with missing and repeated names",
         "(ls ../spool | sed 's|^|../spool/|'; echo ../spool/nothing.ps; ls ../spool | head -5 | "
         "sed 's|^|../spool/|') > list",
         "NORVO -30 --files-from=list pps"},
        {"a write error", "", "bash -c 'ulimit -f 1000; exec \"$0\" \"$@\"' NORVO '../spool/*.ps' pps"},
    };
    for (const JobsCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string results[2];
        for (int k = 0; k < 2; ++k) {
            const std::string dir = k == 0 ? "j1" : "j8";
            const std::string jobs = k == 0 ? " -j 1" : " -j 8";
            sh(norvo, "rm -rf " + dir + " && mkdir " + dir);
            std::string prepare = c.prepare;
            if (prepare == "ONCE") prepare = converted_once;
            // (The check gives up the pieces that split cuts inside a string.)
            if (prepare == "RERUN")
                prepare = "cp ../spool/*.ps . && { " + norvo_bin + " -f '*.*' pps >/dev/null 2>&1; true; }";
            if (!prepare.empty()) {
                ASSERT_EQ(sh(norvo, "cd " + dir + " && " + prepare), 0);
            }
            std::string run = c.run;
            const size_t at = run.find("NORVO");
            run.replace(at, 5, norvo_bin + jobs);
            const int status = sh(norvo, "cd " + dir + " && { " + run + "; } > ../" + dir +
                                             ".out 2> ../" + dir + ".err");
            results[k] = "exit " + std::to_string(status);
            for (const std::string& name : norvo.list(dir))
                results[k] += "\n== " + name + "\n" + norvo.read(dir + "/" + name);
        }
        EXPECT_EQ(norvo.read("j1.out"), norvo.read("j8.out"));
        EXPECT_EQ(norvo.read("j1.err"), norvo.read("j8.err"));
        EXPECT_TRUE(results[0] == results[1]) << "outputs or exit status differ:\n"
                                              << results[0].substr(0, 300) << "\n--\n"
                                              << results[1].substr(0, 300);
        const std::string err = norvo.read("j1.err");
        if (std::string(c.what) == "a write error") {
            EXPECT_NE(err.find("Write error"), std::string::npos) << err.substr(0, 300);
            EXPECT_EQ(results[0].substr(0, 6), "exit 1");
            EXPECT_EQ(norvo.list("j8").size(), norvo.list("j1").size());
        }
        if (std::string(c.what) == "files given up") {
            EXPECT_NE(err.find("Cannot convert"), std::string::npos);
        }
        if (std::string(c.what).find("questions") != std::string::npos) {
            EXPECT_NE(err.find("No answer (end of input)"), std::string::npos);
        }
        for (const char* dir : {"j1", "j8"}) {
            for (const std::string& name : norvo.list(dir))
                EXPECT_EQ(name.find(".norvo-"), std::string::npos) << dir << "/" << name;
        }
    }
}

// The numbers of jobs that a run refuses, and those it takes.
TEST(Jobs, TheNumberOfJobs)
{
    NorvoRunner norvo;
    norvo.write("a.ps", "a\n");
    for (const char* bad : {"-j0", "-jx", "--jobs=0", "--jobs=129", "--jobs=", "-j"}) {
        SCOPED_TRACE(bad);
        const RunResult r = norvo.run({bad, "a.ps", "out"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(norvo.exists("a.out"), false);
    }
    for (const std::vector<std::string>& good :
         {std::vector<std::string>{"-j", "3"}, {"-j128"}, {"--jobs=2"}, {"-J", "1"}}) {
        std::vector<std::string> args = good;
        args.insert(args.end(), {"-f", "a.ps", "out"});
        const RunResult r = norvo.run(args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, end_line("a.ps", "a.out", 1));
        EXPECT_EQ(norvo.read("a.out"), "a\r\n");
    }
}

// A run with jobs that a signal ends leaves what one job would: the
// outputs of the files shown, no other. Standard output is a pipe that is
// not read, so that the run stops at an end line while its workers have
// linked the outputs of later files in ahead of their turn; those must go
// with the signal. (At most one output may lack its line: the one whose
// line was being written.)
TEST(Jobs, ASignalLeavesTheOutputsOfTheFilesShown)
{
    NorvoRunner norvo;
    const std::string long_part(150, 'a');
    ASSERT_EQ(sh(norvo, "mkdir in out && cd in && seq -f 'f%04g_" + long_part + ".ps' 0 3999 | xargs touch"), 0);
    sh(norvo, "cd out && { " + norvo_bin + " -j 4 '../in/*.ps' pps 2>/dev/null & echo $! > ../pid; wait; } | "
              "{ sleep 1; kill -TERM $(cat ../pid); sleep 0.5; cat > ../shown; }");
    const std::string shown = norvo.read("shown");
    unsigned outputs = 0, unshown = 0;
    for (const std::string& name : norvo.list("out")) {
        EXPECT_EQ(name.find(".norvo-"), std::string::npos) << name;
        ++outputs;
        if (shown.find("==> " + name + " (line") == std::string::npos) ++unshown;
    }
    EXPECT_LT(outputs, 4000u) << "the signal came after the end";
    EXPECT_GT(outputs, 0u);
    EXPECT_LE(unshown, 1u) << outputs << " outputs";
}

// The same command in two directories prepared alike, once with -j 1 and
// once with -j N (NORVO in the command stands for norvo -j N): the
// outputs, standard output, standard error and exit status must be the
// same; the -j 1 run's standard error and every file left (where each
// link leads, a digest of each file's bytes), for more checks.
struct AsOne {
    std::string err;
    std::string files;
};

AsOne expect_as_one(const NorvoRunner& norvo, const std::string& prepare, const std::string& command,
                    const std::string& jobs)
{
    std::string results[2];
    for (int k = 0; k < 2; ++k) {
        const std::string dir = k == 0 ? "one" : "many";
        const std::string run_jobs = k == 0 ? " -j 1" : " -j " + jobs;
        sh(norvo, "rm -rf " + dir + " && mkdir " + dir);
        if (!prepare.empty()) {
            EXPECT_EQ(sh(norvo, "cd " + dir + " && { " + prepare + "; }"), 0) << prepare;
        }
        std::string run = command;
        for (size_t at = run.find("NORVO"); at != std::string::npos; at = run.find("NORVO", at))
            run.replace(at, 5, norvo_bin + run_jobs);
        const int status = sh(norvo, "cd " + dir + " && { " + run + "; } > ../" + dir + ".out 2> ../" +
                                         dir + ".err");
        results[k] = "exit " + std::to_string(status) + "\n";
        if (sh(norvo, "cd " + dir + " && { find . -type l -printf '%p -> %l\\n'; "
                      "find . -type f -print0 | xargs -0 -r md5sum; } | sort > ../" + dir + ".files") == 0)
            results[k] += norvo.read(dir + ".files");
    }
    EXPECT_EQ(norvo.read("one.out"), norvo.read("many.out"));
    EXPECT_EQ(norvo.read("one.err"), norvo.read("many.err"));
    EXPECT_TRUE(results[0] == results[1]) << "outputs or exit status differ:\n"
                                          << results[0].substr(0, 600) << "\n--\n"
                                          << results[1].substr(0, 600);
    return AsOne{norvo.read("one.err"), results[0]};
}

// An input that is, through a link, an output of the same run, earlier or
// later in the order, reads what one job reads: the earlier output once it
// is committed, no file yet for a later one.
TEST(Jobs, InputsThatLeadToOutputsOfTheRun)
{
    NorvoRunner norvo;
    // Seven inputs of 2 MB before the link: a later file's output is made
    // while they are converted.
    const std::string seven =
        "awk 'BEGIN { for (i = 0; i < 45000; i++) print \"/abc 12 def (some text here) show 1 2 moveto\" }' > f0.ps && "
        "for i in 1 2 3 4 5 6; do cp f0.ps f$i.ps; done && printf '/z 1 def\\n' > z.ps";
    const std::string list = "(for i in 0 1 2 3 4 5 6; do echo f$i.ps; done; echo l.ps; echo z.ps) > list";
    struct Case {
        const char* what;
        std::string prepare;
        std::string command;
        const char* err_has;  // what the -j 1 run says
    };
    const Case cases[] = {
        {"a symbolic link to an earlier output that the answer replaces",
         "printf '/a 1 def\\n' > a.ps && ln -s a.out l.ps && echo OLD > a.out",
         "printf 'y\\n' | NORVO a.ps l.ps out", "Replace a.out? [y]: y"},
        {"a hard link to an earlier output, which stays the old file",
         "printf '/a 1 def\\n' > a.ps && echo OLD > a.out && ln a.out l.ps", "NORVO -f a.ps l.ps out", ""},
        {"a symbolic link to a later output, in a list",
         seven + " && ln -s z.out l.ps && " + list, "NORVO --files-from=list out",
         "Cannot open l.ps for input!"},
        {"-o: a symbolic link to a later output in the output directory",
         seven + " && mkdir o && ln -s o/z.out l.ps && " + list, "NORVO -o o --files-from=list out",
         "Cannot open l.ps for input!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AsOne one = expect_as_one(norvo, c.prepare, c.command, "8");
        EXPECT_NE(one.err.find(c.err_has), std::string::npos) << one.err;
    }
}

// However many files are in flight, -j N needs a few descriptors for each
// job: every output exists (each replacement waits for its turn with its
// temporary file), the first input is large, and the limit is that of the
// issue, or one far lower than the jobs would take.
TEST(Jobs, AFewDescriptorsForEachJob)
{
    NorvoRunner norvo;
    ASSERT_EQ(sh(norvo, "mkdir in && cd in && awk 'BEGIN { "
                        "line = \"/abc 12 def (some text here) show 1 2 moveto\"; "
                        "for (i = 0; i < 200000; i++) print line > \"f0000.ps\"; "
                        "for (f = 1; f < 3000; f++) { name = sprintf(\"f%04d.ps\", f); "
                        "for (i = 0; i < 50; i++) print line > name; close(name) } }'"),
              0);
    const std::string old_outputs = "for i in $(seq -f %04g 0 2999); do echo OLD > f$i.out; done";
    struct Case {
        const char* limit;
        const char* jobs;
    };
    for (const Case c : {Case{"64", "8"}, Case{"1024", "128"}, Case{"16", "128"}}) {
        SCOPED_TRACE(std::string("ulimit -n ") + c.limit + ", -j " + c.jobs);
        const AsOne one = expect_as_one(norvo, old_outputs,
                                        std::string("ulimit -n ") + c.limit + " && NORVO -f '../in/*.ps' out",
                                        c.jobs);
        EXPECT_NE(one.err.find("3000 converted, 0 not converted, 0 skipped."), std::string::npos) << one.err.substr(0, 400);
    }
}

}  // namespace
