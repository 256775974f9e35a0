// End-to-end tests: the built norvo in a temporary directory, checked on
// standard output, standard error, exit code and output files, byte for byte.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/cli/command_line.h"
#include "tests/norvo_runner.h"

namespace {

// Has no line end of its own because usage opens with one. That makes banner + usage the exact
// text that --help puts on standard output, and a line end added here would break that comparison.
const std::string banner = "Norvo 3.01";

// The last line of a file given up at a line that no break can shorten.
std::string no_break(const std::string& name, unsigned line)
{
    // The leading line end follows one that hint() already wrote, so an empty line stands between
    // the two messages. In filter mode the name passed is "standard input", and the line number
    // counts from 1.
    return "\nCannot convert " + name + ": it holds a line that cannot be broken (line " +
           std::to_string(line) + ")!\n";
}

// The usage text as the program shows it, with its line end.
const std::string usage = std::string(usage_text) + "\n";

// Off a terminal no failure message has a bell; each begins with a line end.
const std::string split_failure = "\nUnable to split line!!\nOffending line:\n";
// The line that ends the splitter's failure.
std::string hint(unsigned length)
{
    // The length is two more than the bytes that cannot be split, as many as the CR LF that ends
    // an output line: the tests' line of 100 x needs 102.
    return "It would split with line length " + std::to_string(length) + " (-" +
           std::to_string(length) + ").\n";
}
// The last line of a run over more than one file.
std::string summary(unsigned converted, unsigned not_converted, unsigned skipped)
{
    // Counts matched files, not arguments. A specification that matches nothing adds to none of
    // the three numbers although it makes the exit code 2, and a file matched twice counts twice.
    // Runs with a single matched file print no such line.
    return std::to_string(converted) + " converted, " + std::to_string(not_converted) +
           " not converted, " + std::to_string(skipped) + " skipped.\n";
}

// A small document with LF line ends: header, comments, a tab, a string
// holding '%', a Control-D.
const std::string sample =
    "%!PS-Adobe-3.0\n%%Title: x\n/x 1 def % set x\n(a%b) show\t\x04\n";
// Line by line: the header stays; the %%Title line loses its text but keeps its line end; "% set
// x" goes while the blank before it stays; the % inside (a%b) is string data and stays; the tab
// becomes a blank and the Control-D vanishes. Four lines go in and four come out.
const std::string sample_converted = "%!PS-Adobe-3.0\r\n\r\n/x 1 def \r\n(a%b) show \r\n";

// 27 words of "abc " and a line end: 108 bytes without its line end.
std::string long_line()
{
    std::string words;
    for (int i = 0; i < 27; ++i) words += "abc ";
    // Dropping the last blank leaves 27 * 4 - 1 = 107 bytes before the line end. That is over the
    // default length of 80 and under 120, so the length in force decides whether the line is
    // broken.
    words.pop_back();
    return words + "\n";
}

class E2e : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no test sees another's runner. Within one
    // test the files stay from run to run, which is why loops remove an output or supply an
    // answer: an output left behind raises the replace question.
    NorvoRunner norvo;
};

// A usage error says first, in one line, what is wrong; the usage follows.
TEST_F(E2e, TooFewFileArgumentsShowUsage) {
    struct Case { std::vector<std::string> args; std::string why; };
    const std::vector<Case> cases = {
        {{}, "no filelist and no output extension"},
        {{"-80"}, "no filelist and no output extension"},
        {{"a.ps"}, "no output extension"},
        {{"-D", "a.ps"}, "no output extension"},
        {{"--files-from=-"}, "no output extension"},
        {{"--null", "pps"}, "--null needs --files-from"},
        {{"--null", "a.ps", "pps"}, "--null needs --files-from"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        norvo.write("a.ps", sample);
        RunResult r = norvo.run(c.args);
        EXPECT_EQ(r.exit_code, 1) << "a usage error";
        EXPECT_EQ(r.out, "") << "no banner off a terminal";
        EXPECT_EQ(r.err, "\nnorvo: " + c.why + "\n" + usage);
        EXPECT_FALSE(norvo.exists("a.out"));
        EXPECT_FALSE(norvo.exists("a.pps"));
    }
}

TEST_F(E2e, ConvertsOneFile) {
    norvo.write("a.ps", sample);
    RunResult r = norvo.run({"a.ps", "out"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, end_line("a.ps", "a.out", 4));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(norvo.read("a.out"), sample_converted);
    EXPECT_EQ(norvo.read("a.ps"), sample) << "the input is never touched";
}

TEST_F(E2e, ControlDOption) {
    struct Case { std::vector<std::string> options; std::string expected; };
    const std::vector<Case> cases = {
        {{}, "a b\r\n"},         {{"-D"}, "a\x04" "b\r\n"}, {{"-d"}, "a\x04" "b\r\n"},
        {{"/D"}, "a\x04" "b\r\n"}, {{"/d"}, "a\x04" "b\r\n"}, {{"-DD"}, "a\x04" "b\r\n"},
        {{"-fD"}, "a\x04" "b\r\n"}, {{"-Dq"}, "a b\r\n"}, {{"/DV"}, "a b\r\n"},
        {{"-X"}, "a b\r\n"}};
    for (const Case& c : cases) {
        norvo.write("a.ps", "a\x04" "b\n");
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"a.ps", "out"});
        RunResult r = norvo.run(args, "y");
        EXPECT_EQ(r.exit_code, c.options.size() == 1 && c.options[0] == "/DV" ? 2 : 0)
            << "/DV is a path, which names no file";
        EXPECT_EQ(norvo.read("a.out"), c.expected) << (c.options.empty() ? "" : c.options[0]);
        std::remove(norvo.path("a.out").c_str());
    }
}

