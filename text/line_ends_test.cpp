// Line ends as an editor counts them, whole and in pieces.
#include "text/line_ends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CountLineEnds, EveryKindOfLineEndCountsOnce)
{
    struct Case { std::string text; uint32_t ends; };
    const std::vector<Case> cases = {
        {"", 0},          {"abc", 0},        {"a\nb\n", 2},   {"a\r\nb\r\n", 2},
        {"a\rb\r", 2},    {"\n\n", 2},       {"\r\r\n", 2},   {"a\n\rb", 2},
        {"\r\n\n", 2},    {"x\r", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool after_cr = false;
        EXPECT_EQ(count_line_ends(c.text.data(), c.text.size(), after_cr), c.ends);
    }
}

TEST(CountLineEnds, InPiecesAsWhole)
{
    const std::string text = "a\r\nb\rc\n\r\nd\r";
    bool whole_cr = false;
    const uint32_t whole = count_line_ends(text.data(), text.size(), whole_cr);
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(cut);
        bool after_cr = false;
        uint32_t ends = count_line_ends(text.data(), cut, after_cr);
        ends += count_line_ends(text.data() + cut, text.size() - cut, after_cr);
        EXPECT_EQ(ends, whole);
        EXPECT_EQ(after_cr, whole_cr);
    }
    EXPECT_EQ(whole, 5u);
}

}  // namespace
