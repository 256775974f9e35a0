// The alike runs on a table of pairs: where a run ends (behind the last
// token behind which both readings stand plain, and that nothing behind
// the run looks back at), what it passes, and what stops it.
#include "check/alike_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Case {
    std::string name;
    std::string mine;
    std::string theirs;
    std::string run;  // the run's bytes in mine
    uint32_t line_ends;
    AlikeScan::From from = AlikeScan::From::code;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

std::string repeated(const std::string& text, size_t times)
{
    std::string all;
    for (size_t k = 0; k < times; ++k) all += text;
    return all;
}

std::vector<Case> cases()
{
    return {
        {"NamesEachEndedByABlank", "a 1 bc d", "a 1 bc d", "a 1 bc ", 0},
        {"ANameThatMayGoOnIsLeftOut", "abc", "abc", "", 0},
        {"DifferentBytesEndIt", "a b c d", "a b x d", "a b ", 0},
        {"CrLfAgainstLf", "a b\r\nc d\r\ne", "a b\nc d\ne", "a b\r\nc d\r\n", 2},
        {"LfAgainstCrLf", "a\nb ", "a\r\nb ", "a\nb ", 1},
        {"CrLfOnBothSides", "a\r\nb ", "a\r\nb ", "a\r\nb ", 1},
        {"NeverBetweenCrAndLf", "a b\r", "a b\r", "a ", 0},
        {"StringsNestedAndEscaped", "(a (b) \\) \\255) x", "(a (b) \\) \\255) x", "(a (b) \\) \\255) ", 0},
        {"StringOverLinesCountsThem", "(a\nb\r\nc) ", "(a\nb\r\nc) ", "(a\nb\r\nc) ", 2},
        {"TheEmptyStringIsNoEnd", "a () ", "a () ", "a ", 0},
        {"AContinuedStringMayBeEmpty", "a (\\\n) ", "a (\\\n) ", "a ", 0},
        {"AContinuedStringEndsNoRunButPasses", "(\\\nb) c ", "(\\\nb) c ", "(\\\nb) c ", 1},
        {"LiteralsAreNoEnd", "/F0 10 SF /x ", "/F0 10 SF /x ", "/F0 10 SF ", 0},
        {"ImmediateNameStops", "a //b c ", "a //b c ", "a ", 0},
        {"HexStrings", "<41 42> <4> <> x ", "<41 42> <4> <> x ", "<41 42> <4> <> x ", 0},
        {"TheEmptyHexStringIsNoEnd", "<4> <> ", "<4> <> ", "<4> ", 0},
        {"ABadHexDigitStops", "a <4g> ", "a <4g> ", "a ", 0},
        {"DictionariesAndAscii85Stop", "a << b c ", "a << b c ", "a ", 0},
        {"Ascii85StringStops", "a <~b~> ", "a <~b~> ", "a ", 0},
        {"BracesStop", "a b { c } ", "a b { c } ", "a b ", 0},
        {"ArraysAreTokens", "[1 2] [", "[1 2] [", "[1 2] [", 0},
        {"CommentsToTheirLineEnd", "a % c (d\r\nb ", "a % c (d\nb ", "a % c (d\r\nb ", 1},
        {"ACloseOutsideAStringStops", "a ) b ", "a ) b ", "a ", 0},
        {"BinaryTokenStops", "a \x88 b ", "a \x88 b ", "a ", 0},
        {"LineEndsInAStringReadAsOneLf", "(a\r\nb) ", "(a\nb) ", "(a\r\nb) ", 1},
        {"NoEndInsideAString", "a (b\r\nc", "a (b\nc", "a ", 0},
        {"NoEndInsideAStringBehindABackslash", "a (b\\\r\nc", "a (b\\\nc", "a ", 0},
        {"LineEndsBehindABackslashReadAsNothing", "(a\\\r\nb) c ", "(a\\\nb) c ", "(a\\\r\nb) c ", 1},
        {"ALineEndBehindASlashDiffers", "/\r\na ", "/\na ", "", 0},
        // Long enough for the sixteen-byte look: names, blanks, strings,
        // literals, brackets, and a byte it leaves to the steps.
        {"SixteenAtATime", "abc 12.5 (de (f) g) /h [i] jk lmn opq rs %c\r\nt ",
         "abc 12.5 (de (f) g) /h [i] jk lmn opq rs %c\nt ", "abc 12.5 (de (f) g) /h [i] jk lmn opq rs %c\r\nt ", 1},
        {"SixteenStopAtADifference", "abcdefghijklmnopqrs tu vw", "abcdefghijklmnopqrs tu vx", "abcdefghijklmnopqrs tu ", 0},
        {"SixteenKeepTheEmptyString", "abcdefghijklmnopqrs () ", "abcdefghijklmnopqrs () ", "abcdefghijklmnopqrs ", 0},
        {"SixteenKeepALiteral", "abcdefghijklmnopqrs /t ", "abcdefghijklmnopqrs /t ", "abcdefghijklmnopqrs ", 0},
        // A string that opens at the last byte of a block of 64 and closes
        // at the first of the next is empty too.
        {"AnEmptyStringAcrossBlocks", "a" + std::string(62, ' ') + "() " + repeated("/x ", 40),
         "a" + std::string(62, ' ') + "() " + repeated("/x ", 40), "a" + std::string(62, ' '), 0},
        // In-file data: any byte of hex data, a group's end in ASCII85.
        {"HexData", "0a1b\r\n2c3", "0a1b\n2c3", "0a1b\r\n2c3", 1, AlikeScan::From::hex_data},
        {"HexDataSixteenAtATime", "0123456789abcdefABCDEF0123456789\r\n0g", "0123456789abcdefABCDEF0123456789\n0g",
         "0123456789abcdefABCDEF0123456789\r\n0", 1, AlikeScan::From::hex_data},
        {"HexDataEndsAtAnOtherByte", "0a 1b> x", "0a 1b> x", "0a 1b", 0, AlikeScan::From::hex_data},
        {"Ascii85DataByGroups", "87cUR z D_*#\r\n@Dfo~>", "87cUR z D_*#\n@Dfo~>", "87cUR z D_*#\r\n@", 1,
         AlikeScan::From::ascii85_data},
        {"Ascii85GroupOverLines", "87c\r\nUR ", "87c\nUR ", "87c\r\nUR ", 1, AlikeScan::From::ascii85_data},
        {"Ascii85GroupThatDoesNotFit", "87cUR uuuuu ", "87cUR uuuuu ", "87cUR ", 0, AlikeScan::From::ascii85_data},
    };
}