TEST_F(E2e, NumericOptionsSetTheLineLength) {
    const std::string words = long_line();
    struct Case { std::vector<std::string> options; bool broken; };
    // The last length given counts, so {"-80", "-120"} leaves the 107 bytes whole and the reverse
    // order breaks them. "-00120" must be read as decimal: as octal it would be 64 + 16 = 80, and
    // the line would be broken.
    const std::vector<Case> cases = {
        {{}, true},         {{"-255x"}, false}, {{"-80", "-120"}, false},
        {{"-120", "-80"}, true}, {{"/120"}, false}, {{"-00120"}, false},
        {{"-32767"}, false}};
    for (const Case& c : cases) {
        norvo.write("w.ps", words);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"w.ps", "out"});
        RunResult r = norvo.run(args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::string out = norvo.read("w.out");
        // words ends in LF, so its last byte is cut off before CR LF is added. The unbroken output
        // is then 107 + 2 = 109 bytes, which is words.size() + 1, the bound that the next check
        // uses.
        EXPECT_EQ(out == words.substr(0, words.size() - 1) + "\r\n", !c.broken) << out;
        EXPECT_EQ(out.size() > words.size() + 1, c.broken) << "a break adds one CR LF";
        std::remove(norvo.path("w.out").c_str());
    }
}

// Values are read as typed, without wrap-around: what does not fit is
// refused before anything is converted, and named as typed.
TEST_F(E2e, LineLengthsOutsideTheLimitsAreRefused) {
    norvo.write("x.ps", "abc\n");
    struct Case { std::string option; std::string message; };
    // The message repeats the digits as typed, leading zeros included, but without the sign and
    // without letters behind them: "-0065616" is named 0065616 and "-0x" is named 0. The long
    // values make sure that the number is not cut to 16 or 32 bits on the way.
    const std::vector<Case> cases = {
        {"-32768", "Line length 32768 is too large!"},
        {"-65535", "Line length 65535 is too large!"},
        {"-65616", "Line length 65616 is too large!"},  // once 80, taken modulo 65536
        {"-98304", "Line length 98304 is too large!"},
        {"-4294967376", "Line length 4294967376 is too large!"},  // once 80, modulo 2^32 too
        {"-99999999999999999999999", "Line length 99999999999999999999999 is too large!"},
        {"-0065616", "Line length 0065616 is too large!"},
        {"/65616", "Line length 65616 is too large!"},
        {"-0", "Line length 0 is too small!"},
        {"-000", "Line length 000 is too small!"},
        {"-65536", "Line length 65536 is too large!"},  // once 0: every file failed
        {"-0x", "Line length 0 is too small!"},
        {"-1", "Line length 1 is too small!"},
        {"-6", "Line length 6 is too small!"},  // an octal escape and its continuation need 7
    };
    for (const Case& c : cases) {
        // The bad length is tried alone and between two good ones. Although the last length
        // normally counts, a later -120 does not make up for a bad one before it.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{c.option, "x.ps", "out"},
              std::vector<std::string>{"x.ps", "-80", c.option, "-120", "out"}}) {
            RunResult r = norvo.run(args);
            EXPECT_EQ(r.exit_code, 1) << c.option;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "\n" + c.message + " It must be 7 to 32767.\n");
            EXPECT_FALSE(norvo.exists("x.out")) << c.option;
        }
    }
}

// The smallest line length that a run accepts converts files.
TEST_F(E2e, TheSmallestLineLengthConverts) {
    norvo.write("x.ps", "(\\101\\102) s\n");
    RunResult r = norvo.run({"-7", "x.ps", "out"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The CR LF counts towards the length: the escape \101, the backslash that continues the
    // string and CR LF make 4 + 1 + 2 = 7 bytes. The string is broken only between its escapes,
    // where backslash and line end add nothing to a PostScript string, and the blank before s
    // moves to the next line.
    EXPECT_EQ(norvo.read("x.out"), "(\\\r\n\\101\\\r\n\\102)\r\n s\r\n");
}

TEST_F(E2e, TooManyArgumentsAreRefusedBeforeAnythingElse) {
    norvo.write("x.ps", "abc\n");
    // Parentheses, not braces: this makes 32,766 equal entries. The first and last are then
    // replaced, so 32,764 names that match nothing lie between x.ps and the extension.
    std::vector<std::string> args(32766, "nothing.ps");  // with the program: 32,767 entries
    args.back() = "out";
    args.front() = "x.ps";
    RunResult fits = norvo.run(args);
    EXPECT_EQ(fits.exit_code, 2) << "nothing.ps matches nothing";
    EXPECT_EQ(norvo.read("x.out"), "abc\r\n");

    // The output of the accepted run has to go, or the last check, that the refused run wrote
    // nothing, would find it.
    std::remove(norvo.path("x.out").c_str());
    args.push_back("out");
    RunResult r = norvo.run(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\nToo many arguments: 32767 given, at most 32766 allowed!\n");
    EXPECT_FALSE(norvo.exists("x.out"));
}

// An argument that begins with '/' is an option only when it is a known
// one; an absolute path, tab-completed or from "$PWD", is a file.
TEST_F(E2e, AbsolutePathsAreFileSpecifications) {
    norvo.make_dir("in");
    norvo.make_dir("work");
    norvo.write("in/Abs.PS", "a\x04\n");
    norvo.write("in/b.ps", "b\n");
    // Both specifications reach Abs.PS, since the wildcard ignores case and finds b.ps as well, so
    // there are three matches for two files. /D stands after the names and still applies to them.
    // The last argument is the directory to run in, where the outputs land.
    RunResult r = norvo.run({norvo.path("in/Abs.PS"), norvo.path("in") + "/*.PS", "/D", "out"}, "",
                            false, "work");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, end_line(norvo.path("in/Abs.PS"), "Abs.out", 1) +
                         end_line(norvo.path("in/b.ps"), "b.out", 1));
    EXPECT_EQ(r.err, "\nCannot convert " + norvo.path("in/Abs.PS") + ": its output Abs.out was "
                     "written from " + norvo.path("in/Abs.PS") + " in this run!\n" + summary(2, 1, 0))
        << "Abs.PS is named twice; its output of this run is not replaced";
    EXPECT_EQ(norvo.read("work/Abs.out"), "a\x04\r\n") << "/D is the option";
    EXPECT_EQ(norvo.read("work/b.out"), "b\r\n");
}

TEST_F(E2e, DrivePrefixNamesAnAbsolutePath) {
    norvo.make_dir("in/Deep");
    norvo.make_dir("work");
    norvo.write("in/Deep/Report.PS", "x\n");
    // The two forms differ from the disk in case and the second also in its separators, yet both
    // must find in/Deep/Report.PS. Only the part below the runner's directory is respelled.
    for (const std::string& spec : {"c:" + norvo.path("in/deep/*.ps"), "C:" + norvo.path("IN\\DEEP\\r*.ps")}) {
        // The "y" is for the second round: the first leaves work/Report.out behind, and without an
        // answer the file would not be converted and the exit code would be 2.
        RunResult r = norvo.run({spec, "out"}, "y", false, "work");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, end_line(norvo.path("in/Deep/Report.PS"), "Report.out", 1))
            << "the host path as it is on the disk";
        EXPECT_EQ(norvo.read("work/Report.out"), "x\r\n");
    }
}

TEST_F(E2e, OutputExtension) {
    struct Case { std::string ext; std::string output; };
    // One leading dot is optional and no more than one is absorbed: ".pps" gives a.pps, but "..x"
    // gives a..x. The case of the extension is kept, whatever the case of the input's.
    const std::vector<Case> cases = {{"pps", "a.pps"}, {".pps", "a.pps"}, {"P", "a.P"},
                                     {"..x", "a..x"}};
    for (const Case& c : cases) {
        norvo.write("a.ps", "a\n");
        RunResult r = norvo.run({"a.ps", c.ext});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, end_line("a.ps", c.output, 1));
        EXPECT_EQ(norvo.read(c.output), "a\r\n");
        std::remove(norvo.path(c.output).c_str());
    }
}

