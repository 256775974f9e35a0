// The token reader: the tokens of code, where each byte stands, and that a
// span may end anywhere without changing what is read.
#include "engine/core/token_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A string shows what the reader says of it: "()" or "<>" for one that
// stands for no byte, its bytes as written in parentheses where it keeps
// them, else ".." inside its brackets.
std::string shown_string(const Token& t)
{
    if (!t.parens) return t.empty ? "S<>" : "S<..>";
    if (t.empty) return "S()";
    return "S(" + (t.text.empty() ? std::string("..") : std::string(t.text)) + ")";
}

std::string shown(const Token& t)
{
    switch (t.kind) {
    case TokenKind::name: return std::string(t.text);
    case TokenKind::literal: return "/" + std::string(t.text);
    case TokenKind::immediate: return "//" + std::string(t.text);
    case TokenKind::number: return "#" + std::string(t.text);
    case TokenKind::string: return shown_string(t);
    case TokenKind::proc_open:
    case TokenKind::proc_close:
    case TokenKind::other: return "'" + std::string(t.text) + "'";
    }
    return "?";
}

// The tokens of text read in spans of the given length, the last one
// finished; what the reader stands in at the end follows them.
std::string tokens_of(const std::string& text, size_t span)
{
    TokenReader reader;
    std::string out;
    Token t;
    for (size_t at = 0; at < text.size(); at += span) {
        const std::string piece = text.substr(at, span);
        uint16_t i = 0;
        while (reader.next(piece.data(), i, static_cast<uint16_t>(piece.size()), t))
            out += shown(t) + " ";
    }
    if (reader.finish(static_cast<uint16_t>(text.size()), t)) out += shown(t) + " ";
    const char* where[] = {"code", "string", "hex", "ascii85", "comment"};
    return out + "@" + where[static_cast<int>(reader.where())];
}

struct Case {
    const char* text;
    const char* tokens;
};