class AlikeRuns : public testing::TestWithParam<Case> {};

TEST_P(AlikeRuns, EndWhereBothReadingsStandPlain)
{
    const Case& c = GetParam();
    const StreamWatch watch;
    const auto* mine = reinterpret_cast<const uint8_t*>(c.mine.data());
    const auto* theirs = reinterpret_cast<const uint8_t*>(c.theirs.data());
    const AlikeRun run = AlikeScan(watch, watch, c.from).run(mine, c.mine.size(), theirs, c.theirs.size());
    EXPECT_EQ(c.mine.substr(0, run.mine), c.run);
    EXPECT_EQ(run.line_ends, c.line_ends);
    // Their bytes of the run are the same run, line ends aside.
    std::string theirs_run = c.theirs.substr(0, run.theirs);
    std::string mine_run = c.run;
    for (std::string* text : {&theirs_run, &mine_run})
        for (size_t at = text->find("\r\n"); at != std::string::npos; at = text->find("\r\n")) text->erase(at, 1);
    EXPECT_EQ(theirs_run, mine_run);
}

std::string case_name(const testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Table, AlikeRuns, testing::ValuesIn(cases()), case_name);

// A name whose first byte a watch looks at ends the run before it, on
// either side: here a procedure that reads a counted stream, named stream.
TEST(AlikeScan, AWatchedNameEndsTheRun)
{
    StreamWatch plain;
    StreamWatch reader;
    reader.procedure_opens("stream");
    reader.name_read("currentfile");
    reader.counted_filter();
    reader.procedure_closes();
    const std::string text = "a b stream c ";
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    EXPECT_EQ(AlikeScan(plain, plain).run(bytes, text.size(), bytes, text.size()).mine, text.size());
    EXPECT_EQ(AlikeScan(plain, reader).run(bytes, text.size(), bytes, text.size()).mine, 4u);
    EXPECT_EQ(AlikeScan(reader, plain).run(bytes, text.size(), bytes, text.size()).mine, 4u);
}