// An output is named after its input without the input's last extension,
// as wildcards match extensions: a leading dot begins none, a name
// without another dot is kept whole. The collision check, the notes of -n
// and -o go by the same names.
TEST_F(E2e, OutputsAreNamedAfterTheLastExtension) {
    norvo.make_dir("in");
    norvo.make_dir("out");
    for (const char* name : {"v1.2.final.ps", "my report v1.2.ps", "x.eps", "x.ps", "noext"})
        norvo.write(std::string("in/") + name, "x\n");
    norvo.write("in/.a.ps", "a\n");
    norvo.write("in/.b.ps", "b\n");
    RunResult r = norvo.run({"../in/*.*", "../in/.a.ps", "../in/.b.ps", "pps"}, "", false, "out");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, end_line("../in/.a.ps", ".a.pps", 1) + end_line("../in/.b.ps", ".b.pps", 1) +
                         end_line("../in/my report v1.2.ps", "my report v1.2.pps", 1) +
                         end_line("../in/noext", "noext.pps", 1) +
                         end_line("../in/v1.2.final.ps", "v1.2.final.pps", 1) +
                         end_line("../in/x.eps", "x.pps", 1));
    EXPECT_EQ(r.err, "\nCannot convert ../in/x.ps: its output x.pps was written from ../in/x.eps in "
                     "this run!\n" + summary(6, 1, 0));
    EXPECT_EQ(norvo.list("out"), (std::vector<std::string>{".a.pps", ".b.pps", "my report v1.2.pps",
                                                            "noext.pps", "v1.2.final.pps", "x.pps"}));
    EXPECT_EQ(norvo.read("out/.b.pps"), "b\r\n");

    RunResult kept = norvo.run({"-n", "-o", "out", "in/v1.2.final.ps", "pps"});
    EXPECT_EQ(kept.exit_code, 0);
    EXPECT_EQ(kept.err, "\nSkipping in/v1.2.final.ps: out/v1.2.final.pps exists (-n)....\n");
}

// A rerun over "*.*" meets its own outputs: each that a wildcard matched
// and whose output would be itself is skipped with a note and counts as
// skipped, so that the same run twice (with -f, as from cron) exits 0 both
// times with the same outputs; named as it is, such a file is an error.
TEST_F(E2e, RerunsPass) {
    norvo.write("a.ps", "a\n");
    norvo.write("b.eps", "b\t\n");
    norvo.write("c", "c\n");
    for (const std::string jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        for (const char* output : {"a.pps", "b.pps", "c.pps"}) std::remove(norvo.path(output).c_str());
        RunResult first = norvo.run({"-j", jobs, "-f", "*.*", "pps"});
        EXPECT_EQ(first.exit_code, 0) << first.err;
        EXPECT_EQ(first.err, summary(3, 0, 0));
        const std::vector<std::string> outputs = {norvo.read("a.pps"), norvo.read("b.pps"), norvo.read("c.pps")};
        RunResult again = norvo.run({"-j", jobs, "-f", "*.*", "pps"});
        EXPECT_EQ(again.exit_code, 0);
        EXPECT_EQ(again.out, end_line("a.ps", "a.pps", 1) + end_line("b.eps", "b.pps", 1) +
                                 end_line("c", "c.pps", 1));
        EXPECT_EQ(again.err, "\nSkipping a.pps: it would be its own output....\n"
                             "\nSkipping b.pps: it would be its own output....\n"
                             "\nSkipping c.pps: it would be its own output....\n" + summary(3, 0, 3));
        EXPECT_EQ((std::vector<std::string>{norvo.read("a.pps"), norvo.read("b.pps"), norvo.read("c.pps")}),
                  outputs);
        EXPECT_EQ(norvo.list("").size(), 6u);
    }
    RunResult named = norvo.run({"-f", "a.pps", "pps"});
    EXPECT_EQ(named.exit_code, 2);
    EXPECT_EQ(named.err, "\nCannot convert a.pps onto itself!\n");
    RunResult listed = norvo.run({"-f", "--files-from=-", "pps"}, "a.ps\na.pps\n");
    EXPECT_EQ(listed.exit_code, 2) << "a listed name is named as it is";
    EXPECT_EQ(listed.err, "\nCannot convert a.pps: its output a.pps was written from a.ps in this "
                          "run!\n" + summary(1, 1, 0));
}

