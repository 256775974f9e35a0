// The statement behind currentfile: which operator decides what the file
// reads, what leaves it open, and the file kept under a name.
#include "engine/data/statement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/reads.h"

namespace {

// Table-driven checks of how a statement is decided: each row lists the tokens behind the file and
// the step that the last of them must give. One helper begins a new Statement for each row, feeds
// it the tokens in order and compares the outcome, so rows share no state. The first table covers
// the single operators and filters, the second the operand patterns of /SubFileDecode. The last
// test drives one Statement by hand, since only there is a second begin on the same object of
// interest.
struct Tok {
    TokenKind kind;
    const char* text;
    // Statement judges a string by this value alone, not by its text: a row with an empty text and
    // no value here counts as some other string.
    Statement::StringValue string = Statement::StringValue::other;  // for a string
};

struct Case {
    const char* name;
    // Never null, since begin takes it as a string_view. Empty means no literal name, and then
    // `def` decides the statement instead of storing the file.
    const char* literal;  // before currentfile
    std::vector<Tok> tokens;
    Statement::Step step;  // after the last token
    // Compared only for a decided step; the 0 in the other rows is a filler.
    uint16_t reads;        // when decided
};

// Only the step of the last token is checked, and token() does not refuse tokens once the
// statement is decided. A row should therefore end at its deciding token, or an earlier decision
// goes unnoticed.
void expect_steps(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Statement st;
        st.begin(c.literal);
        Statement::Step step = Statement::Step::open;
        for (const Tok& t : c.tokens) step = st.token(t.kind, t.text, t.string);
        EXPECT_EQ(step, c.step);
        // The step returned and the state kept must agree: both a decision and a stored file close
        // the statement.
        EXPECT_EQ(st.open(), c.step == Statement::Step::open);
        // begin does not reset reads(), so its value means something only after a decision.
        if (c.step == Statement::Step::decided) {
            EXPECT_EQ(st.reads(), c.reads);
        }
        if (c.step == Statement::Step::stores_file) {
            EXPECT_EQ(st.literal(), c.literal);
        }
    }
}

using K = TokenKind;
using S = Statement::Step;
constexpr Statement::StringValue empty = Statement::StringValue::empty;
constexpr Statement::StringValue ascii85_end = Statement::StringValue::ascii85_end;
const Tok subfile{K::literal, "SubFileDecode"};
const Tok filter{K::name, "filter"};
const Tok ascii85{K::literal, "ASCII85Decode"};

TEST(Statement, DecidesWhatTheFileReads)
{
    // The row of eight numbers sits exactly at the limit: the first seven leave the statement
    // open, and the eighth brings the count to most_tokens, which decides it as reads_unknown.
    const std::vector<Case> cases = {
        {"readhexstring behind its string's name", "", {{K::name, "s"}, {K::name, "readhexstring"}},
         S::decided, reads_hex_now},
        {"eexec", "", {{K::name, "eexec"}}, S::decided, reads_eexec},
        {"an ASCII85 filter", "", {ascii85, filter}, S::decided, ascii85_source},
        {"an ASCIIHexDecode filter", "", {{K::literal, "ASCIIHexDecode"}, filter}, S::decided,
         hex_source},
        {"another filter", "", {{K::literal, "FlateDecode"}, filter}, S::decided, reads_binary},
        {"a filter without a name", "", {filter}, S::decided, reads_unknown},
        {"readline", "", {{K::name, "buf"}, {K::name, "readline"}}, S::decided, reads_lines},
        {"readstring", "", {{K::name, "readstring"}}, S::decided, reads_bytes},
        {"closefile reads nothing", "", {{K::name, "closefile"}}, S::decided, 0},
        {"pop right behind the file reads nothing", "", {{K::name, "pop"}}, S::decided, 0},
        {"the file as an image's source", "", {{K::name, "image"}}, S::decided, reads_binary},
        {"stack operators leave it open", "", {{K::name, "dup"}, {K::name, "exch"}}, S::open, 0},
        // What they take is the operand on top, not the file.
        {"pop behind an operand leaves it open", "", {{K::string, "", empty}, {K::name, "pop"}},
         S::open, 0},
        {"and behind exch", "", {{K::name, "exch"}, {K::name, "pop"}}, S::open, 0},
        {"closefile behind an operand", "", {{K::number, "1"}, {K::name, "closefile"}}, S::open, 0},
        {"the file stored", "", {{K::name, "put"}}, S::decided, reads_unknown},
        {"a procedure behind it", "", {{K::proc_open, "{"}}, S::decided, reads_unknown},
        {"eight operands decide it unknown", "",
         {{K::number, "1"}, {K::number, "2"}, {K::number, "3"}, {K::number, "4"}, {K::number, "5"},
          {K::number, "6"}, {K::number, "7"}, {K::number, "8"}},
         S::decided, reads_unknown},
        {"/name currentfile def keeps the file", "f", {{K::name, "def"}}, S::stores_file, 0},
        {"def without the literal stores it elsewhere", "", {{K::name, "def"}}, S::decided,
         reads_unknown},
    };
    expect_steps(cases);
}

