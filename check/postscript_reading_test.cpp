// One file's reading: the units that stand for what an interpreter reads,
// and the lines they come from.
#include "check/postscript_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace read_code;

std::vector<ReadUnit> read_all(const std::string& text)
{
    PostScriptReading reading;
    std::vector<ReadUnit> units;
    for (size_t i = 0; i < text.size();) {
        if (reading.step(static_cast<uint8_t>(text[i]), units) == PostScriptReading::Step::taken) ++i;
    }
    reading.finish(units);
    return units;
}

std::vector<uint16_t> codes(const std::string& text)
{
    std::vector<uint16_t> result;
    for (const ReadUnit& unit : read_all(text)) result.push_back(unit.code);
    return result;
}

TEST(PostScriptReading, TokensByKindAndText)
{
    const std::vector<uint16_t> expected = {
        literal, 'a', immediate, 'b', regular, '1', proc_open, regular, 'x', proc_close,
        array_open, array_close, dict_open, dict_close, string, 'A', 'B', end_of_file};
    EXPECT_EQ(codes("/a //b 1{x}[]<<>>(AB)"), expected);
}

TEST(PostScriptReading, StringsByTheBytesTheyStandFor)
{
    struct Case { std::string text; std::vector<uint16_t> bytes; };
    const std::vector<Case> cases = {
        {"(a\\101\\\r\nb)", {'a', 'A', 'b'}},
        {"(\\400)", {0}},
        {"(a\r\n\rb)", {'a', '\n', '\n', 'b'}},
        {"<41 4>", {'A', 0x40}},
        {"<~87cURD]i,\"Ebo80~>", {'H', 'e', 'l', 'l', 'o', ' ', 'W', 'o', 'r', 'l', 'd', '!'}},
        {"<~z~>", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint16_t> expected = {string};
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        expected.push_back(end_of_file);
        EXPECT_EQ(codes(c.text), expected);
    }
}

TEST(PostScriptReading, ScanErrorsAndBinaryTokensCompareTheRestAsItIs)
{
    const std::vector<uint16_t> unmatched = {error, unmatched_close, raw, ' ', 'x', end_of_file};
    EXPECT_EQ(codes(") x"), unmatched);
    const std::vector<uint16_t> binary = {regular, '1', raw, 0x91, '\n', end_of_file};
    EXPECT_EQ(codes("1 \x91\n"), binary);
    const std::vector<uint16_t> open = {string, 'a', error, end_in_string, raw, end_of_file};
    EXPECT_EQ(codes("(a"), open);
}

TEST(PostScriptReading, LinesCountedAsAUserCountsThem)
{
    // a on line 1; CR LF, CR, LF and LF CR each end lines as an editor shows them.
    const std::vector<ReadUnit> units = read_all("a\r\nb\rc\nd\n\re");
    std::vector<uint32_t> lines;
    for (const ReadUnit& unit : units)
        if (unit.code == regular) lines.push_back(unit.line);
    EXPECT_EQ(lines, (std::vector<uint32_t>{1, 2, 3, 4, 6}));
}

TEST(PostScriptReading, HeaderOnlyAsTheFirstThing)
{
    const std::vector<uint16_t> header_line = {header, header_byte + '-', header_byte + '1', header_end,
                                               regular, 'x', end_of_file};
    EXPECT_EQ(codes("%!PS-1\nx"), header_line);
    const std::vector<uint16_t> no_header = {regular, 'x', end_of_file};
    EXPECT_EQ(codes("%!Ps\nx"), no_header);
    EXPECT_EQ(codes("x %!PS-1\n"), no_header);
}

} // namespace