// The extension only names the output within the current directory.
TEST_F(E2e, AnExtensionWithAPathIsRefused) {
    norvo.make_dir("deep/work");
    norvo.write("deep/work/a.ps", "a\n");
    // A slash, a backslash or a colon anywhere is enough to refuse the extension, even when it is
    // the only character or the last one. The refusal ends the run with 1 before a.ps is
    // converted.
    for (const std::string ext : {"x/../../escaped", "/tmp/x", "x\\..\\y", "c:x", ":", "a/"}) {
        RunResult r = norvo.run({"a.ps", ext}, "", false, "deep/work");
        EXPECT_EQ(r.exit_code, 1) << ext;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "\nExtension " + ext + " must not contain a path!\n");
    }
    // The refused extension is shown in the message, so its escape character has to come out as
    // the four characters \033 and not reach the terminal as it is.
    RunResult r = norvo.run({"a.ps", "\033[2J/"}, "", false, "deep/work");
    EXPECT_EQ(r.err, "\nExtension \\033[2J/ must not contain a path!\n");
    EXPECT_FALSE(norvo.exists("escaped"));
    EXPECT_FALSE(norvo.exists("deep/escaped"));
    // The listing catches an output under any name in the working directory; the two checks before
    // it look in the directories that "../.." could lead to.
    EXPECT_EQ(std::vector<std::string>{"a.ps"}, norvo.list("deep/work"));
}

TEST_F(E2e, FilesAreConvertedInOrderOfTheirLowerCasedNames) {
    norvo.write("B.PS", "b\n");
    norvo.write("a.ps", "a\n");
    norvo.write("c.Ps", "c\n");
    norvo.write("notes.txt", "n\n");
    // c.ps is named first but converted last, so the order comes from the names and not from the
    // arguments. Sorting by bytes would put B.PS before a.ps, as capitals come first in ASCII. The
    // second match of c.Ps is refused without a question, so the "y" is never asked for.
    RunResult r = norvo.run({"c.ps", "*.PS", "out"}, "y");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, end_line("a.ps", "a.out", 1) + end_line("B.PS", "B.out", 1) +
                         end_line("c.Ps", "c.out", 1));
    EXPECT_EQ(r.err, "\nCannot convert c.Ps: its output c.out was written from c.Ps in this run!\n" +
                         summary(3, 1, 0))
        << "c.Ps is matched twice; its own output of this run is not replaced";
    EXPECT_EQ(norvo.read("B.out"), "b\r\n");
    EXPECT_EQ(norvo.read("c.out"), "c\r\n");
    EXPECT_FALSE(norvo.exists("notes.out"));
}

// Off a terminal each answer is a line, its line end part of it: "n" and
// its line end never answer two questions. y, yes, n and no answer in any
// case, an empty line takes the default shown; any other line skips the
// file with a note that names it.
TEST_F(E2e, ReplaceQuestionAnswers) {
    const std::string no_answer =
        "\nNo answer (end of input): a.ps not converted, a.out kept. Choose with -f (replace) "
        "or -n (keep).\n";
    struct Case { std::string answer; int exit_code; bool replaced; std::string err; };
    const std::string q = "\nReplace a.out? [y]: ";
    const std::string skip = "\nSkipping a.ps ==> a.out....\n";
    const std::string unclear = "\nSkipping a.ps ==> a.out: ";
    const std::vector<Case> cases = {
        {"y\n", 0, true, q + "y\n"},         {"Y\n", 0, true, q + "Y\n"},
        {"yes\n", 0, true, q + "yes\n"},     {"YES\r\n", 0, true, q + "YES\n"},
        {"\r\n", 0, true, q + "\n"},         {"\n", 0, true, q + "\n"},
        {"y", 0, true, q + "y\n"},           {"n\n", 0, false, q + "n\n" + skip},
        {"No\n", 0, false, q + "No\n" + skip},
        {"q\n", 0, false, q + "q\n" + unclear + "\"q\" is not y, yes, n or no....\n"},
        {"yes please\n", 0, false,
         q + "yes please\n" + unclear + "\"yes please\" is not y, yes, n or no....\n"},
        {"", 2, false, q + no_answer}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        norvo.write("a.ps", "new\n");
        norvo.write("a.out", "old");
        RunResult r = norvo.run({"a.ps", "out"}, c.answer);
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.replaced ? end_line("a.ps", "a.out", 1) : "");
        EXPECT_EQ(norvo.read("a.out"), c.replaced ? "new\r\n" : "old");
    }
}

