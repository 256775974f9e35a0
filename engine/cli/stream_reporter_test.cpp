// StreamReporter: the text of each message, on the console lines or among
// the messages, off a terminal and on one (the bell, the notes' line
// ends), and the question.
#include "engine/cli/stream_reporter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// What one run left in each stream, kept apart so that a case can show both where a text went and
// that nothing strayed into the other stream.
struct Said {
    std::string lines;
    std::string messages;
};

// Says all the messages to one reporter, in their order, so that what one leaves behind, such as a
// standing progress line, is there when the next comes. The Ask function gives a default reply and
// serves only to build the reporter, since say() is what is tested here and ask() has its own test
// below.
Said said(const std::vector<Message>& messages, bool terminal)
{
    std::ostringstream lines, errors;
    StreamReporter reporter(lines, errors, terminal, [](const char*) { return Console::Reply{}; });
    for (const Message& m : messages) reporter.say(m);
    return Said{lines.str(), errors.str()};
}

// One row of the table: the messages to say, and the whole text expected in each stream. An empty
// string is an expectation too: that stream must have got nothing.
struct Case {
    const char* name;
    // More than one message where the text depends on what stands before it: a give-up alone
    // writes to the messages, while one behind a progress line also ends that line among the
    // console lines.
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
        {"the summary", {Message::summary(FileCounts{2, 1, 0}, false)}, false, "",
         "2 converted, 1 not converted, 0 skipped.\n"},
        {"the summary of --check", {Message::summary(FileCounts{2, 1, 3}, true)}, false, "",
         "2 would convert, 1 not converted, 3 skipped.\n"},
        {"a terminal's last line end", {Message::last_line_end()}, true, "\n", ""},
        {"a progress line, then its end line",
         {Message::begin_progress(), Message::progress("a.ps", "a.out", 100),
          Message::end_line("a.ps", "a.out", 140, ConsoleLines::progress, Ending::done)},
         true, "\n\ra.ps ==> a.out (line 100)\ra.ps ==> a.out (line 140) (done)", ""},
        {"a progress line that a give-up ends names the give-up's line",
         {Message::progress("a.ps", "a.out", 0), Message::gave_up("a.ps", GiveUp::nul_byte, 0, 3)},
         false, "\ra.ps ==> a.out (line 0)\ra.ps ==> a.out (line 3) (given up)",
         "\nCannot convert a.ps: it holds a NUL byte (line 3)!\n"},
        {"and so does one that the splitter ends, before its give-up",
         {Message::progress("a.ps", "a.out", 0), Message::unable_to_split("xx", 0, 2),
          Message::gave_up("a.ps", GiveUp::no_break_place, 0, 2)},
         false, "\ra.ps ==> a.out (line 0)\ra.ps ==> a.out (line 2) (given up)",
         "\nUnable to split line!!\nOffending line:\nxx\nNo line length up to 32767 splits it.\n"
         "\nCannot convert a.ps: it holds a line that cannot be broken (line 2)!\n"},
        {"and the check's verdict, with the input's line",
         {Message::progress("a.ps", "a.out", 100), Message::check_differs("a.ps", 7, 9)}, false,
         "\ra.ps ==> a.out (line 100)\ra.ps ==> a.out (line 7) (given up)",
         "\nCannot convert a.ps: the check found that the output would read differently (line 7 "
         "of the input, line 9 of the output)!\n"},
        {"a write error ends it as it stands",
         {Message::progress("a.ps", "a.out", 100), Message::write_error("a.out", 28)}, false,
         "\ra.ps ==> a.out (line 100) (given up)",
         "\nOh Oh!  Write error!!\na.out: No space left on device\n"},
        {"an end line off a terminal, its names shown escaped",
         {Message::end_line("a\tb.ps", "a\tb.out", 4, ConsoleLines::end_only, Ending::done)}, false,
         "a\\011b.ps ==> a\\011b.out (line 4) (done)\n", ""},
        {"the end line of --check",
         {Message::end_line("a.ps", "a.out", 4, ConsoleLines::end_only, Ending::would_convert)},
         false, "a.ps ==> a.out (line 4) (would convert)\n", ""},
        {"the end line of --check where the run would ask",
         {Message::end_line("a.ps", "a.out", 4, ConsoleLines::end_only, Ending::would_ask)},
         false, "a.ps ==> a.out (line 4) (would ask)\n", ""},
        {"no end line in filter mode",
         {Message::end_line("a", "b", 4, ConsoleLines::none, Ending::done)}, false, "", ""},
        {"the nesting report", {Message::nesting(-2)}, false, "",
         "\nParentheses nesting != 0 at end of file!\nparen_level = -2\n"},
        {"the check's verdict", {Message::check_differs("a.ps", 3, 4)}, false, "",
         "\nCannot convert a.ps: the check found that the output would read differently (line 3 "
         "of the input, line 4 of the output)!\n"},
        {"a line that cannot be split, with its hint", {Message::unable_to_split("xxxx", 102, 1)},
         false, "", "\nUnable to split line!!\nOffending line:\nxxxx\nIt would split with line "
                    "length 102 (-102).\n"},
        {"a line that no length splits", {Message::unable_to_split("xxxx", 0, 1)}, false, "",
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
        {"an answer that is neither yes nor no, named as typed",
         {Message::unclear_answer("a.ps", "a.out", "maybe\033")}, false, "",
         "\nSkipping a.ps ==> a.out: \"maybe\\033\" is not y, yes, n or no....\n"},
        {"a wildcard's match that is its own output",
         {Message::own_output("a.pps")}, false, "",
         "\nSkipping a.pps: it would be its own output....\n"},
        {"no answer", {Message::no_answer("a.ps", "a.out")}, false, "",
         "\nNo answer (end of input): a.ps not converted, a.out kept. Choose with -f (replace) or "
         "-n (keep).\n"},
        {"a question said, not asked, shows nothing", {Message::replace_question("a.out")}, false,
         "", ""},
        {"the console's failure, while standard output still takes lines",
         {Message::console_failed()}, false, "", ""},
    };
    // Each row gets a reporter of its own through said(), so no progress line carries over from
    // one row to the next. The EXPECT checks let the later rows run after a mismatch, and the
    // trace names the row that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Said got = said(c.said, c.terminal);
        EXPECT_EQ(got.lines, c.lines);
        EXPECT_EQ(got.messages, c.messages);
    }
}

