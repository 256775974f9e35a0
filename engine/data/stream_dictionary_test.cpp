// The stream dictionary: the /Length and /Filter of the dictionary that a
// counted stream's reader follows, and when the stream begins.
#include "engine/data/stream_dictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/token_reader.h"
#include "engine/data/reads.h"

namespace {

constexpr uint16_t counted_reader = reads_counted | names_length;

// Follows the tokens of code (all in part 1), then runs a counted reader
// behind them in part run_part.
GiveUp begin_behind(StreamDictionary& dict, const std::string& code, uint32_t run_part = 1,
                    uint16_t reads = counted_reader)
{
    TokenReader reader;
    Token t;
    uint16_t i = 0;
    bool after = false;
    const auto follow = [&](const Token& tok) {
        after = dict.take_just_closed();
        dict.follow(tok.kind, tok.text, tok.from, 1);
    };
    while (reader.next(code.data(), i, static_cast<uint16_t>(code.size()), t)) follow(t);
    if (reader.finish(static_cast<uint16_t>(code.size()), t)) follow(t);
    after = dict.take_just_closed();
    // The reader's name ("stream") would end behind the code.
    return dict.begin_counted(reads, after, run_part, static_cast<uint16_t>(code.size() + 6));
}

TEST(StreamDictionary, BeginsAStreamBehindItsDictionary)
{
    struct Case {
        const char* name;
        std::string code;
        GiveUp why;
        CountedStreamStart start;  // when none
    };
    const std::vector<Case> cases = {
        {"a plain length", "<</Length 221   >>", GiveUp::none, {221, 10, 3, StreamKind::content}},
        {"an ASCII85 filter", "<< /Filter /A85 /Length 12 >>", GiveUp::none,
         {12, 24, 2, StreamKind::ascii85}},
        {"the first of an array of filters", "<< /Length 5 /Filter [/ASCIIHexDecode /Flate] >>",
         GiveUp::none, {5, 11, 1, StreamKind::hex}},
        {"a dictionary inside keeps its own length", "<< /Length 5 /D << /Length 7 >> >>",
         GiveUp::none, {5, 11, 1, StreamKind::content}},
        {"a binary filter", "<< /Length 5 /Filter /FlateDecode >>", GiveUp::counted_binary, {}},
        {"a length that is no plain number", "<< /Length 1.5 >>", GiveUp::byte_counted, {}},
        {"a length of nine digits", "<< /Length 000000004 >>", GiveUp::none, {4, 11, 9, StreamKind::content}},
        {"a length of more than nine digits", "<< /Length 1234567890 >>", GiveUp::byte_counted, {}},
        {"no dictionary right before", "<< /Length 5 >> x", GiveUp::byte_counted, {}},
        {"no length", "<< /Filter /A85 >>", GiveUp::byte_counted, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamDictionary dict;
        EXPECT_EQ(begin_behind(dict, c.code), c.why);
        CountedStreamStart start;
        EXPECT_EQ(dict.take(start), c.why == GiveUp::none);
        if (c.why != GiveUp::none) continue;
        EXPECT_EQ(start.count, c.start.count);
        EXPECT_EQ(start.digits_at, c.start.digits_at);
        EXPECT_EQ(start.digits, c.start.digits);
        EXPECT_EQ(start.kind, c.start.kind);
        EXPECT_FALSE(dict.take(start));
    }
}

TEST(StreamDictionary, AReaderOfAnotherPartOrKindBeginsNoStream)
{
    StreamDictionary dict;
    EXPECT_EQ(begin_behind(dict, "<< /Length 5 >>", 2), GiveUp::byte_counted);
    StreamDictionary other;
    EXPECT_EQ(begin_behind(other, "<< /Length 5 >>", 1, reads_counted), GiveUp::byte_counted);
    EXPECT_FALSE(other.holds());
}

// The stream begins only where the reader's name ends the part alone,
// right before its line end: the part "<< /Length 5 >>stream" and then
// what follows the name on its line.
TEST(StreamDictionary, APartThatGoesOnBehindTheReaderDropsTheStream)
{
    struct Case {
        const char* name;
        std::string behind;  // behind the name, before the end
        bool alone;          // the part ends with its own CR LF, nothing held back
        GiveUp why;
    };
    const std::vector<Case> cases = {
        {"the name ends its line", "\r\n", true, GiveUp::none},
        {"code behind the name", " abcdef\r\n", true, GiveUp::byte_counted},
        {"a blank where a comment was", " \r\n", true, GiveUp::byte_counted},
        {"a part that does not end alone", "\r\n", false, GiveUp::byte_counted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamDictionary dict;
        const std::string code = "<< /Length 5 >>";
        ASSERT_EQ(begin_behind(dict, code), GiveUp::none);
        const auto end = static_cast<uint16_t>(code.size() + 6 + c.behind.size());
        EXPECT_EQ(dict.end_counted(c.alone, end), c.why);
        EXPECT_EQ(dict.holds(), c.why == GiveUp::none);
    }
}

}  // namespace