// The answers of a pipe go one to each question, in order: the line end
// after an "n" is no "yes" for the next file (yes n | norvo ...).
TEST_F(E2e, PipedAnswersGoOneToEachQuestion) {
    struct Case { std::string answers; std::string replaced; };
    // In the second row a gets n, b gets y, c gets the empty line and d gets q, hence ".rr.". In
    // the last row only a has an answer; b, c and d meet the end of the input and keep their
    // outputs.
    const std::vector<Case> cases = {
        {"n\nn\nn\nn\n", "...."}, {"n\ny\n\nq\n", ".rr."}, {"y\ny\ny\ny\n", "rrrr"},
        {"n\n", "...."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        for (const char* name : {"a", "b", "c", "d"}) {
            norvo.write(std::string(name) + ".ps", "new\n");
            norvo.write(std::string(name) + ".out", "old");
        }
        RunResult r = norvo.run({"*.ps", "out"}, c.answers);
        std::string replaced;
        for (const char* name : {"a", "b", "c", "d"})
            replaced += norvo.read(std::string(name) + ".out") == "new\r\n" ? 'r' : '.';
        EXPECT_EQ(replaced, c.replaced);
        // The first and last rows leave the same files behind and differ only here: four times "n"
        // is a choice and gives 0, an input that ran out is not and gives 2.
        EXPECT_EQ(r.exit_code, c.answers == "n\n" ? 2 : 0) << "no answer: not converted";
    }
}

// -f replaces without a question, -n keeps every existing output (each
// named once); the last of them counts.
TEST_F(E2e, ForceAndNoClobber) {
    struct Case { std::vector<std::string> options; bool replaced; std::string err; };
    const std::string kept = "\nSkipping b.ps: b.out exists (-n)....\n";
    // With both options given, the later one wins, in either order. The capital -F is taken like
    // -f.
    const std::vector<Case> cases = {
        {{"-f"}, true, ""}, {{"--force"}, true, ""}, {{"-F"}, true, ""},
        {{"-n"}, false, kept}, {{"--no-clobber"}, false, kept}, {{"-f", "-n"}, false, kept},
        {{"-n", "-f"}, true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0]);
        norvo.write("a.ps", "a\n");
        norvo.write("b.ps", long_line());
        norvo.write("b.out", "old");
        // Only b.out may exist at the start of a run: a.ps then shows that -n still converts a
        // file whose output is not there yet, and the summary counts one converted and one
        // skipped.
        std::remove(norvo.path("a.out").c_str());
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"*.ps", "out"});
        // The waiting "n" exposes a question that should not be asked: under -f it would keep
        // b.out, and the check for the replaced output would fail.
        RunResult r = norvo.run(args, "n\n");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, c.err + summary(c.replaced ? 2 : 1, 0, c.replaced ? 0 : 1));
        EXPECT_EQ(norvo.read("a.out"), "a\r\n");
        EXPECT_EQ(norvo.read("b.out") == "old", !c.replaced);
    }
    // -n is no-clobber and -80 a line length, whichever comes first.
    norvo.write("b.out", "old");
    RunResult r = norvo.run({"-n", "-20", "b.ps", "out"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(norvo.read("b.out"), "old");
    // Under -n an existing b.out would be skipped again, so it must be gone for the next run to
    // show that -20 was taken as a length.
    std::remove(norvo.path("b.out").c_str());
    r = norvo.run({"-20", "-n", "b.ps", "out"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("(done)"), std::string::npos);
    // Four words take 15 bytes and with CR LF 17. A fifth would make 19 + 2 = 21, one more than
    // the 20 allowed, so the break comes after the fourth.
    EXPECT_EQ(norvo.read("b.out").find("abc abc abc abc\r\n"), 0u) << "broken at 20";
}

TEST_F(E2e, OutputsGoToTheCurrentDirectory) {
    norvo.make_dir("sub");
    norvo.write("sub/Doc.PS", "d\n");
    // Directory and file name are both matched without regard to case, but the end line and the
    // output use the spelling on the disk: sub/Doc.PS gives Doc.out, not doc.out.
    RunResult r = norvo.run({"SUB/doc.ps", "out"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, end_line("sub/Doc.PS", "Doc.out", 1));
    EXPECT_EQ(norvo.read("Doc.out"), "d\r\n");
    EXPECT_FALSE(norvo.exists("sub/Doc.out"));
}

TEST_F(E2e, QuotedWildcardsAreExpandedByNorvo) {
    norvo.make_dir("ps");
    norvo.write("ps/one.ps", "1\n");
    norvo.write("ps/two.eps", "2\n");
    norvo.write("ps/.hidden.ps", "h\n");
    norvo.make_dir("ps/dir.ps");
    RunResult r = norvo.run({"ps/*.*", "ps/??.ps", "out"}, "");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, end_line("ps/one.ps", "one.out", 1) + end_line("ps/two.eps", "two.out", 1));
    EXPECT_EQ(r.err, "\nNo file matches ps/??.ps\n" + summary(2, 0, 0))
        << "? matches one character or none";
    EXPECT_FALSE(norvo.exists("hidden.out"));
    EXPECT_FALSE(norvo.exists("dir.out"));
}

// A name in a shared directory is what it is: one spelled as a DOS path
// to another file is converted as itself, and nothing it names is read.
TEST_F(E2e, PlantedNamesRedirectNothing) {
    norvo.make_dir("shared");
    norvo.write("secret.ps", "top secret\n");
    const std::string absolute = "c:" + norvo.path("secret.ps");
    std::string dos_absolute = absolute;
    for (char& c : dos_absolute) c = c == '/' ? '\\' : c;
    const std::vector<std::string> planted = {"c:..\\secret.ps", dos_absolute, "x;..;y.ps"};
    for (const std::string& name : planted) norvo.write("shared/" + name, "planted\n");
    RunResult r = norvo.run({"*.ps", "out"}, "", false, "shared");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, summary(3, 0, 0));
    for (const std::string& name : norvo.list("shared")) {
        if (name.size() > 4 && name.substr(name.size() - 4) == ".out") {
            EXPECT_EQ(norvo.read("shared/" + name), "planted\r\n") << name;
        }
    }
    EXPECT_EQ(norvo.list("shared").size(), 6u) << "three inputs, three outputs beside them";
    EXPECT_NE(r.out.find(end_line("c:..\\secret.ps", "c:..\\secret.out", 1)), std::string::npos) << r.out;
    EXPECT_EQ(norvo.read("secret.ps"), "top secret\n");
    EXPECT_FALSE(norvo.exists("secret.out"));
}

TEST_F(E2e, SpecificationsThatMatchNothingAreReported) {
    // An empty argument is a specification like the others and is reported with nothing after
    // "matches". The run goes on past each failure, so the four messages come in the order of the
    // arguments.
    RunResult r = norvo.run({"*.ps", "missing/x.ps", "", "/no/such/dir/x.ps", "out"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\nNo file matches *.ps\n\nNo file matches missing/x.ps\n"
                     "\nNo file matches \n\nNo file matches /no/such/dir/x.ps\n");

    norvo.write("a.ps", "a\n");
    // Only one file is matched here, so no summary follows the message, although two names were
    // given.
    RunResult some = norvo.run({"a.ps", "b.ps", "out"});
    EXPECT_EQ(some.exit_code, 2);
    EXPECT_EQ(some.out, end_line("a.ps", "a.out", 1));
    EXPECT_EQ(some.err, "\nNo file matches b.ps\n");
}

// A name without '*' or '?' names that one file, hidden or not, and
// nothing else; a leading dot is part of the name.
TEST_F(E2e, ANameWithoutWildcardsNamesOneFile) {
    norvo.make_dir("in");
    norvo.make_dir("w");
    norvo.write("in/one.ps", "1\n");
    norvo.write("in/two.ps", "2\n");
    norvo.write("in/.hidden.ps", "h\n");
    RunResult hidden = norvo.run({"../in/.HIDDEN.ps", "q"}, "", false, "w");
    EXPECT_EQ(hidden.exit_code, 0);
    EXPECT_EQ(hidden.err, "");
    EXPECT_EQ(hidden.out, end_line("../in/.hidden.ps", ".hidden.q", 1));
    EXPECT_EQ(norvo.list("w"), (std::vector<std::string>{".hidden.q"}));
    EXPECT_EQ(norvo.read("w/.hidden.q"), "h\r\n");

    RunResult dot = norvo.run({"../in/.ps", "r"}, "", false, "w");
    EXPECT_EQ(dot.exit_code, 2);
    EXPECT_EQ(dot.out, "");
    EXPECT_EQ(dot.err, "\nNo file matches ../in/.ps\n");
    EXPECT_EQ(norvo.list("w"), (std::vector<std::string>{".hidden.q"}));

    // A leading dot begins no extension: ".ps" is a name of its own.
    norvo.write("in/.ps", "d\n");
    RunResult named = norvo.run({"../in/.ps", "r"}, "", false, "w");
    EXPECT_EQ(named.exit_code, 0);
    EXPECT_EQ(named.out, end_line("../in/.ps", ".ps.r", 1));
    EXPECT_EQ(norvo.list("w"), (std::vector<std::string>{".hidden.q", ".ps.r"}));
    EXPECT_EQ(norvo.read("w/.ps.r"), "d\r\n");
}

// A name that names no file to convert says what it names instead; the
// good file beside it is converted and the exit status says 2.
TEST_F(E2e, ANameThatMatchedNothingSaysWhy) {
    norvo.write("good.ps", "g\n");
    norvo.make_dir("dir.ps");
    // Opening a FIFO to read waits until something opens it to write, so a run that tried to
    // convert it would hang here. The kind of file has to be found out without that.
    ASSERT_EQ(::mkfifo(norvo.path("fifo.ps").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("gone.ps", norvo.path("dangling.ps").c_str()), 0);
    // Far longer than a file name can be. The message keeps the first 80 and the last 40
    // characters with dots between them, so it stays readable.
    const std::string too_long(70000, 'x');
    const struct {
        std::string name;
        std::string message;
    } cases[] = {
        {"dir.ps", "dir.ps is a directory, not a file"},
        {"fifo.ps", "fifo.ps is a FIFO, not a file"},
        {"/dev/null", "/dev/null is a device, not a file"},
        {"dangling.ps", "dangling.ps is a link to nothing"},
        {"missing.ps", "No file matches missing.ps"},
        {too_long, "Name too long: " + std::string(80, 'x') + "..." + std::string(40, 'x')},
    };
    for (const auto& c : cases) {
        // Failure messages name the case by at most 20 characters, or the long name would fill the
        // test log with 70,000 of them.
        const std::string shown = c.name.substr(0, 20);
        RunResult r = norvo.run({c.name, "good.ps", "out"});
        EXPECT_EQ(r.exit_code, 2) << shown;
        EXPECT_EQ(r.err, "\n" + c.message + "\n") << shown;
        EXPECT_EQ(r.out, end_line("good.ps", "good.out", 1)) << shown;
        EXPECT_EQ(norvo.read("good.out"), "g\r\n") << shown;
        // An assertion rather than an expectation: if good.out stayed, the next run would ask
        // about replacing it, and the later cases would fail for a reason of their own.
        ASSERT_EQ(std::remove(norvo.path("good.out").c_str()), 0) << shown;
    }
    EXPECT_EQ(norvo.list(""), (std::vector<std::string>{"dangling.ps", "dir.ps", "fifo.ps",
                                                         "good.ps"}));
}

// Root reads every file: the row runs for other users only.
TEST_F(E2e, AFileThatCannotBeReadIsNamedSo) {
    if (::geteuid() == 0) {
        std::fprintf(stderr, "*** SKIPPED: running as root, which can read every file; the "
                             "unreadable name is tested as another user in PathTreeTest.\n");
        GTEST_SKIP() << "running as root, which can read every file";
    }
    norvo.write("good.ps", "g\n");
    norvo.write("secret.ps", "s\n");
    // Mode 0200 leaves the owner write permission only, so the name is found and the reading is
    // what fails.
    ASSERT_EQ(::chmod(norvo.path("secret.ps").c_str(), 0200), 0);
    RunResult r = norvo.run({"secret.ps", "good.ps", "out"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "\nsecret.ps cannot be read: permission denied\n");
    EXPECT_EQ(r.out, end_line("good.ps", "good.out", 1));
    EXPECT_FALSE(norvo.exists("secret.out"));
}

TEST_F(E2e, NeverConvertsAFileOntoItself) {
    norvo.write("Self.PS", sample);
    // Self.PS with the extension PS names its own input, found through a name in another case. The
    // "y" stands ready, so the file survives because of the refusal and not for want of an answer.
    RunResult r = norvo.run({"self.ps", "PS"}, "y");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\nCannot convert Self.PS onto itself!\n");
    EXPECT_EQ(norvo.read("Self.PS"), sample);
}

TEST_F(E2e, OutputThatCannotBeOpenedIsReportedAndTheRestGoesOn) {
    norvo.write("a.ps", "a\n");
    norvo.write("b.ps", "b\n");
    norvo.make_dir("a.out");  // the output cannot be made: no question, the reason
    RunResult r = norvo.run({"*.ps", "out"}, "y");
    EXPECT_EQ(r.exit_code, 2);
    // The reason follows on a line of its own. The file counts as not converted, and b.ps is still
    // done after it.
    EXPECT_EQ(r.err, "\nCannot open a.out for output!\nIs a directory\n" + summary(1, 1, 0));
    EXPECT_EQ(r.out, end_line("b.ps", "b.out", 1));
}

// Off a terminal: one end line for each file done and nothing else, no
// progress however long the file; a file given up gets no end line.
TEST_F(E2e, OffATerminalEachFileGetsOneEndLine) {
    std::string many;
    // A thousand lines would give several progress lines on a terminal, where one comes for each
    // hundred; here the single end line must be the whole output for a.ps.
    for (int i = 0; i < 1000; ++i) many += "x\n";
    norvo.write("a.ps", many);
    norvo.write("b.ps", std::string(100, 'x') + "\n");
    // The open parenthesis only draws a warning: c.ps gets its end line and counts as converted.
    // The exit code 2 comes from b.ps alone.
    norvo.write("c.ps", "(open\n");
    RunResult r = norvo.run({"*.ps", "out"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, end_line("a.ps", "a.out", 1000) + end_line("c.ps", "c.out", 1));
    EXPECT_EQ(r.err, split_failure + std::string(80, 'x') + "\n" + hint(102) + no_break("b.ps", 1) +
                         "\nParentheses nesting != 0 at end of file!\nparen_level = 1\n" +
                         summary(2, 1, 0));
}

TEST_F(E2e, BothStreamsIntoOneFileKeepTheirOrder) {
    RunResult usage_run = norvo.run({}, "", true);
    EXPECT_EQ(usage_run.merged, "\nnorvo: no filelist and no output extension\n" + usage);

    norvo.write("a.ps", "ok\n");
    norvo.write("b.ps", std::string(100, 'x') + "\n");
    norvo.write("c.ps", "(\n");
    norvo.write("a.out", "old");
    RunResult r = norvo.run({"-q", "*.ps", "out"}, "y", true);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.merged, "\nUnknown option -q ignored.\n"
                        "\nReplace a.out? [y]: y\n" + end_line("a.ps", "a.out", 1) + split_failure +
                            std::string(80, 'x') + "\n" + hint(102) + no_break("b.ps", 1) +
                            end_line("c.ps", "c.out", 1) +
                            "\nParentheses nesting != 0 at end of file!\nparen_level = 1\n" +
                            summary(2, 1, 0))
        << "every line ends with a line end";
}

// Options that Norvo does not know are named, and the run goes on as it
// would without them.
TEST_F(E2e, UnknownOptionsAreNamedAndIgnored) {
    norvo.write("w.ps", long_line());
    RunResult plain = norvo.run({"w.ps", "plain"});
    RunResult r = norvo.run({"-x", "w.ps", "-Dq", "-\033[2J", "-", "out"});
    EXPECT_EQ(r.exit_code, 1) << "a lone - is no option: the run stops";
    r = norvo.run({"-x", "w.ps", "-Dq", "-\033[2J", "-80x", "/D", "out"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "\nUnknown option -x ignored.\n"
                     "\nUnknown option -Dq ignored.\n"
                     "\nUnknown option -\\033[2J ignored.\n"
                     "\nOption -80x read as -80.\n");
    EXPECT_EQ(r.out, end_line("w.ps", "w.out", 2));
    EXPECT_EQ(norvo.read("w.out"), norvo.read("w.plain"));
    EXPECT_EQ(plain.exit_code, 0);
}

TEST_F(E2e, HelpAndVersion) {
    norvo.write("a.ps", "a\n");
    // Help wins wherever it stands, even behind "-0", which would otherwise stop the run, and
    // behind "-x", which is not reported. Of help and version the first one given counts, as the
    // list for --version shows from the other side. Asked for, the text goes to standard output
    // with exit code 0; as a usage error it goes to standard error with 1.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"-H"}, {"-?"}, {"/?"},
                                               {"a.ps", "out", "--help"}, {"-0", "-x", "-h", "--version"}}) {
        RunResult r = norvo.run(args);
        EXPECT_EQ(r.exit_code, 0) << args[0];
        EXPECT_EQ(r.out, banner + usage) << args[0];
        EXPECT_EQ(r.err, "");
    }
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--version"}, {"a.ps", "out", "--version", "-h"}}) {
        RunResult r = norvo.run(args);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "Norvo 3.01\n");
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(norvo.exists("a.out")) << "help and version convert nothing";
    RunResult r = norvo.run({"/h", "a.ps", "out"});
    EXPECT_EQ(r.out, end_line("a.ps", "a.out", 1)) << "/h is a path, not help";
}

// "--" ends the options: names that begin with '-' or '/' can follow.
TEST_F(E2e, DoubleDashEndsTheOptions) {
    // The Control-D in the file tells the two readings apart: it would survive if the name had
    // switched on the option -D.
    norvo.write("-D.ps", "a\x04\n");
    RunResult r = norvo.run({"--", "-D.ps", "out"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, end_line("-D.ps", "-D.out", 1));
    EXPECT_EQ(norvo.read("-D.out"), "a\r\n") << "-D.ps is no option";
}

// norvo - - converts standard input onto standard output with every rule of
// the conversion, and nothing else goes to standard output.
TEST_F(E2e, FilterMode) {
    norvo.write("s.ps", sample);
    // The file run supplies the expected bytes, so the filter is held to the same conversion
    // without a second copy of its rules.
    norvo.run({"s.ps", "out"});
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"-", "-"}, {"--", "-", "-"}}) {
        RunResult r = norvo.run(args, sample);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, norvo.read("s.out"));
        EXPECT_EQ(r.err, "");
    }
    // The options apply as they do to files.
    norvo.write("o.ps", long_line() + "a\x04\n");
    norvo.run({"-D", "-20", "o.ps", "out"});
    // An option may also follow the two dashes: -20 stands last and still applies.
    RunResult opts = norvo.run({"-D", "-", "-", "-20"}, long_line() + "a\x04\n");
    EXPECT_EQ(opts.exit_code, 0);
    EXPECT_EQ(opts.out, norvo.read("o.out"));
    EXPECT_NE(opts.out.find("a\x04\r\n"), std::string::npos);
    // Unbroken, the output would be 107 + 2 bytes for the words and 4 for the second line, 113 in
    // all, which is exactly long_line().size() + 5. Anything longer has a break in it.
    EXPECT_GT(opts.out.size(), long_line().size() + 5) << "broken at 20";
    RunResult empty = norvo.run({"-", "-"});
    EXPECT_EQ(empty.exit_code, 0);
    EXPECT_EQ(empty.out, "");
    // A large input arrives whole, the same as from a file.
    std::string big;
    // This makes 388,890 bytes, much more than a pipe usually holds at once, so the input has to
    // be read in many parts while the output is being taken away.
    for (int i = 0; i < 20000; ++i) big += "/a" + std::to_string(i) + " 1 def % c\t\x04\n";
    norvo.write("big.ps", big);
    norvo.run({"big.ps", "out"});
    RunResult b = norvo.run({"-", "-"}, big);
    EXPECT_EQ(b.exit_code, 0);
    // Compared inside EXPECT_TRUE so that a failure does not print both large texts.
    EXPECT_TRUE(b.out == norvo.read("big.out"));
}

