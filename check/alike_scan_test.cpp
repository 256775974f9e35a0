// The alike runs on a table of pairs: where a run ends (behind the last
// token behind which both readings stand plain, and that nothing behind
// the run looks back at), what it passes, and what stops it.
#include "check/alike_scan.h"

#include <gtest/gtest.h>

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

}  // namespace
