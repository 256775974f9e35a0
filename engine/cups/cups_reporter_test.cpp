// CupsReporter: each message one line with its prefix, the reason of a
// give-up first whatever was said before it, the option that would break
// a line named, the line itself escaped as a detail.
#include "engine/cups/cups_reporter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Goes through write_lines, so a test sees errors, then warnings, then details, whatever order the
// messages were said in.
std::string lines_of(const CupsReporter& reporter)
{
    std::ostringstream out;
    reporter.write_lines(out);
    return out.str();
}

TEST(CupsReporter, AGiveUpIsTheFirstErrorLine)
{
    CupsReporter r;
    r.say(Message::unable_to_split("0 0 moveto (\033[31m) x", 102, 1));
    r.say(Message::gave_up("job 7", GiveUp::no_break_place, 0, 12));
    EXPECT_EQ(lines_of(r),
              "ERROR: Cannot convert job 7: it holds a line that cannot be broken (line 12)! It "
              "would break with norvo-line-length=102.\n"
              "DEBUG: The line that cannot be broken: 0 0 moveto (\\033[31m) x\n");
}

// Whole outputs are compared, so a stray line break or a missing prefix fails the case as well as
// a changed text does.
TEST(CupsReporter, EachMessageIsOneLine)
{
    struct Case {
        std::vector<Message> said;
        const char* lines;
    };
    const Case cases[] = {
        {{Message::gave_up("job 7", GiveUp::nul_byte, 0, 2)},
         "ERROR: Cannot convert job 7: it holds a NUL byte (line 2)!\n"},
        {{Message::gave_up("job 7", GiveUp::read_error, EIO, 9)},
         "ERROR: Oh my!  Read error!! Cannot convert job 7: Input/output error (line 9)!\n"},
        {{Message::check_differs("job 7", 3, 4)},
         "ERROR: Cannot convert job 7: the check found that the output would read differently "
         "(line 3 of the input, line 4 of the output)!\n"},
        {{Message::write_error("standard output", EPIPE)},
         "ERROR: Oh Oh!  Write error!! standard output: Broken pipe\n"},
        {{Message::cannot_open("/spool/d1", "input", ENOENT)},
         "ERROR: Cannot open /spool/d1 for input! No such file or directory\n"},
        {{Message::onto_itself("job 7")},
         "ERROR: Cannot convert job 7 onto itself!\n"},
        {{Message::nesting(2)},
         "WARNING: Parentheses nesting != 0 at end of file! paren_level = 2\n"},
        {{Message::nesting(-1), Message::refused("Option x needs y!")},
         "ERROR: Option x needs y!\nWARNING: Parentheses nesting != 0 at end of file! "
         "paren_level = -1\n"},
    };
    // A new reporter for each case, since its lists only grow. The last case says the warning
    // before the refusal, yet the ERROR line must come out first.
    for (const Case& c : cases) {
        CupsReporter r;
        for (const Message& m : c.said) r.say(m);
        EXPECT_EQ(lines_of(r), c.lines);
    }
}

// The end line only stores its count, 1234 here, which run_cups_job later puts into its INFO line;
// any text from it would show up as a needless DEBUG line. ask answers with a default Answer,
// whose kind is none.
TEST(CupsReporter, TheEndLineGivesItsCountAndSaysNothing)
{
    CupsReporter r;
    r.say(Message::end_line("job 7", "standard output", 1234, ConsoleLines::none, Ending::done));
    EXPECT_EQ(r.line_count(), 1234u);
    EXPECT_EQ(lines_of(r), "");
    EXPECT_EQ(r.ask(Message::replace_question("x")).kind, Answer::Kind::none);
}

}  // namespace
