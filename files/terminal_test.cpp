// The opening of messages: a bell only when standard error is a terminal
// and the message really goes there.
#include "files/terminal.h"

#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "testsupport/stream_capture.h"

namespace {

// Standard error on another descriptor for the life of the object.
class StderrOn {
public:
    explicit StderrOn(int fd) : saved_(::dup(STDERR_FILENO)) { ::dup2(fd, STDERR_FILENO); }
    ~StderrOn()
    {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    StderrOn(const StderrOn&) = delete;
    StderrOn& operator=(const StderrOn&) = delete;

private:
    int saved_;
};

TEST(MessageOpening, BellOnlyOnATerminal)
{
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        StderrOn on(slave);
        EXPECT_TRUE(is_terminal(STDERR_FILENO));
        EXPECT_STREQ(message_opening(), "\a\n");
        // Caught in memory, the message reaches no terminal.
        StreamCapture err(std::cerr);
        EXPECT_STREQ(message_opening(), "\n");
    }
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    {
        StderrOn on(pipe_ends[1]);
        EXPECT_FALSE(is_terminal(STDERR_FILENO));
        EXPECT_STREQ(message_opening(), "\n");
    }
    for (int fd : {master, slave, pipe_ends[0], pipe_ends[1]}) ::close(fd);
}

}  // namespace
