// The line lengths of an output: the first byte over the limit and its
// line, whatever pieces the output comes in.
#include "check/line_length_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

struct Lines {
    const char* name;
    std::string output;
    size_t limit;
    bool found;
    uint64_t over_at = 0;
    uint32_t line = 0;
};

TEST(LineLengthWatch, FirstByteOverTheLimitInEveryPieceSize)
{
    const std::vector<Lines> cases = {
        {"CrLfLinesAtTheLimit", "ab\r\ncd\r\n", 4, false},
        {"CrLfOverByItsLf", "ab\r\nabc\r\n", 4, true, 8, 2},
        {"LfCrIsOneLineEnd", "ab\n\rcd\n\r", 4, false},
        {"LfCrOverByItsCr", "abc\n\r", 4, true, 4, 1},
        {"LoneCrEndsALine", "ab\rcd\r", 3, false},
        {"LoneCrAtTheLimitThenAByte", "abc\rd", 4, false},
        {"LoneLfEndsALine", "ab\ncd\n", 3, false},
        {"LastLineWithoutALineEnd", "a\r\nabcdef", 4, true, 7, 2},
        {"LfCrCountsTwoLines", "a\n\rb\r\nabcde\r\n", 4, true, 10, 4},
        {"EmptyLines", "\r\n\r\n\r\n", 2, false},
        {"NoLimit", std::string(100000, 'x'), LineLengthWatch::any_length, false},
        {"LongLineFarOn", std::string(5000, 'x') + "\r\n", 5001, true, 5001, 1},
    };
    for (const Lines& c : cases) {
        for (const size_t piece : {c.output.size(), size_t{1}, size_t{2}, size_t{3}}) {
            SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << piece);
            LineLengthWatch watch(c.limit);
            const auto* bytes = reinterpret_cast<const uint8_t*>(c.output.data());
            for (size_t at = 0; at < c.output.size(); at += piece)
                watch.take(bytes + at, std::min(piece, c.output.size() - at));
            ASSERT_EQ(watch.found(), c.found);
            if (!c.found) continue;
            EXPECT_EQ(watch.over_at(), c.over_at);
            EXPECT_EQ(watch.line(), c.line);
        }
    }
}

// The rule as a user would count it, a byte at a time: a line holds its
// bytes and its line end (CR LF and LF CR two bytes of one, LF CR two lines
// to count).
Lines counted_by_hand(const std::string& output, size_t limit)
{
    Lines lines{"", output, limit, false};
    uint32_t line = 1;
    size_t length = 0;
    for (size_t i = 0; i < output.size();) {
        const char c = output[i];
        const bool ends = c == '\r' || c == '\n';
        const bool pair = ends && i + 1 < output.size() && (output[i + 1] == '\r' || output[i + 1] == '\n') &&
                          output[i + 1] != c;
        const size_t n = pair ? 2 : 1;
        if (length + n > limit) {
            lines.found = true;
            lines.over_at = i + (limit - length);
            lines.line = line;
            return lines;
        }
        length += n;
        i += n;
        if (!ends) continue;
        line += pair && c == '\n' ? 2 : 1;
        length = 0;
    }
    return lines;
}

// Lines of CR LF around the limit, now and then another line end, taken
// whole and in pieces: the same first byte over the limit and line as by
// hand, whether the blocks of 64 are taken at once or a line end at a time.
TEST(LineLengthWatch, AsCountedByHand)
{
    std::mt19937 random(36);
    for (int round = 0; round < 3000; ++round) {
        const size_t limit = std::vector<size_t>{64, 65, 80, 130}[random() % 4];
        std::string output;
        while (output.size() < 2000) {
            output += std::string(random() % (limit + 1), 'x');
            const unsigned roll = random() % 20;
            output += roll == 0 ? "\n" : roll == 1 ? "\r" : roll == 2 ? "\n\r" : "\r\n";
        }
        const Lines expected = counted_by_hand(output, limit);
        for (const size_t piece : {output.size(), size_t{64}, size_t{100}}) {
            LineLengthWatch watch(limit);
            const auto* bytes = reinterpret_cast<const uint8_t*>(output.data());
            for (size_t at = 0; at < output.size(); at += piece)
                watch.take(bytes + at, std::min(piece, output.size() - at));
            ASSERT_EQ(watch.found(), expected.found) << round;
            if (!expected.found) continue;
            ASSERT_EQ(watch.over_at(), expected.over_at) << round;
            ASSERT_EQ(watch.line(), expected.line) << round;
        }
    }
}

} // namespace
