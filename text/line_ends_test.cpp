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

// Lines as an editor walks them: a CR and an LF behind it are one end.
uint32_t walked_line_ends(const std::string& text)
{
    uint32_t ends = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (text[i] == '\r' || text[i] == '\n') ++ends;
    }
    return ends;
}

// Texts long enough to be counted sixteen bytes at a time: line ends of
// every kind at every place of a block and across its edges (a CR last in
// one block, its LF first in the next), counted whole and cut anywhere.
TEST(CountLineEnds, LongTextsAsAnEditorWalksThem)
{
    const char alphabet[] = {'\r', '\n', 'a', '\r', '\n', ' ', '\0', '\xff'};
    uint32_t seed = 7;
    for (int round = 0; round < 300; ++round) {
        const size_t length = 16 + static_cast<size_t>(round) % 70;
        std::string text;
        for (size_t i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += alphabet[(seed >> 16) % sizeof alphabet];
        }
        if (round % 5 == 0) text.replace(15, 2, "\r\n");
        SCOPED_TRACE(round);
        const uint32_t expected = walked_line_ends(text);
        bool after_cr = false;
        EXPECT_EQ(count_line_ends(text.data(), text.size(), after_cr), expected);
        EXPECT_EQ(after_cr, text.back() == '\r');
        for (size_t cut = 0; cut <= text.size(); cut += 3) {
            bool cr = false;
            uint32_t ends = count_line_ends(text.data(), cut, cr);
            ends += count_line_ends(text.data() + cut, text.size() - cut, cr);
            EXPECT_EQ(ends, expected) << "cut at " << cut;
        }
    }
}

}  // namespace
