// The data marks a conversion makes: where the output check is told that
// in-file data begins and ends, and that with them the check reads the
// output as its input.
#include "engine/mark_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/reading_check.h"
#include "engine/check_marks.h"
#include "engine/convert.h"
#include "files/memory_sink.h"
#include "files/memory_source.h"
#include "testsupport/recording_reporter.h"

namespace {

// The marks as text: "hex@N", "ascii85@N", "lines@N", "end@N".
class MarkList final : public DataMarks {
public:
    std::vector<std::string> list;
    void begins(uint64_t at, DataMarkKind kind) override
    {
        const char* name = kind == DataMarkKind::hex ? "hex" : kind == DataMarkKind::ascii85 ? "ascii85" : "lines";
        list.push_back(std::string(name) + "@" + std::to_string(at));
    }
    void ends(uint64_t at) override { list.push_back("end@" + std::to_string(at)); }
};

const std::string a85_image =
    "/buf 100 string def\n"
    "/skip { currentfile buf readline pop pop } def\n"
    "/im { image skip } def\n"
    "/f currentfile /ASCII85Decode filter def\n";

struct Case {
    const char* name;
    std::string input;
    uint16_t length;
    std::vector<std::string> marks;  // at offsets of the output
};

std::vector<Case> cases()
{
    return {
        {"HexDataBeginsBehindItsPiece", "currentfile eexec\n0a0b\n0c\nx\n", 80, {"hex@19"}},
        // Data that ends and begins again in one piece gets a mark again.
        {"HexDataAgainInOnePiece", "currentfile eexec\n0a0b k currentfile eexec\n0c0d\n", 80,
         {"hex@19", "hex@45"}},
        // Lines read back begin right behind "~>" and end at the first
        // line that begins with code.
        {"LinesBehindAscii85Data",
         a85_image + "<< /ImageType 1 /DataSource f >>\nim\n9jqo^~>\n%-EOD-\n1 2 add\n", 80,
         {"ascii85@173", "lines@180", "end@190"}},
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
    EXPECT_TRUE(check.finish().same);
}

INSTANTIATE_TEST_SUITE_P(Marks, DataMarksTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