// Each half breaks one of the two streams and leaves the other good, since failed() has to notice
// either. Only the first half can look at the text, because there the messages still take it.
TEST(StreamReporter, TheConsoleFailedIsNamedWhereItStillCanBe)
{
    std::ostringstream lines, errors;
    StreamReporter reporter(lines, errors, false, [](const char*) { return Console::Reply{}; });
    EXPECT_FALSE(reporter.failed());
    // Setting badbit stands in for a console that takes no more output: a later flush or write on
    // the stream leaves it failed, which is what failed() looks for. The message said next must
    // then reach the other stream, whereas in the table above, with the lines still good, it shows
    // nothing.
    lines.setstate(std::ios::badbit);
    EXPECT_TRUE(reporter.failed());
    reporter.say(Message::console_failed());
    EXPECT_EQ(errors.str(), "\nCannot write to standard output!\n");

    std::ostringstream good;
    std::ostringstream broken;
    StreamReporter messages_gone(good, broken, false, [](const char*) { return Console::Reply{}; });
    broken.setstate(std::ios::badbit);
    EXPECT_TRUE(messages_gone.failed());
}

// The question's text goes to the Ask function and not to a stream, so the two are checked apart:
// what the function was given, and what the reporter wrote itself once the reply was there.
TEST(StreamReporter, TheQuestionIsAskedAndItsAnswerEndsItsLine)
{
    using Reply = Console::Reply;
    struct AskCase {
        bool terminal;
        Reply reply;
        std::string asked;
        std::string after;  // what the messages show behind the question
        Answer::Kind kind;
    };
    // Off a terminal a reply of yes or unclear is followed by one line end among the messages, but
    // the default reply, which comes back as Answer::Kind::none, gets none. On a terminal the
    // question starts with the bell and nothing is written behind the answer. The tab in the name
    // is shown as \011 in each row.
    const std::vector<AskCase> cases = {
        {false, Reply{Reply::Kind::yes, ""}, "\nReplace a\\011b.out? [y]: ", "\n", Answer::Kind::yes},
        {false, Reply{Reply::Kind::unclear, "maybe"}, "\nReplace a\\011b.out? [y]: ", "\n",
         Answer::Kind::unclear},
        {false, Reply{}, "\nReplace a\\011b.out? [y]: ", "", Answer::Kind::none},
        {true, Reply{Reply::Kind::no, ""}, "\a\nReplace a\\011b.out? [y]: ", "", Answer::Kind::no},
    };
    for (const AskCase& c : cases) {
        std::ostringstream lines, errors;
        std::string asked;
        // Copies the question into a string of the test's own, so that the comparison after ask()
        // returns does not depend on how long the reporter keeps the text that the pointer leads
        // to.
        StreamReporter reporter(lines, errors, c.terminal, [&](const char* question) {
            asked = question;
            return c.reply;
        });
        const Answer answer = reporter.ask(Message::replace_question("a\tb.out"));
        EXPECT_EQ(answer.kind, c.kind);
        // The typed text has to come through unchanged, "maybe" in the unclear row, because the
        // note about an unclear answer quotes it.
        EXPECT_EQ(answer.typed, c.reply.typed);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(errors.str(), c.after);
        EXPECT_EQ(lines.str(), "");
    }
}