// Inside a procedure a /SubFileDecode behind a string looks back at it,
// whatever it holds: no string ends the run there; at the top level any
// string but an empty one does.
TEST(AlikeScan, InsideAProcedureNoStringEndsTheRun)
{
    StreamWatch top;
    StreamWatch inside;
    inside.procedure_opens("p");
    const std::vector<std::pair<std::string, size_t>> texts = {
        {"exch (x) ", 5}, {"exch <41> ", 5}, {"1 (~>) ", 2}, {"(a) <4142> ", 0}, {"(a) b ", 6}};
    for (const auto& [text, inside_run] : texts) {
        SCOPED_TRACE(text);
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        EXPECT_EQ(AlikeScan(top, top).run(bytes, text.size(), bytes, text.size()).mine, text.size());
        EXPECT_EQ(AlikeScan(inside, inside).run(bytes, text.size(), bytes, text.size()).mine, inside_run);
        EXPECT_EQ(AlikeScan(top, inside).run(bytes, text.size(), bytes, text.size()).mine, inside_run);
    }
}

// Code of the kinds that the look at 64 and at sixteen bytes passes and of
// those it leaves to the steps, in random order: the runs must be the same
// at every width, byte for byte, line ends and where the scan stopped.
std::string random_code(std::mt19937& random, size_t tokens, size_t common)
{
    // The first `common` pieces are those an alike run passes most.
    static const std::vector<std::string> pieces = {
        "abc", "x", "1.5", "-3", "Q", "/F0", "/x", "(", ")", "()", "(a b)", "(x(y)z)", "\\", "\\(", "\\)",
        "\\255", "\\\n", "\\\r\n", " ", " ", " ", "\n", "\r\n", "\r", "[", "]", "{", "}", "<ad6e>", "<>",
        "<<", ">>", "%c\n", "//x", "/ ", "\t", "\x88", "\xe9", "~", "<~", "\f", "/\n"};
    std::string text;
    for (size_t k = 0; k < tokens; ++k) {
        const size_t choice = random() % 64 == 0 ? pieces.size() : common;
        text += pieces[random() % choice];
    }
    return text;
}

// Their file: mine with some line ends changed (CR LF to LF and back) and
// now and then a byte.
std::string changed(std::mt19937& random, const std::string& mine)
{
    std::string theirs;
    for (size_t at = 0; at < mine.size(); ++at) {
        const unsigned roll = random() % 100;
        if (mine[at] == '\r' && at + 1 < mine.size() && mine[at + 1] == '\n' && roll < 60) continue;
        if (mine[at] == '\n' && (at == 0 || mine[at - 1] != '\r') && roll < 60) theirs += '\r';
        theirs += roll == 99 ? 'q' : mine[at];
    }
    return theirs;
}

TEST(AlikeScan, EveryWidthFindsTheSameRun)
{
    std::mt19937 random(36);
    const StreamWatch watch;
    for (int round = 0; round < 40000; ++round) {
        // Mostly of the common pieces, or of any.
        const std::string mine = random_code(random, 4 + random() % 160, round % 2 == 0 ? 23 : 42);
        const std::string theirs = random() % 4 == 0 ? mine : changed(random, mine);
        const auto* m = reinterpret_cast<const uint8_t*>(mine.data());
        const auto* t = reinterpret_cast<const uint8_t*>(theirs.data());
        const auto scan = [&](AlikeScan::Width width) {
            return AlikeScan(watch, watch, AlikeScan::From::code, width).run(m, mine.size(), t, theirs.size());
        };
        const AlikeRun one = scan(AlikeScan::Width::one);
        for (const AlikeScan::Width width : {AlikeScan::Width::sixteen, AlikeScan::Width::sixty_four}) {
            const AlikeRun run = scan(width);
            ASSERT_EQ(run.mine, one.mine) << testing::PrintToString(mine) << " / " << testing::PrintToString(theirs);
            ASSERT_EQ(run.theirs, one.theirs) << testing::PrintToString(mine);
            ASSERT_EQ(run.line_ends, one.line_ends) << testing::PrintToString(mine);
            ASSERT_EQ(run.stopped, one.stopped) << testing::PrintToString(mine);
        }
    }
}

}  // namespace