TEST(TokenReader, ReadsTheTokensOfCode)
{
    const std::vector<Case> cases = {
        {"/rd { currentfile s readhexstring pop } def",
         "/rd '{' currentfile s readhexstring pop '}' def @code"},
        {"10 -3.5 .5 +.5 -.x 1e3 x1", "#10 #-3.5 #.5 #+.5 -.x #1e3 x1 @code"},
        {"//name /a/b //", "//name /a /b // @code"},
        {"<< /Length 12 >> [1] )", "'<<' /Length #12 '>>' '[' #1 ']' ')' @code"},
        {"a>b >", "a '>' b '>' @code"},
        {"() (a(b)c) (\\)) (\\\\) x", "S() S(..) S(\\)) S(\\\\) x @code"},
        {"(\\101\\(()) y", "S(..) y @code"},
        {"<41 42> <~ab~c~> <> z", "S<..> S<..> S<> z @code"},
        {"a % (comment { }\nb", "a b @code"},
        {"a % form feed ends it\fb", "a b @code"},
        {"(open", "@string"},
        {"<~ab", "@ascii85"},
        {"<", "@hex"},
        {"a /", "a / @code"},
        {"x\x04y", "x\x04y @code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tokens_of(c.text, 1000), c.tokens);
    }
}

// A span may end between any two bytes: a word, a string or a "<<" runs
// on into the next.
TEST(TokenReader, ReadsTheSameInSpansOfAnyLength)
{
    const std::string text =
        "/f { currentfile /ASCII85Decode filter } bind def << /A 1 >> (a\\)(b)c) <0a> <~x~> "
        "//x % c\n[ ] >x";
    const std::string whole = tokens_of(text, text.size());
    for (size_t span = 1; span < 12; ++span) {
        SCOPED_TRACE(span);
        EXPECT_EQ(tokens_of(text, span), whole);
    }
}

// What a string stands for, whichever spans its bytes fall in: a
// backslash and a line end (CR, LF, CR LF) stand for no byte, a line end
// alone for one; white space in a hexadecimal or ASCII85 string for none.
// "(" and ")" that stand at neighbouring indexes of two spans are no "()".
TEST(TokenReader, TellsAnEmptyStringAcrossSpans)
{
    const std::vector<Case> cases = {
        {"() x", "S() x @code"},
        {"(\\\n) x", "S() x @code"},
        {"(\\\r\n) x", "S() x @code"},
        {"(\\\r) x", "S() x @code"},
        {"(\\\r\\\n) x", "S() x @code"},
        {"(\n) x", "S(\n) x @code"},
        {"(\\\r\n\n) x", "S(\\\r\n\n) x @code"},
        {"(\\\rx) x", "S(\\\rx) x @code"},
        {"(\\n) x", "S(\\n) x @code"},
        {"(\\0) x", "S(\\0) x @code"},
        {"(\n ) x", "S(\n ) x @code"},
        {"(~>) (\\~>) ((~)) (abcde) x", "S(~>) S(\\~>) S((~)) S(..) x @code"},
        {"<> < > <\r\n\t> <0> x", "S<> S<> S<> S<..> x @code"},
        {"<~~> <~ \n~> <~z~> <~~~> x", "S<> S<> S<..> S<..> x @code"},
        {"<7E3E> <~@:~> x", "S<..> S<..> x @code"},
        {"(\\\n) % (a) <41>\n<\n> % )\n(\n\\\n) x", "S() S<> S(\n\\\n) x @code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (size_t span = 1; span <= 8; ++span) {
            SCOPED_TRACE(span);
            EXPECT_EQ(tokens_of(c.text, span), c.tokens);
        }
        EXPECT_EQ(tokens_of(c.text, 1000), c.tokens);
    }
}

// At the end of a span that ends the tokens, a '<' opens a hexadecimal
// string, a '>' and a '/' are tokens of their own.
TEST(TokenReader, FinishEndsWhatWaitsForItsNextByte)
{
    EXPECT_EQ(tokens_of("<", 1000), "@hex");
    EXPECT_EQ(tokens_of(">", 1000), "'>' @code");
    EXPECT_EQ(tokens_of("/", 1000), "/ @code");
    EXPECT_EQ(tokens_of("abc", 1000), "abc @code");
}

TEST(TokenReader, WordsSayWhereTheyStandInTheSpan)
{
    TokenReader reader;
    const std::string text = "ab /cd 12";
    uint16_t i = 0;
    Token t;
    ASSERT_TRUE(reader.next(text.data(), i, 9, t));
    EXPECT_EQ(t.from, 0);
    EXPECT_EQ(t.end, 2);
    ASSERT_TRUE(reader.next(text.data(), i, 9, t));
    EXPECT_EQ(t.from, 3);
    EXPECT_EQ(t.end, 6);
    EXPECT_FALSE(reader.next(text.data(), i, 9, t));
    ASSERT_TRUE(reader.finish(9, t));
    EXPECT_EQ(t.kind, TokenKind::number);
    EXPECT_EQ(t.from, 7);
    EXPECT_EQ(t.end, 9);
}

// The escape stage inside a string, byte by byte: a backslash, then up to
// three octal digits; a parenthesis behind a backslash counts for nothing.
TEST(TokenReader, FollowsEscapesInsideStrings)
{
    TokenReader reader;
    const std::string text = "(\\101\\(x\\12y)";
    const std::vector<int> escapes = {0, 0, 1, 2, 3, 0, 1, 0, 0, 1, 2, 3, 0};
    Token t;
    for (size_t k = 0; k < text.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(reader.escape(), escapes[k]);
        uint16_t i = 0;
        const bool ended = reader.next(text.data() + k, i, 1, t);
        EXPECT_EQ(ended, k + 1 == text.size());
    }
    EXPECT_EQ(reader.where(), Lexical::code);
}

TEST(TokenReader, RestartsInsideAStringOfTheDepthGiven)
{
    TokenReader reader;
    reader.restart(Lexical::string, 2);
    const std::string text = "a) b) c";
    uint16_t i = 0;
    Token t;
    ASSERT_TRUE(reader.next(text.data(), i, 7, t));
    EXPECT_EQ(t.kind, TokenKind::string);
    // Its start was not read: neither empty nor its bytes known.
    EXPECT_FALSE(t.empty);
    EXPECT_TRUE(t.text.empty());
    ASSERT_FALSE(reader.next(text.data(), i, 7, t));
    ASSERT_TRUE(reader.finish(7, t));
    EXPECT_EQ(t.text, "c");
}

TEST(TokenReader, AfterAngleWaitsForTheByteThatDecides)
{
    TokenReader reader;
    uint16_t i = 0;
    Token t;
    EXPECT_FALSE(reader.next("<", i, 1, t));
    EXPECT_TRUE(reader.after_angle());
    i = 0;
    EXPECT_FALSE(reader.next("~", i, 1, t));
    EXPECT_FALSE(reader.after_angle());
    EXPECT_EQ(reader.where(), Lexical::ascii85_string);
}

}  // namespace
