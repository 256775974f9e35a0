#include "engine/core/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

TEST(Settings, StartValues) {
    EXPECT_STREQ(version.str(), "3.01");
    EXPECT_STREQ(dot.str(), ".");
    const Settings settings;
    EXPECT_EQ(settings.out_ext.length(), 0);
    EXPECT_STREQ(settings.out_ext.str(), "");
    EXPECT_EQ(settings.line_length, 80);
    EXPECT_EQ(settings.strip_ctrl_d, 1);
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