namespace {

// What a terminal of columns shows of the lines: the text behind each
// carriage return.
std::vector<std::string> shown_lines(const std::string& written)
{
    std::vector<std::string> lines;
    // The loop steps by setting at to the next carriage return, so the text before the first one
    // is left out. For "\ra\rbc" it finds 0 and 2: the first piece has length 2 - 0 - 1 = 1, "a".
    // No third one follows, so npos is passed on as the length and the last piece runs to the end,
    // "bc".
    for (size_t at = written.find('\r'); at != std::string::npos;) {
        const size_t next = written.find('\r', at + 1);
        lines.push_back(written.substr(at + 1, next == std::string::npos ? next : next - at - 1));
        at = next;
    }
    return lines;
}

}  // namespace

// On a narrow terminal the names share what the line leaves beside its
// count and its ending: a name that fits stays whole, the output's keeps
// the least room where half the room is more, a longer one keeps its
// beginning and its end.
TEST(StreamReporter, NamesOnANarrowTerminalShareTheRoomLeft)
{
    struct FitCase {
        unsigned columns;
        const char* input;
        const char* output;
        std::string line;
    };
    const std::vector<FitCase> cases = {
        {40, "a.ps", "a.out", "\ra.ps ==> a.out (line 100)"},
        {40, "abcdefghijklmnop.ps", "a.out", "\rab...ps ==> a.out (line 100)"},
        {40, "abcdefghijklmnop.ps", "abcdefghijklmnop.out", "\ra...ps ==> a...ut (line 100)"},
        {60, "abcdefghijklmnop.ps", "abcdefghijklmnop.out",
         "\rabcdefghijklmnop.ps ==> abc....out (line 100)"},
        {80, "abcdefghijklmnop.ps", "abcdefghijklmnop.out",
         "\rabcdefghijklmnop.ps ==> abcdefghijklmnop.out (line 100)"},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::ostringstream lines, errors;
        StreamReporter reporter(lines, errors, true, [](const char*) { return Console::Reply{}; });
        // Has to come before the first message: the reporter starts with 0 columns, which means no
        // limit, and would write the names whole.
        reporter.fit_to(c.columns);
        reporter.say(Message::progress(c.input, c.output, 100));
        EXPECT_EQ(lines.str(), c.line);
    }
}

