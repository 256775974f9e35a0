// The terminal check: a terminal on standard error, then a pipe.
#include "host/terminal.h"

#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>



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

TEST(IsTerminal, ATerminalButNotAPipe)
{
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        StderrOn on(slave);
        EXPECT_TRUE(is_terminal(STDERR_FILENO));
    }
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    {
        StderrOn on(pipe_ends[1]);
        EXPECT_FALSE(is_terminal(STDERR_FILENO));
    }
    for (int fd : {master, slave, pipe_ends[0], pipe_ends[1]}) ::close(fd);
}

}  // namespace
