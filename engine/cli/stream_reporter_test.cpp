// StreamReporter: the text of each message, on the console lines or among
// the messages, off a terminal and on one (the bell, the notes' line
// ends), and the question.
#include "engine/cli/stream_reporter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct Said {
    std::string lines;
    std::string messages;
};

Said said(const std::vector<Message>& messages, bool terminal)
{
    std::ostringstream lines, errors;
    StreamReporter reporter(lines, errors, terminal, [](const char*) { return -1; });
    for (const Message& m : messages) reporter.say(m);
    return Said{lines.str(), errors.str()};
}

struct Case {
    const char* name;
    std::vector<Message> said;
    bool terminal;
    std::string lines;
    std::string messages;
};

}  // namespace

TEST(StreamReporter, EachMessageHasItsText)
{
    const std::vector<Case> cases = {
        {"a refusal", {Message::refused("Too many arguments!")}, false, "", "\nToo many arguments!\n"},
        {"a refusal on a terminal rings", {Message::refused("No!")}, true, "", "\a\nNo!\n"},
        {"an option ignored", {Message::ignored("Unknown option -q ignored.")}, false, "",
         "\nUnknown option -q ignored.\n"},
        {"a name that matches nothing", {Message::no_match("No file matches x")}, true, "",
         "\a\nNo file matches x\n"},
        {"the usage, among the messages", {Message::usage("U")}, false, "", "U\n"},
        {"help, on the lines behind the banner", {Message::help("U")}, false, "Norvo 3.01U\n", ""},
        {"the version", {Message::version()}, false, "Norvo 3.01\n", ""},
        {"the banner, without a line end", {Message::banner()}, true, "Norvo 3.01", ""},
        {"the summary", {Message::summary(FileCounts{2, 1, 0})}, false, "",
         "2 converted, 1 not converted, 0 skipped.\n"},
        {"a terminal's last line end", {Message::last_line_end()}, true, "\n", ""},
        {"a progress line, then its end line",
         {Message::begin_progress(), Message::progress("a.ps", "a.out", 100),
          Message::end_line("a.ps", "a.out", 140, ConsoleLines::progress, false)},
         true, "\n\ra.ps ==> a.out (line 100)\ra.ps ==> a.out (line 140) (done)", ""},
        {"a progress line that a give-up ends",
         {Message::progress("a.ps", "a.out", 0), Message::gave_up("a.ps", GiveUp::nul_byte, 0, 3)},
         false, "\ra.ps ==> a.out (line 0) (given up)",
         "\nCannot convert a.ps: it holds a NUL byte (line 3)!\n"},
        {"an end line off a terminal, its names shown escaped",
         {Message::end_line("a\tb.ps", "a\tb.out", 4, ConsoleLines::end_only, false)}, false,
         "a\\011b.ps ==> a\\011b.out (line 4) (done)\n", ""},
        {"the end line of --check", {Message::end_line("a.ps", "a.out", 4, ConsoleLines::end_only, true)},
         false, "a.ps ==> a.out (line 4) (would convert)\n", ""},
        {"no end line in filter mode", {Message::end_line("a", "b", 4, ConsoleLines::none, false)},
         false, "", ""},
        {"the nesting report", {Message::nesting(-2)}, false, "",
         "\nParentheses nesting != 0 at end of file!\nparen_level = -2\n"},
        {"the check's verdict", {Message::check_differs("a.ps", 3, 4)}, false, "",
         "\nCannot convert a.ps: the check found that the output would read differently (line 3 "
         "of the input, line 4 of the output)!\n"},
        {"a line that cannot be split, with its hint", {Message::unable_to_split("xxxx", 102)},
         false, "", "\nUnable to split line!!\nOffending line:\nxxxx\nIt would split with line "
                    "length 102 (-102).\n"},
        {"a line that no length splits", {Message::unable_to_split("xxxx", 0)}, false, "",
         "\nUnable to split line!!\nOffending line:\nxxxx\nNo line length up to 32767 splits it.\n"},
        {"an output written earlier in the run", {Message::written_earlier("b.ps", "a.out", "a.ps")},
         false, "", "\nCannot convert b.ps: its output a.out was written from a.ps in this run!\n"},
        {"onto itself", {Message::onto_itself("a.ps")}, false, "", "\nCannot convert a.ps onto itself!\n"},
        {"the note after a no, off a terminal", {Message::skipping("a.ps", "a.out")}, false, "",
         "\nSkipping a.ps ==> a.out....\n"},
        {"and on a terminal, whose answer ended the line", {Message::skipping("a.ps", "a.out")}, true,
         "", "\nSkipping a.ps ==> a.out...."},
        {"an output kept (-n)", {Message::kept("a.ps", "a.out")}, false, "",
         "\nSkipping a.ps: a.out exists (-n)....\n"},
        {"no answer", {Message::no_answer("a.ps", "a.out")}, false, "",
         "\nNo answer (end of input): a.ps not converted, a.out kept. Choose with -f (replace) or "
         "-n (keep).\n"},
        {"a question said, not asked, shows nothing", {Message::replace_question("a.out")}, false,
         "", ""},
        {"the console's failure, while standard output still takes lines",
         {Message::console_failed()}, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Said got = said(c.said, c.terminal);
        EXPECT_EQ(got.lines, c.lines);
        EXPECT_EQ(got.messages, c.messages);
    }
}

TEST(StreamReporter, TheConsoleFailedIsNamedWhereItStillCanBe)
{
    std::ostringstream lines, errors;
    StreamReporter reporter(lines, errors, false, [](const char*) { return -1; });
    EXPECT_FALSE(reporter.failed());
    lines.setstate(std::ios::badbit);
    EXPECT_TRUE(reporter.failed());
    reporter.say(Message::console_failed());
    EXPECT_EQ(errors.str(), "\nCannot write to standard output!\n");

    std::ostringstream good;
    std::ostringstream broken;
    StreamReporter messages_gone(good, broken, false, [](const char*) { return -1; });
    broken.setstate(std::ios::badbit);
    EXPECT_TRUE(messages_gone.failed());
}

TEST(StreamReporter, TheQuestionIsAskedAndItsAnswerEndsItsLine)
{
    struct AskCase {
        bool terminal;
        int key;
        std::string asked;
        std::string after;  // what the messages show behind the question
    };
    const std::vector<AskCase> cases = {
        {false, 'y', "\nReplace a\\011b.out? [y]: ", "\n"},
        {false, -1, "\nReplace a\\011b.out? [y]: ", ""},
        {true, 'n', "\a\nReplace a\\011b.out? [y]: ", ""},
    };
    for (const AskCase& c : cases) {
        std::ostringstream lines, errors;
        std::string asked;
        StreamReporter reporter(lines, errors, c.terminal, [&](const char* question) {
            asked = question;
            return c.key;
        });
        EXPECT_EQ(reporter.ask(Message::replace_question("a\tb.out")), c.key);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(errors.str(), c.after);
        EXPECT_EQ(lines.str(), "");
    }
}

// On a narrow terminal the names get at least the least room: a name that
// fits it stays whole, a longer one keeps its beginning and its end.
TEST(StreamReporter, NamesOnANarrowTerminalKeepTheLeastRoom)
{
    struct FitCase {
        unsigned columns;
        const char* input;
        const char* output;
        std::string line;
    };
    const std::vector<FitCase> cases = {
        {40, "a.ps", "a.out", "\ra.ps ==> a.out (line 100)"},
        {40, "abcdefghijklmnop.ps", "a.out", "\rabc....ps ==> a.out (line 100)"},
        {40, "abcdefghijklmnop.ps", "abcdefghijklmnop.out", "\rabc....ps ==> abc...out (line 100)"},
        {80, "abcdefghijklmnop.ps", "abcdefghijklmnop.out",
         "\rabcdefghijklmnop.ps ==> abcdefghijklmnop.out (line 100)"},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::ostringstream lines, errors;
        StreamReporter reporter(lines, errors, true, [](const char*) { return -1; });
        reporter.fit_to(c.columns);
        reporter.say(Message::progress(c.input, c.output, 100));
        EXPECT_EQ(lines.str(), c.line);
    }
}
