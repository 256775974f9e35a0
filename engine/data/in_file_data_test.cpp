// In-file data: where hexadecimal and ASCII85 data end, what gives a file
// up inside them, comments kept in readhexstring data, and the lines read
// back before ASCII85 data.
#include "engine/data/in_file_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Read {
    GiveUp why = GiveUp::none;
    size_t stop = 0;  // where the code behind the data begins, or the span's end
    bool active = false;
};

// Reads text as data that began in an earlier part (not fresh).
Read read_data(const DataStart& start, const std::string& text, bool fresh = false)
{
    InFileData data;
    data.begin(start);
    if (!fresh) {
        bool f = false;
        data.end_part(false, true, false, false, f);
    }
    uint16_t i = 0;
    Read r;
    data.read(text.data(), i, static_cast<uint16_t>(text.size()), r.why);
    r.stop = i;
    r.active = data.active();
    return r;
}

TEST(InFileData, EndsWhereItsKindEnds)
{
    const DataStart hex{DataMode::hex, false, false, false, 0};
    const DataStart eexec{DataMode::hex, true, false, false, 0};
    const DataStart angle{DataMode::hex, false, false, true, 0};
    const DataStart a85{DataMode::ascii85, false, false, false, 0};
    struct Case {
        const char* name;
        DataStart start;
        std::string text;
        Read read;
    };
    const std::vector<Case> cases = {
        {"hex data runs on over lines", hex, "0a1b 2c\r\n3d4e\n", {GiveUp::none, 14, true}},
        {"hex data ends at the first other byte", hex, "0a1b Q", {GiveUp::none, 5, false}},
        {"/ASCIIHexDecode data takes its '>'", angle, "0a1b>Q", {GiveUp::none, 5, false}},
        {"readhexstring data does not", hex, "0a1b>Q", {GiveUp::none, 4, false}},
        {"eexec of four digits is hexadecimal", eexec, "0a1b x", {GiveUp::none, 5, false}},
        {"eexec of fewer is binary", eexec, "0a1 x", {GiveUp::binary_data, 4, false}},
        {"ASCII85 data runs to its ~>", a85, "9jqo^ z!!\n~> x", {GiveUp::none, 12, false}},
        {"a ~ not before > is no data's", a85, "9jq~x", {GiveUp::foreign_ascii85, 4, true}},
        {"a byte that ASCII85 data cannot hold", a85, "9j{q", {GiveUp::foreign_ascii85, 2, true}},
        {"a comment in readhexstring data is data", hex, "0a %c0ffee\n1b Q", {GiveUp::none, 14, false}},
        {"one in /ASCIIHexDecode data is not", angle, "0a %c\n", {GiveUp::none, 3, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = read_data(c.start, c.text);
        EXPECT_EQ(r.why, c.read.why);
        EXPECT_EQ(r.stop, c.read.stop);
        EXPECT_EQ(r.active, c.read.active);
    }
}

// Data that begins in the part of the code that reads it: ASCII85 data and
// data behind which lines are read must begin on a line of their own.
TEST(InFileData, DataMayNotShareTheLineOfItsCode)
{
    EXPECT_EQ(read_data({DataMode::ascii85, false, false, false, 0}, " 9jq", true).why,
              GiveUp::data_on_code_line);
    EXPECT_EQ(read_data({DataMode::hex, false, true, false, 0}, " 0a", true).why,
              GiveUp::data_on_code_line);
    EXPECT_EQ(read_data({DataMode::hex, false, false, false, 0}, " 0a", true).why, GiveUp::none);
    InFileData split;
    split.begin({DataMode::ascii85, false, false, false, 0});
    bool fresh = false;
    EXPECT_EQ(split.end_part(true, true, false, true, fresh), GiveUp::data_on_code_line);
    EXPECT_TRUE(fresh);
}

// The lines a reader reads back before its ASCII85 data stay: the scanner
// is told so for each, and the data may be broken only behind them.
TEST(InFileData, CountsTheLinesReadBackBeforeItsData)
{
    InFileData data;
    data.begin({DataMode::ascii85, false, true, false, 2});
    bool fresh = false;
    EXPECT_EQ(data.end_part(false, false, false, true, fresh), GiveUp::data_on_code_line);
    data.begin({DataMode::ascii85, false, true, false, 2});
    ASSERT_EQ(data.end_part(false, true, false, true, fresh), GiveUp::none);
    DataState state;
    for (int line = 0; line < 2; ++line) {
        data.tell(state);
        EXPECT_TRUE(state.keeps_line) << line;
        EXPECT_FALSE(data.plain_ascii85());
        ASSERT_EQ(data.end_part(false, true, false, true, fresh), GiveUp::none);
    }
    data.tell(state);
    EXPECT_FALSE(state.keeps_line);
    EXPECT_TRUE(state.in_ascii85_data);
    EXPECT_EQ(state.lines_after_data, 1);
    EXPECT_TRUE(data.plain_ascii85());
    InFileData longer;
    longer.begin({DataMode::ascii85, false, true, false, 2});
    longer.end_part(false, true, false, true, fresh);
    EXPECT_EQ(longer.end_part(true, true, false, true, fresh), GiveUp::read_line_too_long);
    InFileData changed;
    changed.begin({DataMode::ascii85, false, true, false, 2});
    changed.end_part(false, true, false, true, fresh);
    EXPECT_EQ(changed.end_part(false, true, true, true, fresh), GiveUp::kept_line_changed);
}

TEST(InFileData, TellsTheScannerWhatItReads)
{
    InFileData data;
    DataState state;
    data.tell(state);
    EXPECT_FALSE(state.in_hex_data || state.in_ascii85_data || state.hex_comments);
    data.begin({DataMode::hex, false, false, false, 0});
    data.tell(state);
    EXPECT_TRUE(state.in_hex_data);
    EXPECT_TRUE(state.hex_comments);
    data.begin({DataMode::hex, false, false, true, 0});
    data.tell(state);
    EXPECT_FALSE(state.hex_comments);
    EXPECT_TRUE(data.ends_at_angle());
}

}  // namespace
