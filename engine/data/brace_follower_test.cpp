// Procedures followed by their braces before currentfile: the literal name
// before a '{' (or alone on the line before), and the def behind its '}'.
#include "engine/data/brace_follower.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ScanMarks braces_of(const std::string& text)
{
    ScanMarks marks;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '{' || text[i] == '}')
            marks.braces.push_back({static_cast<uint16_t>(i), static_cast<int8_t>(text[i] == '{' ? 1 : -1)});
    return marks;
}

void follow(BraceFollower& b, Procedures& p, const std::string& text)
{
    const ScanMarks marks = braces_of(text);
    b.follow(text.data(), static_cast<uint16_t>(text.size()), marks,
             static_cast<uint16_t>(text.size()), p);
}

// What the procedure that opens the part, then reads, is defined as.
uint16_t reads_after(const std::vector<std::string>& parts, const std::string& name)
{
    BraceFollower b;
    Procedures p;
    for (const std::string& part : parts) {
        Buffer buf;
        buf.append(part.data(), static_cast<uint16_t>(part.size()));
        buf.seek(static_cast<uint16_t>(part.size()));
        follow(b, p, part);
        if (p.inside()) p.charge(reads_hex_now, {});
        b.note_tail(buf);
    }
    EXPECT_FALSE(p.inside());
    EXPECT_FALSE(p.waits());
    return p.reads_of(name);
}

TEST(BraceFollower, NamesAndDefinesProceduresByTheirBraces)
{
    EXPECT_EQ(reads_after({"/rd {\r\n", "} bind def\r\n"}, "rd"), reads_hex_now);
    EXPECT_EQ(reads_after({"/rd\r\n", "{\r\n", "} def\r\n"}, "rd"), reads_hex_now);
    EXPECT_EQ(reads_after({"/rd {\r\n", "}\r\n", "def\r\n"}, "rd"), reads_hex_now);
    // Not a def behind its brace: the procedure has no name.
    EXPECT_EQ(reads_after({"/rd {\r\n", "} exec\r\n"}, "rd"), 0);
    // //rd is no literal name for it.
    EXPECT_EQ(reads_after({"//rd {\r\n", "} def\r\n"}, "rd"), 0);
}

TEST(BraceFollower, KeepsALiteralNameAloneForTheNextLine)
{
    BraceFollower b;
    Buffer buf;
    buf.append("/name  \r\n", 9);
    buf.seek(9);
    b.note_tail(buf);
    EXPECT_EQ(b.tail(), "name");
    b.forget_tail();
    EXPECT_EQ(b.tail(), "");
    Buffer other;
    other.append("/name x\r\n", 9);
    other.seek(9);
    b.note_tail(other);
    EXPECT_EQ(b.tail(), "");
}

TEST(BraceFollower, APartThatNamesLengthMarksItsProcedure)
{
    BraceFollower b;
    Procedures p;
    follow(b, p, "/s { currentfile /Length get\r\n");
    ASSERT_TRUE(p.inside());
    follow(b, p, "} def\r\n");
    EXPECT_EQ(p.reads_of("s"), 0);  // names /Length only: no reader
}

}  // namespace