// What was written before the input is given up has gone down the pipe;
// the exit code says so.
// A filter whose input is given up writes nothing at all; with --stream,
// what was converted before the piece that gave it up has gone out.
TEST_F(E2e, FilterModeGivesUpWithExitTwo) {
    struct Case { std::string input; std::string streamed; std::string err; };
    const std::vector<Case> cases = {
        {"ok\n" + std::string(100, 'x') + "\n", "ok\r\n",
         split_failure + std::string(80, 'x') + "\n" + hint(102) + no_break("standard input", 2)},
        {std::string("ok\n\0\n", 5), "",
         "\nCannot convert standard input: it holds a NUL byte (line 2)!\n"},
    };
    for (const Case& c : cases) {
        RunResult r = norvo.run({"-", "-"}, c.input);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        r = norvo.run({"--stream", "-", "-"}, c.input);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, c.streamed);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(E2e, ALoneDashWorksOnlyAsAFilter) {
    norvo.write("a.ps", "a\n");
    // Two dashes are the only accepted form: one beside a file or an extension is refused, and so
    // are three. The listing after the loop shows that a.ps was not converted on the way.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-", "out"}, {"a.ps", "-"}, {"-", "-", "-"}, {"a.ps", "-", "out"}}) {
        RunResult r = norvo.run(args, "x\n");
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "\nA lone - works only as norvo [options] - - (standard input to output)!\n");
    }
    EXPECT_EQ(norvo.list(""), std::vector<std::string>{"a.ps"});
    norvo.write("-", "dash\n");
    // The "./" stays in the name shown but not in the output, which is named after the file alone:
    // "-" and the extension.
    RunResult r = norvo.run({"./-", "out"});
    EXPECT_EQ(r.out, end_line("./-", "-.out", 1)) << "a file named - is reached as ./-";
}

