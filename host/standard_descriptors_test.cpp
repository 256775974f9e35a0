// open_closed_standard_descriptors in a child: closed ones end up on
// /dev/null, open ones are left alone, and a file opened afterwards never
// gets 0, 1 or 2; wait_until_read on a pipe read late or not at all.
#include "host/standard_descriptors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// Compares st_rdev, the device a node stands for, so another node for the same device also counts;
// false when either stat fails.
bool is_dev_null(int fd)
{
    struct stat st {};
    struct stat null {};
    return ::fstat(fd, &st) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(st.st_mode) &&
           st.st_rdev == null.st_rdev;
}

TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNull)
{
    // {0, 2} leaves an open descriptor between two closed ones; the empty set checks that nothing
    // needs opening.
    const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {0, 2}, {1, 2}, {0, 1, 2}, {}};
    for (const std::vector<int>& closed : cases) {
        SCOPED_TRACE(closed.size());
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        // The closing happens in a child, so the test process keeps its own streams for reporting.
        const pid_t child = ::fork();
        if (child == 0) {
            // Standard output is a pipe whenever it stays open.
            ::dup2(pipe_fds[1], 1);
            ::close(pipe_fds[0]);
            ::close(pipe_fds[1]);
            for (int fd : closed) ::close(fd);
            // _exit skips the exit handlers and buffered output inherited from the parent. The
            // status names the failed step: 10 for the call itself, 11 to 13 for descriptors 0 to
            // 2.
            if (!open_closed_standard_descriptors()) ::_exit(10);
            for (int fd = 0; fd <= 2; ++fd) {
                bool was_closed = false;
                for (int c : closed) was_closed = was_closed || c == fd;
                if (was_closed && !is_dev_null(fd)) ::_exit(11 + fd);
            }
            const bool out_kept = is_dev_null(1) || ::fcntl(1, F_GETFL) >= 0;
            // open takes the lowest free number, so a result above 2 shows that 0, 1 and 2 are all
            // in use.
            const int next = ::open("/dev/null", O_RDONLY);
            ::_exit(out_kept && next > 2 ? 0 : 20);
        }
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
    }
}

}  // namespace

namespace {

// A pipe's writer waits for its reader to take what it holds; without a
// reader it gives up after the time given; a file is not waited for.
TEST(StandardDescriptors, AWriterWaitsUntilThePipeIsRead)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "ERROR: why\n", 11), 11);
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        char got[11];
        EXPECT_EQ(::read(ends[0], got, sizeof got), 11);
    });
    EXPECT_TRUE(wait_until_read(ends[1], 5000));
    reader.join();
    ASSERT_EQ(::write(ends[1], "x", 1), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(wait_until_read(ends[1], 20)) << "nobody reads";
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    ::close(ends[0]);
    ::close(ends[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    EXPECT_TRUE(wait_until_read(null, 20));
    ::close(null);
}

}  // namespace
