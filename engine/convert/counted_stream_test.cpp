// The bytes of a counted stream converted by their rules: line ends,
// breaks by kind, inline images and the bytes that give a stream up.
#include "engine/convert/counted_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct BodyCase {
    const char* name;
    StreamKind kind;
    uint16_t line_length;
    std::string input;
    std::string output;  // when why is none
    GiveUp why = GiveUp::none;
};

GiveUp convert(const BodyCase& c, std::string& out)
{
    CountedStreamBody body(c.kind, c.line_length);
    for (char ch : c.input) {
        const GiveUp why = body.take(static_cast<unsigned char>(ch));
        if (why != GiveUp::none) return why;
    }
    const GiveUp why = body.finish();
    out = body.bytes();
    return why;
}

TEST(CountedStreamBodyTest, ConvertsByTheRulesOfItsKind)
{
    const std::vector<BodyCase> cases = {
        {"LF, CR and CR LF all become CR LF", StreamKind::content, 80, "a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd"},
        {"content breaks before a blank", StreamKind::content, 10, "10 20 30 40 m\n",
         "10 20 30\r\n 40 m\r\n"},
        {"a comment stays, a % in a string is none", StreamKind::content, 80, "(50%) Tj % note\n",
         "(50%) Tj % note\r\n"},
        {"a name is never parted from its slash", StreamKind::content, 8, "/F1 /F22 Tf\n",
         "/F1 \r\n/F22 \r\nTf\r\n"},
        {"a string is continued where no escape is cut", StreamKind::content, 8, "(ab\\051cdef)\n",
         "(ab\\\r\n\\051c\\\r\ndef)\r\n"},
        {"a tab in a string keeps its byte; outside it is a blank", StreamKind::content, 80,
         "(a\tb)\tTj\n", "(a\\tb) Tj\r\n"},
        {"a hex string in content breaks anywhere", StreamKind::content, 8, "<0102030405>\n",
         "<01020\r\n30405>\r\n"},
        {"<< is no hex string", StreamKind::content, 80, "<</K -1>>\n", "<</K -1>>\r\n"},
        {"inline ASCII85 image data breaks anywhere, never in ~>", StreamKind::content, 8,
         "BI /F /A85 ID\nabcdef~>\nEI\n", "BI /F \r\n/A85 \r\nID\r\nabcdef\r\n~>\r\nEI\r\n"},
        {"an ASCII85 stream breaks anywhere; % and ( mean nothing", StreamKind::ascii85, 6,
         "ab%(cd~>\n", "ab%(\r\ncd~>\r\n"},
        {"a hexadecimal stream breaks anywhere", StreamKind::hex, 6, "0a1b2c3d>", "0a1b\r\n2c3d\r\n>"},
        // Found in pdf2ps output: broken first between tokens, right behind
        // the "[", a rest still too long for the line is broken again
        // inside its string (the places behind a break were forgotten).
        {"the rest of a line broken between tokens breaks again inside a string",
         StreamKind::content, 12, "[(abcdefghijklmno)]TJ\n",
         "[\r\n(abcdefgh\\\r\nijklmno)]\r\nTJ\r\n"},
        {"and again, behind a number", StreamKind::content, 12, "[(abcdefgh)-8.25(ijklmnopq)]TJ\n",
         "[\r\n(abcdefgh)\r\n-8.25\r\n(ijklmnop\\\r\nq)]TJ\r\n"},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(convert(c, out), GiveUp::none);
        EXPECT_EQ(out, c.output);
    }
}

// With --seven-bit a form feed inside a string is written as its escape,
// \014, behind a backslash too (which reads it as the byte alone), and
// one in an ASCII85 string as a blank; elsewhere white space is a blank
// already.
TEST(CountedStreamBodyTest, SevenBitWritesAFormFeedThatStaysAsAnEscape)
{
    const std::vector<BodyCase> cases = {
        {"in a string", StreamKind::content, 80, "(a\fb) Tj\n", "(a\\014b) Tj\r\n"},
        {"behind a backslash", StreamKind::content, 80, "(a\\\fb) Tj\n", "(a\\014b) Tj\r\n"},
        {"never cut", StreamKind::content, 9, "(ab\f\fcd)\n", "(ab\\\r\n\\014\\\r\n\\014cd)\r\n"},
        {"in an ASCII85 string, in code and in a comment", StreamKind::content, 80,
         "<~87\fcUR~>\fTj %\f\n", "<~87 cUR~> Tj %\r\n\r\n"},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        CountedStreamBody body(c.kind, c.line_length, true);
        for (char ch : c.input) ASSERT_EQ(body.take(static_cast<unsigned char>(ch)), GiveUp::none);
        ASSERT_EQ(body.finish(), GiveUp::none);
        EXPECT_EQ(body.bytes(), c.output);
    }
}

TEST(CountedStreamBodyTest, BytesThatNoRuleMayTouchGiveTheStreamUp)
{
    const std::vector<BodyCase> cases = {
        {"a byte above 127 in content", StreamKind::content, 80, "(\xe9)", "", GiveUp::counted_binary},
        {"a Control-D", StreamKind::content, 80, "q\x04Q", "", GiveUp::counted_binary},
        {"an inline image without ASCII85", StreamKind::content, 80, "BI /W 1 ID x EI", "",
         GiveUp::counted_binary},
        {"a byte that is no ASCII85", StreamKind::ascii85, 80, "ab{c~>", "", GiveUp::counted_binary},
        {"text behind the ASCII85 end", StreamKind::ascii85, 80, "ab~>x", "", GiveUp::counted_binary},
        {"a ~ that is no end", StreamKind::ascii85, 80, "ab~c", "", GiveUp::counted_binary},
        {"no hex digit", StreamKind::hex, 80, "0g", "", GiveUp::counted_binary},
        {"a comment longer than the line", StreamKind::content, 10, "% a long comment here\n", "",
         GiveUp::no_break_place},
        {"a name longer than the line", StreamKind::content, 10, "/AVeryLongName Tf\n", "",
         GiveUp::no_break_place},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(convert(c, out), c.why);
    }
}

}  // namespace
