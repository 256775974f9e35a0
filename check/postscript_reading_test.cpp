// One file's reading: the units that stand for what an interpreter reads,
// and the lines they come from.
#include "check/postscript_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The canonical bytes decoded into units: a token's byte as itself, a tag
// as 0x100 + its code, a header byte as 0x200 + the byte.
constexpr uint16_t tag_unit(uint8_t code) { return 0x100 + code; }
// Units are 16 bits wide so that a tag and a token's byte of the same value stay apart: the byte
// 0x91 in a token is 0x91, the tag 0x91 is 0x191.
constexpr uint16_t regular = tag_unit(read_code::regular);
constexpr uint16_t literal = tag_unit(read_code::literal);
constexpr uint16_t immediate = tag_unit(read_code::immediate);
constexpr uint16_t string = tag_unit(read_code::string);
constexpr uint16_t array_open = tag_unit(read_code::array_open);
constexpr uint16_t array_close = tag_unit(read_code::array_close);
constexpr uint16_t proc_open = tag_unit(read_code::proc_open);
constexpr uint16_t proc_close = tag_unit(read_code::proc_close);
constexpr uint16_t dict_open = tag_unit(read_code::dict_open);
constexpr uint16_t dict_close = tag_unit(read_code::dict_close);
constexpr uint16_t header = tag_unit(read_code::header);
constexpr uint16_t header_end = tag_unit(read_code::header_end);
constexpr uint16_t raw = tag_unit(read_code::raw);
constexpr uint16_t error = tag_unit(read_code::error);
constexpr uint16_t end_of_file = tag_unit(read_code::end_of_file);
constexpr uint16_t header_byte = 0x200;
using read_code::end_in_string;
using read_code::unmatched_close;

struct Unit {
    uint16_t code;
    uint32_t line;
};

// Reads a text a step at a time, or in runs of `piece` bytes (0: all at
// once), and decodes what it made.
std::vector<Unit> read_all(const std::string& text, size_t piece = 1)
{
    PostScriptReading reading;
    ReadStream stream;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    // Only the reading says how far to go on: a step may ask for the same byte again and a run may
    // take fewer bytes than it was given, so nothing else moves i.
    for (size_t i = 0; i < text.size();) {
        if (piece == 1) {
            if (reading.step(bytes[i], stream) == PostScriptReading::Step::taken) ++i;
        } else {
            const size_t n = piece == 0 ? text.size() - i : std::min(piece, text.size() - i);
            i += reading.read(bytes + i, n, stream);
        }
    }
    // Must come before decoding, since this writes end_of_file and the error of a string left
    // open.
    reading.finish(stream);
    std::vector<Unit> units;
    bool in_header = false;
    // Nothing is released here, so every position from 0 on can still be read.
    for (uint64_t at = 0; at < stream.position(); ++at) {
        const uint8_t byte = *stream.at(at);
        uint16_t code = byte;
        // The second byte is taken here too, or it would show up as a unit of its own: 0x9F 0x31
        // gives 0x31 + 0x60 = 0x91, not '1'.
        if (byte == read_code::escape) code = static_cast<uint8_t>(*stream.at(++at) + 0x60);
        else if (read_code::is_tag(byte)) code = tag_unit(byte);
        // Both header tags keep their tag codes; only the bytes between them are moved up by
        // 0x200, so '-' (0x2D) becomes 0x22D.
        if (code == header) in_header = true;
        else if (code == header_end) in_header = false;
        else if (in_header) code = header_byte + code;
        units.push_back({code, stream.line_at(at)});
    }
    return units;
}

// Returns what single steps make, without the lines, and expects the same units from the whole
// text at once and from runs of three bytes, so each case also covers tokens cut between two
// calls.
std::vector<uint16_t> codes(const std::string& text)
{
    std::vector<uint16_t> result;
    for (const Unit& unit : read_all(text)) result.push_back(unit.code);
    // Runs make what steps make.
    for (const size_t piece : {size_t{0}, size_t{3}}) {
        std::vector<uint16_t> in_runs;
        for (const Unit& unit : read_all(text, piece)) in_runs.push_back(unit.code);
        EXPECT_EQ(in_runs, result) << "in runs of " << piece;
    }
    return result;
}

TEST(PostScriptReading, TokensByKindAndText)
{
    // A string has no closing tag: the next tag, here end_of_file, ends its bytes.
    const std::vector<uint16_t> expected = {
        literal, 'a', immediate, 'b', regular, '1', proc_open, regular, 'x', proc_close,
        array_open, array_close, dict_open, dict_close, string, 'A', 'B', end_of_file};
    EXPECT_EQ(codes("/a //b 1{x}[]<<>>(AB)"), expected);
}