// Control characters in a name reach no terminal: they are shown escaped
// wherever the name is shown.
TEST_F(E2e, NamesAreShownEscaped) {
    const std::string name = "\033]0;owned\a\033[31mred.ps";
    const std::string shown = "\\033]0;owned\\007\\033[31mred.ps";
    norvo.write(name, "x\n");
    RunResult r = norvo.run({"*.ps", "out"});
    EXPECT_EQ(r.out, end_line(shown, "\\033]0;owned\\007\\033[31mred.out", 1));
    r = norvo.run({"*.ps", "out"}, "n");
    EXPECT_EQ(r.err, "\nReplace \\033]0;owned\\007\\033[31mred.out? [y]: n\n\nSkipping " + shown +
                         " ==> " + shown.substr(0, shown.size() - 3) + ".out....\n");
    r = norvo.run({"*.ps", "ps"});
    EXPECT_EQ(r.err, "\nSkipping " + shown + ": it would be its own output....\n");
    EXPECT_EQ(r.out.find('\033'), std::string::npos);
    EXPECT_EQ(r.err.find('\033'), std::string::npos);
    // Named as it is (its ';' would part a typed DOS name), it is refused.
    norvo.write("list", name + "\n");
    r = norvo.run({"--files-from=list", "ps"});
    EXPECT_EQ(r.err, "\nCannot convert " + shown + " onto itself!\n");
    EXPECT_EQ(r.err.find('\033'), std::string::npos);
}

}  // namespace

