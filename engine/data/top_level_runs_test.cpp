// Runs outside procedures: the data that begins behind what reads, the
// sources that wait for an image, and the reasons to give a file up.
#include "engine/data/top_level_runs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One row runs an optional statement and then a name on the same object. Rows that expect a
// give-up leave data empty, because those outcomes carry a default DataStart, and the loop
// compares its fields too.
struct Case {
    const char* name;
    uint16_t before;  // run as a statement first (0: nothing)
    uint16_t reads;   // then run as a name
    // Matters only where lines, an ASCII85 source and an image meet in one run: {2, false} keeps 2
    // lines, while {1, true} keeps all_lines and its 1 is ignored.
    LinePlan plan;
    GiveUp why;
    DataStart data;
};

TEST(TopLevelRuns, SayWhatDataBeginsBehindTheName)
{
    const std::vector<Case> cases = {
        {"readhexstring", 0, reads_hex_now, {}, GiveUp::none, {DataMode::hex, false, false, false, 0}},
        {"eexec", 0, reads_eexec, {}, GiveUp::none, {DataMode::hex, true, false, false, 0}},
        {"an image of an ASCII85 filter made before", ascii85_source, draws_image, {}, GiveUp::none,
         {DataMode::ascii85, false, false, false, 0}},
        {"an image of an ASCIIHexDecode filter, ended by '>'", hex_source, draws_image, {},
         GiveUp::none, {DataMode::hex, false, false, true, 0}},
        {"a filter without an image begins nothing yet", 0, ascii85_source, {}, GiveUp::none, {}},
        {"lines read before ASCII85 data", 0, reads_lines | ascii85_source | draws_image, {2, false},
         GiveUp::none, {DataMode::ascii85, false, true, false, 2}},
        {"lines Norvo cannot count", 0, reads_lines | ascii85_source | draws_image, {1, true},
         GiveUp::none, {DataMode::ascii85, false, true, false, InFileData::all_lines}},
        {"by count", 0, reads_bytes, {}, GiveUp::byte_counted, {}},
        {"a binary filter", 0, reads_binary, {}, GiveUp::binary_data, {}},
        {"two kinds of data", 0, reads_hex_now | ascii85_source | draws_image, {}, GiveUp::unknown_reads,
         {}},
        {"lines alone", 0, reads_lines, {}, GiveUp::read_lines, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each row: a source left pending by one row would otherwise be taken
        // by the next row's image.
        TopLevelRuns top;
        if (c.before != 0) {
            // The statement must not give up, so before can hold only a source that waits or a
            // read that begins data at once.
            ASSERT_EQ(top.run_statement(c.before).why, GiveUp::none);
        }
        const RunOutcome run = top.run_name(c.reads, c.plan);
        EXPECT_EQ(run.why, c.why);
        EXPECT_EQ(run.data.kind, c.data.kind);
        EXPECT_EQ(run.data.eexec, c.data.eexec);
        EXPECT_EQ(run.data.lines, c.data.lines);
        EXPECT_EQ(run.data.ends_at_angle, c.data.ends_at_angle);
        EXPECT_EQ(run.data.kept_lines, c.data.kept_lines);
    }
}

TEST(TopLevelRuns, AStatementReadsNowOrMakesAFilter)
{
    // One object serves all these statements, since run_statement adds to what is pending but
    // never consults it.
    TopLevelRuns top;
    EXPECT_EQ(top.run_statement(reads_eexec).data.kind, DataMode::hex);
    EXPECT_FALSE(top.reads_ascii85());
    // Kind none with no give-up: the filter only waits, and its data would begin behind a later
    // image.
    EXPECT_EQ(top.run_statement(ascii85_source).data.kind, DataMode::none);
    EXPECT_TRUE(top.reads_ascii85());
    EXPECT_EQ(top.run_statement(reads_bytes).why, GiveUp::byte_counted);
    EXPECT_EQ(top.run_statement(reads_lines).why, GiveUp::read_lines);
    EXPECT_EQ(top.run_statement(reads_unknown).why, GiveUp::unknown_reads);
}

// A nameless procedure left for an image: the image takes it, or what
// hands it on first is told what it reads.
TEST(TopLevelRuns, AProcedureLeftForAnImage)
{
    TopLevelRuns top;
    top.leave_for_image(ascii85_source);
    EXPECT_EQ(top.handed(), ascii85_source);
    EXPECT_TRUE(top.reads_ascii85());
    // draws_image names no source itself; the kind comes from the pending ascii85_source, and
    // taking it clears handed() as well.
    EXPECT_EQ(top.run_name(draws_image, {}).data.kind, DataMode::ascii85);
    EXPECT_EQ(top.handed(), 0);
    top.leave_for_image(hex_source);
    // Only hex_source comes back, because the image above has already emptied what was handed
    // before.
    EXPECT_EQ(top.take_handed(), hex_source);
    EXPECT_EQ(top.handed(), 0);
}

}  // namespace
