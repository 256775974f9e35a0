#include "engine/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/conversion_state.h"

TEST(Settings, StartValues) {
    EXPECT_STREQ(version.str(), "3.01");
    EXPECT_STREQ(dot.str(), ".");
    const Settings settings;
    EXPECT_EQ(settings.out_ext.length(), 0);
    EXPECT_STREQ(settings.out_ext.str(), "");
    EXPECT_EQ(settings.line_length, 80);
    EXPECT_EQ(settings.strip_ctrl_d, 1);
    const ConversionState state;
    EXPECT_EQ(state.scanner.state().paren_level, 0);
    EXPECT_EQ(state.scanner.state().in_comment, 0);
    EXPECT_EQ(state.scanner.state().in_ascii85, 0);
    EXPECT_EQ(state.scanner.state().in_hex, 0);
    EXPECT_EQ(state.scanner.marks().header, no_header);
    EXPECT_FALSE(state.finder.data().in_ascii85_data);
    EXPECT_FALSE(state.finder.data().in_hex_data);
}

// The program-wide Strings must still be usable from code that runs while
// the program exits with a code (destructors of later objects, atexit).
TEST(Settings, StringsOutliveAnExitWithACode) {
    EXPECT_EXIT(
        {
            static struct Reporter {
                ~Reporter() { std::fputs(version.str(), stderr); }
            } reporter;
            (void)reporter;
            std::exit(3);
        },
        testing::ExitedWithCode(3), "3\\.01");
}
