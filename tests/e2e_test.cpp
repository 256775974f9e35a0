// End-to-end tests: the built norvo in a temporary directory, checked on
// standard output, standard error, exit code and output files, byte for byte.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/norvo_runner.h"

namespace {

const std::string banner = "Norvo 3.01";

const std::string usage =
    "\n"
    "---------------------------------------------------------------------------\n"
    " Norvo:   Massage PostScript output to enable journeys through various \n"
    "          computers in a printable state.\n"
    "\n"
    " Use:     norvo [options] filelist outext\n"
    "\n"
    " where outext is the extension for output files.  Output file names are\n"
    " a concatenation of the input file name (minus extension) and outext.\n"
    "\n"
    " Options: -D    Leave control-D's intact\n"
    "          -nnn  Desired output line length (default=80)\n"
    "\n"
    " Example: norvo -255 c:/foo/*.ps pps -D\n"
    "\n"
    " Norvo performs the following actions:\n"
    "        * Lines are broken to N bytes or less, at an appropriate place\n"
    "          to preserve valid PostScript commands. \n"
    "        * Inline comments are stripped.\n"
    "        * Control-D's are stripped (optional)\n"
    "        * Lone carriage returns are replaced by CR+LF.\n"
    "        * Tabs are replaced by a space.\n"
    " Please direct comments, problems, etc. to norvo@example.org\n"
    "---------------------------------------------------------------------------";

const std::string split_failure = "\a\nUnable to split line!!\nOffending line:\n";

// A small document with LF line ends: header, comments, a tab, a string
// holding '%', a Control-D.
const std::string sample =
    "%!PS-Adobe-3.0\n%%Title: x\n/x 1 def % set x\n(a%b) show\t\x04\n";
const std::string sample_converted = "%!PS-Adobe-3.0\r\n\r\n/x 1 def \r\n(a%b) show \r\n";

class E2e : public testing::Test {
protected:
    NorvoRunner norvo;
};

TEST_F(E2e, TooFewFileArgumentsShowUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {}, {"a.ps"}, {"-D", "a.ps"}, {"-80"}, {"/ps/a.ps", "out"}};
    for (const auto& args : cases) {
        norvo.write("a.ps", sample);
        RunResult r = norvo.run(args);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, banner);
        EXPECT_EQ(r.err, usage);
        EXPECT_FALSE(norvo.exists("a.out"));
    }
}

TEST_F(E2e, ConvertsOneFile) {
    norvo.write("a.ps", sample);
    RunResult r = norvo.run({"a.ps", "out"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, banner + console_lines("a.ps", "a.out", {0}, 4));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(norvo.read("a.out"), sample_converted);
    EXPECT_EQ(norvo.read("a.ps"), sample) << "the input is never touched";
}

TEST_F(E2e, ControlDOption) {
    struct Case { std::vector<std::string> options; std::string expected; };
    const std::vector<Case> cases = {
        {{}, "ab\r\n"},          {{"-D"}, "a\x04" "b\r\n"}, {{"-d"}, "a\x04" "b\r\n"},
        {{"/D"}, "a\x04" "b\r\n"}, {{"/d"}, "a\x04" "b\r\n"}, {{"-DD"}, "ab\r\n"},
        {{"-X"}, "ab\r\n"},      {{"-"}, "ab\r\n"}};
    for (const Case& c : cases) {
        norvo.write("a.ps", "a\x04" "b\n");
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"a.ps", "out"});
        RunResult r = norvo.run(args, "y");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(norvo.read("a.out"), c.expected) << (c.options.empty() ? "" : c.options[0]);
        std::remove(norvo.path("a.out").c_str());
    }
}

TEST_F(E2e, NumericOptionsSetTheLineLength) {
    // 27 words of "abc " and a line end: 108 bytes without its line end.
    std::string words;
    for (int i = 0; i < 27; ++i) words += "abc ";
    words.pop_back();
    struct Case { std::vector<std::string> options; bool broken; };
    const std::vector<Case> cases = {
        {{}, true},         {{"-255x"}, false}, {{"-80", "-120"}, false},
        {{"-120", "-80"}, true}, {{"-65616"}, true},  // 65616 mod 65536 is 80
        {{"-32767"}, false}};
    for (const Case& c : cases) {
        norvo.write("w.ps", words + "\n");
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"w.ps", "out"});
        RunResult r = norvo.run(args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::string out = norvo.read("w.out");
        EXPECT_EQ(out == words + "\r\n", !c.broken) << out;
        EXPECT_EQ(out.size() > words.size() + 2, c.broken) << "a break adds one CR LF";
        std::remove(norvo.path("w.out").c_str());
    }
}

std::string no_break(const std::string& name, unsigned line) {
    return "\a\nCannot convert " + name + ": it holds a line that cannot be broken (line " +
           std::to_string(line) + ")!\n";
}