// readhexstring reads the hex digits of a comment inside its data: the
// comments stay as they stand, and --verify finds the output reads the same
// (file and filter mode).
TEST_F(E2e, CommentsInsideReadhexstringDataStayAndVerify) {
    // s takes 7 bytes, which are 14 hex digits, and readhexstring passes over other characters.
    // 0a0b0c gives six, the comment line gives d and e from "inside" and then 0 and d, "0e%c"
    // gives three, and the a of add is the last. Stripping either comment would change the bytes
    // that s receives.
    const std::string input = "%!PS\n/s 7 string def currentfile s readhexstring\n"
                              "0a0b0c\n% inside: 0d\n0e%c\nadd pop pop\n";
    const std::string converted = "%!PS\r\n/s 7 string def currentfile s readhexstring\r\n"
                                  "0a0b0c\r\n% inside: 0d\r\n0e%c\r\nadd pop pop\r\n";
    norvo.write("a.ps", input);
    const RunResult r = norvo.run({"--verify", "a.ps", "out"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(norvo.read("a.out"), converted);
    // As a filter the input cannot be opened a second time by name, yet --verify has to accept the
    // same bytes and leave standard output to the converted text alone.
    const RunResult filter = norvo.run({"--verify", "-", "-"}, input);
    EXPECT_EQ(filter.exit_code, 0) << filter.err;
    EXPECT_EQ(filter.out, converted);
}

// Streams that a procedure reads in a way whose bytes no change may touch:
// the file is given up in file mode and in filter mode, with the check and
// without, and no output is left.
// - A procedure that reads a stream by its count, run with code behind it
//   on its line: Ghostscript reads the body from behind the name.
// - One that reads through /SubFileDecode with an empty string on its line
//   that is not the filter's ("() pop"; the end string is <41>):
//   Ghostscript reads the body's line ends as they stand.
TEST_F(E2e, StreamsReadInAWayNoChangeMayTouchAreGivenUp) {
    const std::string byte_count =
        "\nCannot convert a.ps: it holds data that it reads itself by byte count (readstring, SubFileDecode) (line ";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/stream { dup /Length get currentfile exch () /SubFileDecode filter 100 string readstring pop == } bind def\n"
         "/endstream { } def\n/cdef { (cdef ran) = } def\n/Q { (Q ran) = } def\n"
         "<</Length 2>>stream abcdef\nQ\nendstream\n",
         byte_count + "5)!\n"},
        {"%!PS\n"
         "/stream { dup /Length get currentfile exch () pop <41> /SubFileDecode filter 100 string readstring pop "
         "(read: ) print == } bind def\n"
         "/endstream { } def\n<</Length 3>>stream\na\nb\n1A2A3A4A5A6A\nendstream\n(after) =\n",
         byte_count + "4)!\n"},
    };
    for (const auto& [input, err] : cases) {
        SCOPED_TRACE(input);
        norvo.write("a.ps", input);
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"a.ps", "out"}, {"--verify", "a.ps", "out"}, {"--no-verify", "a.ps", "out"}}) {
            const RunResult r = norvo.run(args);
            EXPECT_EQ(r.exit_code, 2);
            EXPECT_NE(r.err.find(err), std::string::npos) << r.err;
            EXPECT_FALSE(norvo.exists("a.out"));
        }
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"-", "-"}, {"--verify", "-", "-"}, {"--no-verify", "-", "-"}}) {
            const RunResult r = norvo.run(args, input);
            EXPECT_EQ(r.exit_code, 2);
            EXPECT_EQ(r.out, "");
        }
    }
}
