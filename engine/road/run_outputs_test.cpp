// RunOutputs: each output leads to its input, across the table's growth.
#include "engine/road/run_outputs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RunOutputs, AnOutputLeadsToItsInputAndNothingElseDoes)
{
    RunOutputs written;
    EXPECT_EQ(written.input_of("a.out"), nullptr);
    written.add("a.out", "dir/a.ps");
    written.add("b.out", "b.ps");
    EXPECT_STREQ(written.input_of("a.out"), "dir/a.ps");
    EXPECT_STREQ(written.input_of("b.out"), "b.ps");
    for (const char* other : {"A.OUT", "a.ou", "a.outx", "", "dir/a.ps"})
        EXPECT_EQ(written.input_of(other), nullptr) << other;
    written.add("a.out", "other/a.ps");
    EXPECT_STREQ(written.input_of("a.out"), "other/a.ps");
    EXPECT_EQ(written.count(), 2u);
}

// Names that differ in one byte, far more of them than the first table
// holds; every one still found after each growth, and the names given are
// copies.
TEST(RunOutputs, ManyOutputsEachFindTheirInput)
{
    RunOutputs written;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        std::string output = "f" + std::to_string(i) + ".out";
        std::string input = "/in/" + std::to_string(i) + "/f.ps";
        written.add(output.c_str(), input.c_str());
        output[0] = 'X';
        input[1] = 'X';
    }
    EXPECT_EQ(written.count(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::string output = "f" + std::to_string(i) + ".out";
        ASSERT_STREQ(written.input_of(output.c_str()), ("/in/" + std::to_string(i) + "/f.ps").c_str());
    }
    EXPECT_EQ(written.input_of("f20000.out"), nullptr);
    RunOutputs fresh;
    written = std::move(fresh);  // a run of its own
    EXPECT_EQ(written.input_of("f1.out"), nullptr);
}

}  // namespace