// Every line a terminal shows fits its width with the ending it has or may
// get: a progress line with the " (given up)" a give-up puts behind it, an
// end line with its own ending, whatever the names and the count.
TEST(StreamReporter, EveryLineFitsTheTerminalWithItsEnding)
{
    // A pair that is short, one with directories, one with two-byte UTF-8 characters and one far
    // longer than any width tried. Sizes are counted in bytes below, which for the accented name
    // is more than the characters it shows.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"a.ps", "a.pps"},
        {"spool/2026/report-of-the-year.ps", "report-of-the-year.pps"},
        {"\xc3\xa9t\xc3\xa9-\xc3\xa9t\xc3\xa9-\xc3\xa9t\xc3\xa9.ps", "x.pps"},
        {std::string(200, 'x') + ".ps", std::string(200, 'x') + ".pps"},
    };
    // The tightest combination is 38 columns, a count of 1234567 and " (would convert)": the fixed
    // parts are 5 + 15 + 16 = 36, and a line must stay below 38, which leaves a single column for
    // both names.
    for (unsigned columns : {38u, 40u, 45u, 60u, 80u}) {
        for (const auto& [input, output] : names) {
            for (uint32_t count : {0u, 100u, 1234567u}) {
                for (Ending ending : {Ending::done, Ending::would_convert, Ending::would_ask}) {
                    SCOPED_TRACE(std::to_string(columns) + " " + input + " " + std::to_string(count));
                    std::ostringstream lines, errors;
                    StreamReporter reporter(lines, errors, true,
                                            [](const char*) { return Console::Reply{}; });
                    reporter.fit_to(columns);
                    // The order fixes the indexes used below: this progress line is shown[0], the
                    // end line [1], the next progress line [2], its remake by the give-up [3] and
                    // the last progress line [4].
                    reporter.say(Message::progress(input.c_str(), output.c_str(), count));
                    reporter.say(Message::end_line(input.c_str(), output.c_str(), count,
                                                   ConsoleLines::progress, ending));
                    reporter.say(Message::progress(input.c_str(), output.c_str(), count));
                    // Names a line one further than the progress line did, so that the check on
                    // shown[3] can tell a line made up again from the old one with an ending
                    // added: 100 must have become 101.
                    reporter.say(Message::gave_up(input.c_str(), GiveUp::nul_byte, 0, count + 1));
                    reporter.say(Message::progress(input.c_str(), output.c_str(), count));
                    reporter.say(Message::write_error(output.c_str(), 28));
                    const std::vector<std::string> shown = shown_lines(lines.str());
                    // The write error's " (given up)" goes behind the last
                    // progress line, on the same line.
                    ASSERT_EQ(shown.size(), 5u);
                    for (const std::string& line : shown) EXPECT_LT(line.size(), columns) << line;
                    const std::string end = " (line " + std::to_string(count) + ")" +
                                            (ending == Ending::done            ? " (done)"
                                             : ending == Ending::would_convert ? " (would convert)"
                                                                               : " (would ask)");
                    // Stops here if the line is shorter than its ending, since the subtraction
                    // below would wrap around and substr would throw.
                    ASSERT_GE(shown[1].size(), end.size());
                    EXPECT_EQ(shown[1].substr(shown[1].size() - end.size()), end);
                    EXPECT_NE(shown[3].find("(line " + std::to_string(count + 1) + ") (given up)"),
                              std::string::npos);
                    EXPECT_EQ(shown[4].substr(shown[4].size() - 11), " (given up)");
                    // The 40 covers the widest fixed parts, 36, with some to spare, so names under
                    // this bound have no reason to be cut. The accented pair has 20 + 5 bytes, and
                    // 65 is below 80, so at that width its bytes must also appear unchanged.
                    if (input.size() + output.size() + 40 < columns) {
                        EXPECT_EQ(shown[1].find(input + " ==> " + output), 0u) << "names that fit stay whole";
                    }
                }
            }
        }
    }
}