TEST_F(E2e, LineLengthZeroGivesEveryFileUp) {
    norvo.write("e.ps", "");
    norvo.write("x.ps", "abc\n");
    RunResult r = norvo.run({"-0", "*.ps", "out"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, banner + "\n\re.ps ==> e.out (line 0)" + "\n\rx.ps ==> x.out (line 0)");
    EXPECT_EQ(r.err, split_failure + "\n" + no_break("e.ps", 1) + split_failure + "\n" +
                         no_break("x.ps", 1));
    EXPECT_FALSE(norvo.exists("e.out")) << "a file given up leaves no output";
    EXPECT_FALSE(norvo.exists("x.out"));
}

TEST_F(E2e, LineLengthsBeyondTheLimitAreRefused) {
    norvo.write("x.ps", "abc\n");
    for (std::string option : {"-32768", "-65535", "-98304"}) {
        RunResult r = norvo.run({option, "x.ps", "out"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, banner);
        unsigned value = static_cast<unsigned>(std::stoul(option.substr(1)) % 65536);
        EXPECT_EQ(r.err, "\a\nLine length " + std::to_string(value) + " is too large!\n");
        EXPECT_FALSE(norvo.exists("x.out"));
    }
}

TEST_F(E2e, TooManyArgumentsAreRefusedBeforeAnythingElse) {
    norvo.write("x.ps", "abc\n");
    std::vector<std::string> args(32766, "nothing.ps");  // with the program: 32,767 entries
    args.back() = "out";
    args.front() = "x.ps";
    RunResult fits = norvo.run(args);
    EXPECT_EQ(fits.exit_code, 2) << "nothing.ps matches nothing";
    EXPECT_EQ(norvo.read("x.out"), "abc\r\n");

    std::remove(norvo.path("x.out").c_str());
    args.push_back("out");
    RunResult r = norvo.run(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "") << "not even the banner";
    EXPECT_EQ(r.err, "\a\nToo many arguments: 32767 given, at most 32766 allowed!\n");
    EXPECT_FALSE(norvo.exists("x.out"));
}

TEST_F(E2e, SpecificationBeginningWithSlashIsAnOption) {
    norvo.write("a.ps", "a\n");
    norvo.write("b.ps", "b\n");
    RunResult r = norvo.run({norvo.path("a.ps"), "b.ps", "out"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, banner + console_lines("b.ps", "b.out", {0}, 1));
    EXPECT_FALSE(norvo.exists("a.out"));
}

TEST_F(E2e, DrivePrefixNamesAnAbsolutePath) {
    norvo.make_dir("in/Deep");
    norvo.make_dir("work");
    norvo.write("in/Deep/Report.PS", "x\n");
    RunResult r = norvo.run({"c:" + norvo.path("in/deep/*.ps"), "out"}, "", false, "work");
    EXPECT_EQ(r.exit_code, 0);
    std::string shown = "c:" + norvo.path("in/deep/report.ps");
    for (char& c : shown) c = c == '/' ? '\\' : static_cast<char>(std::tolower(c));
    EXPECT_EQ(r.out, banner + console_lines(shown, "report.out", {0}, 1));
    EXPECT_EQ(norvo.read("work/report.out"), "x\r\n");
}

TEST_F(E2e, OutputExtension) {
    struct Case { std::string ext; std::string output; };
    const std::vector<Case> cases = {{"pps", "a.pps"}, {".pps", "a.pps"}, {"", "a."}, {"P", "a.P"}};
    for (const Case& c : cases) {
        norvo.write("a.ps", "a\n");
        RunResult r = norvo.run({"a.ps", c.ext});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, banner + console_lines("a.ps", c.output, {0}, 1));
        EXPECT_EQ(norvo.read(c.output), "a\r\n");
        std::remove(norvo.path(c.output).c_str());
    }
}

TEST_F(E2e, FilesAreConvertedInOrderOfTheirLowerCasedNames) {
    norvo.write("B.PS", "b\n");
    norvo.write("a.ps", "a\n");
    norvo.write("c.Ps", "c\n");
    norvo.write("notes.txt", "n\n");
    RunResult r = norvo.run({"c.ps", "*.PS", "out"}, "y");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, banner + console_lines("a.ps", "a.out", {0}, 1) +
                         console_lines("b.ps", "b.out", {0}, 1) +
                         console_lines("c.ps", "c.out", {0}, 1));
    EXPECT_EQ(r.err, "\a\nCannot convert c.ps: its output c.out was written from c.ps in this run!\n")
        << "c.ps is matched twice; its own output of this run is not replaced";
    EXPECT_EQ(norvo.read("b.out"), "b\r\n");
    EXPECT_EQ(norvo.read("c.out"), "c\r\n");
    EXPECT_FALSE(norvo.exists("notes.out"));
}

TEST_F(E2e, ReplaceQuestionAnswers) {
    struct Case { std::string answer; bool replaced; std::string echo; };
    const std::vector<Case> cases = {
        {"y", true, "y"}, {"Y", true, "Y"}, {"\r", true, "\r"}, {"\n", true, "\n"},
        {"n", false, "n"}, {"q", false, "q"}, {"", false, ""}};
    for (const Case& c : cases) {
        norvo.write("a.ps", "new\n");
        norvo.write("a.out", "old");
        RunResult r = norvo.run({"a.ps", "out"}, c.answer);
        EXPECT_EQ(r.exit_code, 0);
        std::string question = "\a\nReplace a.out? [y]: " + c.echo;
        if (c.replaced) {
            EXPECT_EQ(r.err, question);
            EXPECT_EQ(r.out, banner + console_lines("a.ps", "a.out", {0}, 1));
            EXPECT_EQ(norvo.read("a.out"), "new\r\n");
        } else {
            EXPECT_EQ(r.err, question + "\nSkipping a....");
            EXPECT_EQ(r.out, banner);
            EXPECT_EQ(norvo.read("a.out"), "old");
        }
    }
}

TEST_F(E2e, OutputsGoToTheCurrentDirectory) {
    norvo.make_dir("sub");
    norvo.write("sub/Doc.PS", "d\n");
    RunResult r = norvo.run({"SUB/doc.ps", "out"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, banner + console_lines("sub\\doc.ps", "doc.out", {0}, 1));
    EXPECT_EQ(norvo.read("doc.out"), "d\r\n");
    EXPECT_FALSE(norvo.exists("sub/doc.out"));
}

TEST_F(E2e, QuotedWildcardsAreExpandedByNorvo) {
    norvo.make_dir("ps");
    norvo.write("ps/one.ps", "1\n");
    norvo.write("ps/two.eps", "2\n");
    norvo.write("ps/.hidden.ps", "h\n");
    norvo.make_dir("ps/dir.ps");
    RunResult r = norvo.run({"ps/*.*", "ps/??.ps", "out"}, "");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, banner + console_lines("ps\\one.ps", "one.out", {0}, 1) +
                         console_lines("ps\\two.eps", "two.out", {0}, 1));
    EXPECT_EQ(r.err, "\a\nNo file matches ps/??.ps\n") << "? matches one character or none";
    EXPECT_FALSE(norvo.exists("hidden.out"));
    EXPECT_FALSE(norvo.exists("dir.out"));
}

TEST_F(E2e, SpecificationsThatMatchNothingAreReported) {
    RunResult r = norvo.run({"*.ps", "missing/x.ps", "", "out"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.err, "\a\nNo file matches *.ps\n\a\nNo file matches missing/x.ps\n"
                     "\a\nNo file matches \n");

    norvo.write("a.ps", "a\n");
    RunResult some = norvo.run({"a.ps", "b.ps", "out"});
    EXPECT_EQ(some.exit_code, 2);
    EXPECT_EQ(some.out, banner + console_lines("a.ps", "a.out", {0}, 1));
    EXPECT_EQ(some.err, "\a\nNo file matches b.ps\n");
}

TEST_F(E2e, NeverConvertsAFileOntoItself) {
    norvo.write("Self.PS", sample);
    RunResult r = norvo.run({"self.ps", "PS"}, "y");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, banner);
    EXPECT_EQ(r.err, "\a\nCannot convert self.ps onto itself!\n");
    EXPECT_EQ(norvo.read("Self.PS"), sample);
}

TEST_F(E2e, OutputThatCannotBeOpenedIsReportedAndTheRestGoesOn) {
    norvo.write("a.ps", "a\n");
    norvo.write("b.ps", "b\n");
    norvo.make_dir("a.out");  // the output cannot be made: no question, the reason
    RunResult r = norvo.run({"*.ps", "out"}, "y");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "\a\nCannot open a.out for output!\nIs a directory\n");
    EXPECT_EQ(r.out, banner + console_lines("b.ps", "b.out", {0}, 1));
}

TEST_F(E2e, BothStreamsIntoOneFileKeepTheirOrder) {
    RunResult usage_run = norvo.run({}, "", true);
    EXPECT_EQ(usage_run.merged, banner + usage);

    norvo.write("a.ps", "ok\n");
    norvo.write("b.ps", std::string(100, 'x') + "\n");
    norvo.write("a.out", "old");
    RunResult r = norvo.run({"*.ps", "out"}, "y", true);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.merged, banner + "\a\nReplace a.out? [y]: y" +
                            console_lines("a.ps", "a.out", {0}, 1) +
                            "\n\rb.ps ==> b.out (line 0)" + split_failure +
                            std::string(80, 'x') + "\n" + no_break("b.ps", 1));
}

}  // namespace
