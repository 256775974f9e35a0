// The shared character rules: escapes behind runs of backslashes and where
// a comment ends.
#include "engine/core/postscript_chars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(IsEscaped, CountsTheBackslashRunBehind)
{
    struct Case { const char* text; uint16_t i; bool escaped; };
    const std::vector<Case> cases = {
        {")", 0, false},    {"\\)", 1, true},     {"\\\\)", 2, false},
        {"\\\\\\)", 3, true}, {"a\\b)", 3, false}, {"\\x", 1, true}};
    for (const Case& c : cases) {
        String s(c.text);
        EXPECT_EQ(is_escaped(s, c.i), c.escaped) << c.text << " at " << c.i;
    }
}

TEST(CommentLength, RunsUpToACrAnLfOrAFormFeed)
{
    struct Case { std::string text; uint16_t from; uint16_t length; };
    const std::vector<Case> cases = {
        {"% abc\r\nx", 0, 5}, {"% abc\nx", 0, 5},  {"% abc\fx", 0, 5},
        {"ab % c\n", 3, 3},   {"% abc", 0, 5},     {"\r", 0, 0},
        {"%\v\t\x04 \n", 0, 5}, {"abc", 3, 0}};
    for (const Case& c : cases) {
        const auto end = static_cast<uint16_t>(c.text.size());
        EXPECT_EQ(comment_length(c.text.c_str(), c.from, end), c.length) << c.text;
    }
    // Nothing is looked at from the end on, a line end there neither.
    EXPECT_EQ(comment_length("ab\n", 0, 2), 2);
}

// A line that holds a literal name alone names the procedure whose '{'
// begins the next line; a line with more on it names none (/a /rd: the
// procedure is rd's, not a's).
TEST(LoneLiteralLength, ANameAloneOnItsLine)
{
    struct Case { std::string text; size_t length; };
    const std::vector<Case> cases = {
        {"/a\r\n", 1},      {"/name  \r\n", 4}, {"/a \n\r", 1},    {"/a", 1},
        {"/a /rd\r\n", 0},  {"/a{\r\n", 0},     {"/a (x)\r\n", 0}, {"/a 1\r\n", 0},
        {"//a\r\n", 0},     {"/\r\n", 0},       {"a\r\n", 0},      {" /a\r\n", 0},
        {"/a\t\r\n", 0},   {"/", 0}};
    for (const Case& c : cases) EXPECT_EQ(lone_literal_length(c.text.c_str(), c.text.size()), c.length) << c.text;
}

}  // namespace
