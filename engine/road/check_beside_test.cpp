// The check beside a conversion gives the verdict the check gives on the
// conversion's own thread: for files shorter and longer than what it
// checks there, alike and not, with a data mark behind the hand-over, and
// a check dropped half way (its conversion given up) ends its worker and
// leaves the next file's check whole.
#include "engine/road/check_beside.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Pair {
    std::string input;
    std::string output;
};

// Lines of names, numbers and strings, LF in the input and CR LF in the
// output, to about `bytes`; the word of line `wrong` (0: none) changed in
// the output; ASCII85 data read by the file itself at the end.
Pair lines_of(size_t bytes, size_t wrong = 0)
{
    Pair pair;
    for (size_t line = 1; pair.input.size() < bytes; ++line) {
        const std::string text = std::to_string(line) + " 72 moveto (line " + std::to_string(line) + ") show";
        pair.input += text + "\n";
        pair.output += (line == wrong ? text + "n" : text) + "\r\n";
    }
    const std::string reader = "currentfile /ASCII85Decode filter\n";
    pair.input += reader + "87cURD_*#@~>\n";
    pair.output += "currentfile /ASCII85Decode filter\r\n87cURD_*#@~>\r\n";
    return pair;
}

// Fed as the conversion feeds it: 64 KiB of input ahead of the output,
// the mark where the data begins before the output bytes there.
template <typename Check>
Verdict check_pair(Check& check, const Pair& pair)
{
    const size_t block = 64 * 1024;
    const size_t data_at = pair.output.rfind("87cURD");
    bool marked = false;
    for (size_t at = 0; at < pair.input.size() || at < pair.output.size(); at += block) {
        if (at < pair.input.size()) check.input(pair.input.data() + at, std::min(block, pair.input.size() - at));
        if (!marked && data_at < at + block) {
            check.data_begins(data_at, DataKind::ascii85);
            marked = true;
        }
        if (at < pair.output.size()) check.output(pair.output.data() + at, std::min(block, pair.output.size() - at));
    }
    return check.finish();
}

TEST(CheckBeside, GivesTheVerdictOfTheCheckHere)
{
    for (const size_t bytes : {size_t{1000}, CheckBeside::checked_here / 2, size_t{3} << 20}) {
        for (const size_t wrong : {size_t{0}, size_t{2}, size_t{40000}}) {
            SCOPED_TRACE(testing::Message() << bytes << " bytes, line " << wrong << " wrong");
            const Pair pair = lines_of(bytes, wrong);
            ReadingCheck here(80);
            const Verdict expected = check_pair(here, pair);
            CheckBeside beside(80);
            const Verdict verdict = check_pair(beside, pair);
            EXPECT_EQ(verdict.same, expected.same);
            EXPECT_EQ(verdict.input_line, expected.input_line);
            EXPECT_EQ(verdict.output_line, expected.output_line);
            EXPECT_STREQ(verdict.what, expected.what);
        }
    }
}

TEST(CheckBeside, ACheckDroppedHalfWayEndsItsWorker)
{
    const Pair pair = lines_of(size_t{2} << 20);
    for (int file = 0; file < 3; ++file) {
        CheckBeside dropped(80);
        for (size_t at = 0; at < pair.input.size() / 2; at += 4096) {
            dropped.input(pair.input.data() + at, 4096);
            dropped.output(pair.output.data() + at, 4096);
        }
    }
    CheckBeside next(80);
    EXPECT_TRUE(check_pair(next, pair).same);
}

}  // namespace
