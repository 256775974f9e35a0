// descriptors_left: the limit less the descriptors open, one fewer for
// each one opened, in a child whose limit is set low.
#include "host/descriptor_room.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(DescriptorRoom, TheLimitLessThoseOpen)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // Standard input, output and error alone stay open.
        for (int fd = 3; fd < 4096; ++fd) ::close(fd);
        for (int fd = 0; fd < 3; ++fd) {
            if (::fcntl(fd, F_GETFD) == -1 && ::open("/dev/null", O_RDWR) != fd) ::_exit(9);
        }
        rlimit limit{40, 40};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(10);
        if (descriptors_left() != 37) ::_exit(11);
        const int extra = ::open("/dev/null", O_RDONLY);
        if (descriptors_left() != 36) ::_exit(12);
        ::close(extra);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
