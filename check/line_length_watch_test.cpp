// The line lengths of an output: the first byte over the limit and its
// line, whatever pieces the output comes in.
#include "check/line_length_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace
