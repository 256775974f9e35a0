// The statement behind currentfile: which operator decides what the file
// reads, what leaves it open, and the file kept under a name.
#include "engine/data/statement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/reads.h"

namespace {

struct Tok {
    TokenKind kind;
    const char* text;
    Statement::StringBefore string = Statement::StringBefore::other;
};

struct Case {
    const char* name;
    const char* literal;  // before currentfile
    std::vector<Tok> tokens;
    Statement::Step step;  // after the last token
    uint16_t reads;        // when decided
};

TEST(Statement, DecidesWhatTheFileReads)
{
    using K = TokenKind;
    using S = Statement::Step;
    const std::vector<Case> cases = {
        {"readhexstring behind its string's name", "", {{K::name, "s"}, {K::name, "readhexstring"}},
         S::decided, reads_hex_now},
        {"eexec", "", {{K::name, "eexec"}}, S::decided, reads_eexec},
        {"an ASCII85 filter", "", {{K::literal, "ASCII85Decode"}, {K::name, "filter"}}, S::decided,
         ascii85_source},
        {"an ASCIIHexDecode filter", "", {{K::literal, "ASCIIHexDecode"}, {K::name, "filter"}},
         S::decided, hex_source},
        {"SubFileDecode behind ()", "",
         {{K::number, "0"}, {K::string, ""}, {K::literal, "SubFileDecode", Statement::StringBefore::empty}, {K::name, "filter"}},
         S::decided, reads_counted},
        {"SubFileDecode behind an end string", "",
         {{K::number, "0"}, {K::string, ""}, {K::literal, "SubFileDecode"}, {K::name, "filter"}},
         S::decided, reads_bytes},
        {"another filter", "", {{K::literal, "FlateDecode"}, {K::name, "filter"}}, S::decided,
         reads_binary},
        // Ghostscript's subfile ends behind the first "~>" with the count 0
        // or 1: an ASCII85 filter on it reads the file's ASCII85 data.
        {"SubFileDecode to the first ~>, ASCII85 on it", "",
         {{K::number, "1"}, {K::string, ""}, {K::literal, "SubFileDecode", Statement::StringBefore::ascii85_end},
          {K::name, "filter"}, {K::literal, "ASCII85Decode"}, {K::name, "filter"}},
         S::decided, ascii85_source},
        {"and with the count 0", "",
         {{K::number, "0"}, {K::string, ""}, {K::literal, "SubFileDecode", Statement::StringBefore::ascii85_end},
          {K::name, "filter"}, {K::literal, "ASCII85Decode"}, {K::name, "filter"}},
         S::decided, ascii85_source},
        {"it waits for what reads the subfile", "",
         {{K::number, "1"}, {K::string, ""}, {K::literal, "SubFileDecode", Statement::StringBefore::ascii85_end},
          {K::name, "filter"}},
         S::open, 0},
        {"read otherwise, it is byte-counted data", "",
         {{K::number, "1"}, {K::string, ""}, {K::literal, "SubFileDecode", Statement::StringBefore::ascii85_end},
          {K::name, "filter"}, {K::literal, "FlateDecode"}, {K::name, "filter"}},
         S::decided, reads_bytes},
        {"a count beyond the first ~>", "",
         {{K::number, "2"}, {K::string, ""}, {K::literal, "SubFileDecode", Statement::StringBefore::ascii85_end},
          {K::name, "filter"}},
         S::decided, reads_bytes},
        {"a filter without a name", "", {{K::name, "filter"}}, S::decided, reads_unknown},
        {"readline", "", {{K::name, "buf"}, {K::name, "readline"}}, S::decided, reads_lines},
        {"readstring", "", {{K::name, "readstring"}}, S::decided, reads_bytes},
        {"closefile reads nothing", "", {{K::name, "closefile"}}, S::decided, 0},
        {"the file as an image's source", "", {{K::name, "image"}}, S::decided, reads_binary},
        {"stack operators leave it open", "", {{K::name, "dup"}, {K::name, "exch"}}, S::open, 0},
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Statement st;
        st.begin(c.literal);
        Statement::Step step = Statement::Step::open;
        for (const Tok& t : c.tokens) step = st.token(t.kind, t.text, t.string);
        EXPECT_EQ(step, c.step);
        EXPECT_EQ(st.open(), c.step == Statement::Step::open);
        if (c.step == Statement::Step::decided) {
            EXPECT_EQ(st.reads(), c.reads);
        }
        if (c.step == Statement::Step::stores_file) {
            EXPECT_EQ(st.literal(), c.literal);
        }
    }
}

// A statement begun again forgets the filter's name of the one before.
TEST(Statement, BeginsAfresh)
{
    Statement st;
    st.begin("");
    st.token(TokenKind::literal, "ASCII85Decode", Statement::StringBefore::other);
    st.token(TokenKind::name, "pop", Statement::StringBefore::other);
    st.begin("");
    EXPECT_EQ(st.token(TokenKind::name, "filter", Statement::StringBefore::other), Statement::Step::decided);
    EXPECT_EQ(st.reads(), reads_unknown);
}

}  // namespace
