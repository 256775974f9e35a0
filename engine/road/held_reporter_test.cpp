// HeldReporter: what a file says is held in its order and said again as if
// it had been said straight; its question goes at once to the run's ask.
#include "engine/road/held_reporter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testsupport/recording_reporter.h"

namespace {

// A file's road as it would say it, its texts in buffers of its own that
// are gone once it has said them.
void say_a_road(Reporter& to)
{
    std::string input = "in.ps";
    std::string output = "in.out";
    to.say(Message::begin_progress());
    to.say(Message::progress(input.c_str(), output.c_str(), 0));
    to.say(Message::unable_to_split(std::string(30, 'x').c_str(), 31, 2));
    to.say(Message::gave_up(input.c_str(), GiveUp::no_break_place, 0, 2));
    to.say(Message::written_earlier(input.c_str(), output.c_str(), "first.ps"));
    to.say(Message::end_line(input.c_str(), output.c_str(), 9, ConsoleLines::progress,
                             Ending::would_ask));
    to.say(Message::unclear_answer(input.c_str(), output.c_str(), "maybe"));
    to.say(Message::nesting(3));
    input.assign(64, '?');
    output.clear();
}

}  // namespace

TEST(HeldReporter, SaysAgainWhatWasSaidInItsOrder)
{
    std::ostringstream straight;
    RecordingReporter direct(straight, straight);
    say_a_road(direct);

    std::ostringstream later;
    RecordingReporter console(later, later);
    HeldReporter held([](const Message&) { return Answer{}; });
    say_a_road(held);
    EXPECT_EQ(later.str(), "") << "nothing is said while it is held";
    held.replay(console);
    EXPECT_EQ(later.str(), straight.str());
    ASSERT_EQ(console.said().size(), direct.said().size());
    for (size_t i = 0; i < console.said().size(); ++i)
        EXPECT_EQ(console.said()[i].kind(), direct.said()[i].kind());

    held.replay(console);
    EXPECT_EQ(later.str(), straight.str()) << "what was said again is forgotten";
    say_a_road(held);
    held.forget();
    held.replay(console);
    EXPECT_EQ(later.str(), straight.str()) << "what was forgotten is never said";
}

TEST(HeldReporter, HandsTheQuestionOnAtOnce)
{
    std::vector<std::string> asked;
    HeldReporter held([&asked](const Message& question) {
        asked.push_back(question.output);
        return Answer{Answer::Kind::unclear, "maybe"};
    });
    held.say(Message::begin_progress());
    const Answer answer = held.ask(Message::replace_question("a.out"));
    EXPECT_EQ(answer.kind, Answer::Kind::unclear);
    EXPECT_EQ(answer.typed, "maybe");
    EXPECT_EQ(asked, std::vector<std::string>{"a.out"});
    std::ostringstream console_text;
    RecordingReporter console(console_text, console_text);
    held.replay(console);
    EXPECT_EQ(console_text.str(), "\n") << "the question is not held among the lines";
}