// `currentfile exch () /SubFileDecode filter` reads by the count under the
// file, and `currentfile 1 (~>) /SubFileDecode filter /ASCII85Decode filter`
// the ASCII85 data up to the first "~>"; every other /SubFileDecode on the
// file reads bytes by a count or an end that Norvo cannot tell.
TEST(Statement, ReadsASubfileOnlyWhereItsOperandsStandRightBehindTheFile)
{
    const Tok exch{K::name, "exch"};
    // Behind an operand, pop leaves the statement open and is itself noted as an operand. So `exch
    // () pop ()` before /SubFileDecode makes five operands, which no longer match the three
    // expected.
    const Tok pop{K::name, "pop"};
    const Tok none{K::string, "", empty};
    const Tok to_ascii85_end{K::string, "~>", ascii85_end};
    const Tok one{K::number, "1"};
    // For `1 (~>) /SubFileDecode filter` the three operands match, so the first filter clears them
    // and leaves the statement open. /ASCII85Decode is then the only operand, and the second
    // filter gives ascii85_source. With `() pop` between, there are three operands instead of one,
    // and the result is reads_bytes; that row has seven undecided tokens, the most that stay below
    // the limit. A pop right behind the subfile finds no operand and reads 0, which decide() keeps
    // as 0.
    const std::vector<Case> cases = {
        {"exch () /SubFileDecode filter: by the count under the file", "", {exch, none, subfile, filter},
         S::decided, reads_counted},
        {"an end string with that count", "", {exch, {K::string, "A"}, subfile, filter}, S::decided,
         reads_bytes},
        {"() pop <41>: the end string is <41>", "",
         {exch, none, pop, {K::string, ""}, subfile, filter}, S::decided, reads_bytes},
        {"(x) () pop: the end string is (x)", "", {exch, {K::string, "x"}, none, pop, subfile, filter},
         S::decided, reads_bytes},
        {"() pop (): operands that pop moved", "", {exch, none, pop, none, subfile, filter},
         S::decided, reads_bytes},
        // Ghostscript reads to the file's end with the count 0.
        {"a count of its own with the empty string", "", {{K::number, "0"}, none, subfile, filter},
         S::decided, reads_bytes},
        {"a count of its own", "", {{K::number, "5"}, none, subfile, filter}, S::decided, reads_bytes},
        {"a count and an end string", "", {{K::number, "0"}, {K::string, "%%EOF"}, subfile, filter},
         S::decided, reads_bytes},
        // Ghostscript's subfile ends behind the first "~>" with the count 0
        // or 1: an ASCII85 filter on it reads the file's ASCII85 data.
        {"1 (~>), ASCII85 on it", "", {one, to_ascii85_end, subfile, filter, ascii85, filter},
         S::decided, ascii85_source},
        {"and with the count 0", "",
         {{K::number, "0"}, to_ascii85_end, subfile, filter, ascii85, filter}, S::decided,
         ascii85_source},
        {"it waits for what reads the subfile", "", {one, to_ascii85_end, subfile, filter}, S::open, 0},
        {"read otherwise, it is byte-counted data", "",
         {one, to_ascii85_end, subfile, filter, {K::literal, "FlateDecode"}, filter}, S::decided,
         reads_bytes},
        {"stored, it is byte-counted data", "", {one, to_ascii85_end, subfile, filter, {K::name, "def"}},
         S::decided, reads_bytes},
        {"an operand before its ASCII85 filter", "",
         {one, to_ascii85_end, subfile, filter, none, pop, ascii85, filter}, S::decided, reads_bytes},
        {"popped, it reads nothing", "", {one, to_ascii85_end, subfile, filter, pop}, S::decided, 0},
        {"a count beyond the first ~>", "", {{K::number, "2"}, to_ascii85_end, subfile, filter},
         S::decided, reads_bytes},
        {"the count from the stack", "", {exch, to_ascii85_end, subfile, filter}, S::decided,
         reads_bytes},
        {"() pop between the count and ~>", "", {one, none, pop, to_ascii85_end, subfile, filter},
         S::decided, reads_bytes},
        {"2 1 pop: the count is 2", "", {{K::number, "2"}, one, pop, to_ascii85_end, subfile, filter},
         S::decided, reads_bytes},
        {"another end string", "", {one, {K::string, "a~>"}, subfile, filter}, S::decided,
         reads_bytes},
    };
    expect_steps(cases);
}

// A statement begun again forgets the filter's name of the one before.
TEST(Statement, BeginsAfresh)
{
    Statement st;
    st.begin("");
    st.token(TokenKind::literal, "ASCII85Decode", Statement::StringValue::other);
    // The pop stands behind an operand, so the statement is still open and holds the filter's name
    // when begin is called again.
    st.token(TokenKind::name, "pop", Statement::StringValue::other);
    st.begin("");
    // Were the earlier name kept, this filter would decide ascii85_source; with the name cleared,
    // a filter without one is reads_unknown.
    EXPECT_EQ(st.token(TokenKind::name, "filter", Statement::StringValue::other), Statement::Step::decided);
    EXPECT_EQ(st.reads(), reads_unknown);
}

}  // namespace
