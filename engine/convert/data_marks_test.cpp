// The data marks a conversion makes: where the output check is told that
// in-file data begins and ends, and that with them the check reads the
// output as its input.
#include "engine/marks/mark_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/reading_check.h"
#include "engine/convert/convert.h"
#include "engine/marks/check_marks.h"
#include "files/bytes/memory_sink.h"
#include "files/bytes/memory_source.h"
#include "testsupport/recording_reporter.h"

namespace {

// The marks as text: "hex@N", "ascii85@N", "lines@N", "end@N"; for a
// counted stream "count@N" and "content@N", "stream85@N" or "streamhex@N".
class MarkList final : public DataMarks {
public:
    std::vector<std::string> list;
    void begins(uint64_t at, DataMarkKind kind) override
    {
        static const char* const names[] = {"hex",     "ascii85",  "lines",     "count",
                                            "content", "stream85", "streamhex", "hexfilter"};
        list.push_back(std::string(names[static_cast<int>(kind)]) + "@" + std::to_string(at));
    }
    void ends(uint64_t at, DataMarkKind kind) override
    {
        list.push_back(std::string(kind == DataMarkKind::hex ? "hexend@" : "end@") + std::to_string(at));
    }
};

const std::string a85_image =
    "/buf 100 string def\n"
    "/skip { currentfile buf readline pop pop } def\n"
    "/im { image skip } def\n"
    "/f currentfile /ASCII85Decode filter def\n";

// The procedures of a file from ps2write: stream reads the bytes that the
// dictionary before it counts.
const std::string pdf_reader =
    "/stream { dup /Length get currentfile exch () /SubFileDecode filter pop } bind def\n"
    "/endstream { } def\n";

struct Case {
    const char* name;
    std::string input;
    uint16_t length;
    std::vector<std::string> marks;  // at offsets of the output
};

std::vector<Case> cases()
{
    return {
        {"HexDataBeginsBehindItsPiece", "currentfile eexec\n0a0b\n0c\nx\n", 80, {"hex@19", "hexend@29"}},
        // Hex data ends behind its last digit, where the data finder ended
        // it. Data that ends and begins again in one piece gets a mark again.
        {"HexDataAgainInOnePiece", "currentfile eexec\n0a0b k currentfile eexec\n0c0d\n", 80,
         {"hex@19", "hexend@23", "hex@45"}},
        // Lines read back begin right behind "~>" and end at the first
        // line that begins with code.
        {"LinesBehindAscii85Data",
         a85_image + "<< /ImageType 1 /DataSource f >>\nim\n9jqo^~>\n%-EOD-\n1 2 add\n", 80,
         {"ascii85@173", "lines@180", "end@190"}},
        // readhexstring reads the hex digits of a comment inside its data:
        // the comment stays, and the data goes on behind it.
        {"HexDataGoesOnThroughAComment",
         "/s 7 string def currentfile s readhexstring\n0a0b0c\n% in: 0d\n0e%c\nadd pop\n", 80,
         {"hex@45", "hexend@72"}},
        // Lines read back with readline before ASCII85 data are lines, and
        // the data begins behind them.
        {"LinesReadBeforeAscii85Data",
         "/buf 100 string def\n/show { currentfile buf readline pop pop currentfile buf readline "
         "pop pop << /DataSource currentfile /ASCII85Decode filter >> image } def\nshow\n"
         "0.1 0.2\n16 16\n9jqo^BlbD-~>\n",
         80, {"lines@168", "end@184", "ascii85@184", "lines@196"}},
        // A counted stream: its count, and its body behind "stream" and
        // its line end; the check reads both counts itself.
        {"CountedContentStream", pdf_reader + "<</Length 4>>stream\nq\nQ\nendstream\n", 80,
         {"count@116", "content@127"}},
        {"CountedStreamsOfEachKind",
         pdf_reader + "<</Length 9   >>stream\n1 0 0 RG\nendstream\n"
                      "<</Filter/ASCII85Decode/Length 9>>stream\nab%(cde~>\nendstream\n"
                      "<</Filter/ASCIIHexDecode/Length 5>>stream\n0a1b>\nendstream\n",
         80, {"count@116", "content@130", "count@182", "stream85@193", "count@247", "streamhex@258"}},
        // Broken at a short length: content between tokens and inside a
        // string with a backslash, an inline image's data anywhere.
        {"CountedStreamBrokenShort",
         pdf_reader + "<</Length 78>>stream\nBT /F1 12 Tf (a string with % in it) Tj ET\n"
                      "BI /W 8 /F /A85 ID\n9jqo^BlbD-~>\nEI\nendstream\n",
         20, {"count@126", "content@138"}},
    };
}

class DataMarksTest : public ::testing::TestWithParam<Case> {};

TEST_P(DataMarksTest, StandWhereTheDataIsAndTheCheckAgrees)
{
    const Case& c = GetParam();
    Settings settings;
    settings.line_length = c.length;
    settings.console_lines = ConsoleLines::end_only;
    RecordingReporter reporter;
    MarkList marks;
    MemorySource in(c.input);
    MemorySink out;
    const Converted converted =
        convert_passes(in, out, ConversionNames{"a.ps", "a.out"}, settings, reporter, &marks);
    ASSERT_EQ(converted.outcome, Outcome::converted) << reporter.err().str();
    EXPECT_EQ(marks.list, c.marks) << out.bytes();

    ReadingCheck check;
    CheckMarks kept;
    MemorySource again(c.input);
    MemorySink out_again;
    convert_passes(again, out_again, ConversionNames{"a.ps", "a.out"}, settings, reporter, &kept);
    kept.give_to(check);
    check.input(c.input.data(), c.input.size());
    check.output(out_again.bytes().data(), out_again.bytes().size());
    const Verdict verdict = check.finish();
    EXPECT_TRUE(verdict.same) << verdict.what << " at line " << verdict.input_line << " of the input, "
                              << verdict.output_line << " of the output";
}

INSTANTIATE_TEST_SUITE_P(Marks, DataMarksTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
