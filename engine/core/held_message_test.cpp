// HeldMessage: a message kept with its own texts reads as it was said,
// after the sayer's texts have changed or gone.
#include "engine/core/held_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Holds two messages in a vector, then spoils the sayer's strings and makes the vector grow. A
// HeldMessage that had kept a pointer to the sayer's text, or to its own text at its former place,
// would read wrong afterwards.
TEST(HeldMessage, KeepsItsTextsAfterTheSayersHaveGone)
{
    std::string input = "in.ps";
    std::string output = "out.pps";
    std::string earlier = "first.ps";
    std::vector<HeldMessage> held;
    held.emplace_back(Message::written_earlier(input.c_str(), output.c_str(), earlier.c_str()));
    held.emplace_back(Message::gave_up(input.c_str(), GiveUp::read_error, 5, 12));
    input.assign(100, 'x');  // the sayer's buffers change and move
    output.clear();
    earlier = "another name, long enough to leave any short-string buffer";
    // A text as short as "in.ps" commonly lies inside the string object itself, so its address
    // changes when the vector moves its elements. This is why message() takes the pointers anew at
    // each call.
    for (int i = 0; i < 100; ++i) held.emplace_back(Message::begin_progress());  // the list moves

    // Taken after the last emplace_back, since its texts point into held[0].
    const Message w = held[0].message();
    EXPECT_EQ(w.kind, Say::written_earlier);
    EXPECT_STREQ(w.input, "in.ps");
    EXPECT_STREQ(w.output, "out.pps");
    EXPECT_STREQ(w.text, "first.ps");
    const Message g = held[1].message();
    EXPECT_EQ(held[1].kind(), Say::gave_up);
    EXPECT_STREQ(g.input, "in.ps");
    EXPECT_EQ(g.output, nullptr) << "a text not said stays none";
    EXPECT_EQ(g.why, GiveUp::read_error);
    EXPECT_EQ(g.number, 5);
    EXPECT_EQ(g.line, 12u);
}

TEST(HeldMessage, KeepsEveryField)
{
    // The values set here differ from Message's defaults, and line differs from output_line, so a
    // lost or swapped one shows.
    const Message said{.kind = Say::end_line, .input = "a", .output = "b", .text = "c",
                       .line = 7, .output_line = 9, .number = -3, .why = GiveUp::nul_byte,
                       .lines = ConsoleLines::end_only, .check = true,
                       .counts = FileCounts{1, 2, 3}};
    const HeldMessage copy = HeldMessage(said);
    const Message m = copy.message();
    EXPECT_EQ(m.kind, said.kind);
    EXPECT_STREQ(m.input, "a");
    EXPECT_STREQ(m.output, "b");
    EXPECT_STREQ(m.text, "c");
    // The check above compares characters, this one addresses.
    EXPECT_NE(m.text, said.text) << "its own copy";
    EXPECT_EQ(m.line, 7u);
    EXPECT_EQ(m.output_line, 9u);
    EXPECT_EQ(m.number, -3);
    EXPECT_EQ(m.why, GiveUp::nul_byte);
    EXPECT_EQ(m.lines, ConsoleLines::end_only);
    EXPECT_TRUE(m.check);
    EXPECT_EQ(m.counts.converted, 1u);
    EXPECT_EQ(m.counts.not_converted, 2u);
    EXPECT_EQ(m.counts.skipped, 3u);
}