TEST(PostScriptReading, StringsByTheBytesTheyStandFor)
{
    struct Case { std::string text; std::vector<uint16_t> bytes; };
    // Octal 101 is 65, 'A', and a backslash before CR LF removes the line end. Octal 400 is 256,
    // of which the low eight bits, 0, remain. CR LF gives one LF and the lone CR another. In <41
    // 4> the missing last digit counts as 0, giving 0x40.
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
    // The ')' itself is not among the raw bytes; the white space behind it is, though between
    // tokens it would be left out.
    const std::vector<uint16_t> unmatched = {error, unmatched_close, raw, ' ', 'x', end_of_file};
    EXPECT_EQ(codes(") x"), unmatched);
    // A byte 0x91 where a token would begin is no error: raw starts in front of it, so it is kept
    // itself.
    const std::vector<uint16_t> binary = {regular, '1', raw, 0x91, '\n', end_of_file};
    EXPECT_EQ(codes("1 \x91\n"), binary);
    // The raw tag follows the reason even with no bytes left to read.
    const std::vector<uint16_t> open = {string, 'a', error, end_in_string, raw, end_of_file};
    EXPECT_EQ(codes("(a"), open);
}

TEST(PostScriptReading, LinesCountedAsAUserCountsThem)
{
    // a on line 1; CR LF, CR, LF and LF CR each end lines as an editor shows them.
    for (const size_t piece : {size_t{0}, size_t{1}, size_t{2}}) {
        std::vector<uint32_t> lines;
        for (const Unit& unit : read_all("a\r\nb\rc\nd\n\re", piece))
            if (unit.code == regular) lines.push_back(unit.line);
        EXPECT_EQ(lines, (std::vector<uint32_t>{1, 2, 3, 4, 6})) << "in runs of " << piece;
    }
}

TEST(PostScriptReading, HeaderOnlyAsTheFirstThing)
{
    // The header tag stands for "%!PS" itself, so only "-1" follows, and the LF is left out.
    const std::vector<uint16_t> header_line = {header, header_byte + '-', header_byte + '1', header_end,
                                               regular, 'x', end_of_file};
    EXPECT_EQ(codes("%!PS-1\nx"), header_line);
    const std::vector<uint16_t> no_header = {regular, 'x', end_of_file};
    EXPECT_EQ(codes("%!Ps\nx"), no_header);
    EXPECT_EQ(codes("x %!PS-1\n"), no_header);
}

// A counted stream's content is read in the runs of code up to each 'I': the
// name ID that begins an inline image's data, and the count, must come out
// as the steps make them wherever a piece and the count end (inside a name
// that outside a body would be looked at as a reader's, at a brace that
// outside a body would open a procedure, so that the next stream is missed).
TEST(PostScriptReading, CountedContentInRunsAsInSteps)
{
    const std::string reader = "/stream { dup /Length get currentfile exch () /SubFileDecode filter pop } bind def\n";
    const std::vector<std::string> bodies = {
        "q 1 0 0 1 72 720 cm BT /F1 12 Tf (Hello \\(world\\)\\n) Tj ET Q\n",
        "BI /W 2 /H 1 /BPC 8 /CS /G ID\n87cURD]i~> EI\n/Im1 Do IDX I ID",
        "% a comment in the body\nq\r\n<0a0b> [1 2] {x} << /A 1 >> Q",
        "0 0 m 10 10 l S (an open string at the count",
        "name_at_the_count",
        "BI /W 1 ID\n~> EI",
        "72 700 moveto\r\n(read through <>) show\r\n",
        "{ stream } /s { show } def [1] s\r\nstream",
        "{ q { Q",
    };
    for (const std::string& body : bodies) {
        for (size_t count = 1; count <= body.size(); ++count) {
            const std::string text = reader + "<</Length " + std::to_string(count) + ">>stream\n" + body +
                                     "\nendstream\n<</Length 3>>stream\nq Q\nendstream\n";
            SCOPED_TRACE(text);
            const std::vector<Unit> steps = read_all(text);
            std::vector<uint16_t> expected;
            for (const Unit& unit : steps) expected.push_back(unit.code);
            ASSERT_NE(std::find(expected.begin(), expected.end(), tag_unit(read_code::stream_body)), expected.end());
            for (const size_t piece : {size_t{0}, size_t{2}, size_t{3}, size_t{5}, size_t{64}}) {
                std::vector<uint16_t> in_runs;
                for (const Unit& unit : read_all(text, piece)) in_runs.push_back(unit.code);
                EXPECT_EQ(in_runs, expected) << "in runs of " << piece;
            }
        }
    }
}

} // namespace
