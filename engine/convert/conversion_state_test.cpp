/*
 * Pins down where a fresh conversion stands: at parenthesis level zero, outside comments and
 * in-file data.
 */
#include "engine/convert/conversion_state.h"

#include <gtest/gtest.h>

// Only the default constructor is covered here, not the one taking Settings.
TEST(ConversionState, StartValues) {
    const ConversionState state;
    EXPECT_EQ(state.scanner.state().paren_level, 0);
    EXPECT_EQ(state.scanner.state().in_comment, 0);
    EXPECT_EQ(state.scanner.state().in_ascii85, 0);
    EXPECT_EQ(state.scanner.state().in_hex, 0);
    EXPECT_EQ(state.scanner.marks().header, no_header);
    EXPECT_FALSE(state.finder.data().in_ascii85_data);
    EXPECT_FALSE(state.finder.data().in_hex_data);
}
