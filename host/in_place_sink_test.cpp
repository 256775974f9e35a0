// InPlaceSink: which descriptors it takes (a regular file whose writes begin
// at its end); what it wrote stays when kept and is gone when cut back, or
// when a signal or exit() ends the program first, and what stood in the
// file before stays either way.
#include "host/in_place_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/exit_cleanup.h"
#include "testsupport/scratch_dir.h"

namespace {

int open_out(const ScratchDir& dir, int flags)
{
    return ::open(dir.at("out").c_str(), flags | O_CREAT, 0644);
}

TEST(InPlaceSink, FitsARegularFileWhoseWritesBeginAtItsEnd)
{
    ScratchDir dir;
    struct Case { const char* name; int flags; bool fits; };
    const Case cases[] = {
        {"emptied (>)", O_WRONLY | O_TRUNC, true},
        {"appended to (>>)", O_WRONLY | O_APPEND, true},
        {"written over (1<>)", O_RDWR, false},
        {"read-only", O_RDONLY, false},
    };
    for (const Case& c : cases) {
        dir.make_file("out", "old\n");
        const int fd = open_out(dir, c.flags);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(InPlaceSink::fits(fd), c.fits) << c.name;
        ::close(fd);
    }
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_FALSE(InPlaceSink::fits(ends[1])) << "a pipe";
    ::close(ends[0]);
    ::close(ends[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    EXPECT_FALSE(InPlaceSink::fits(null)) << "a device";
    ::close(null);
}

// Cut back, the file is as it was, and the next writer (the shell's next
// command on the same descriptor) writes where the output began.
TEST(InPlaceSink, CutBackLeavesTheFileAsItWas)
{
    for (int flags : {O_WRONLY | O_TRUNC, O_WRONLY | O_APPEND}) {
        ScratchDir dir;
        dir.make_file("out", "old\n");
        const int fd = open_out(dir, flags);
        ASSERT_TRUE(InPlaceSink::fits(fd));
        const std::string before = (flags & O_APPEND) != 0 ? "old\n" : "";
        {
            InPlaceSink sink(fd);
            const std::string block(300000, 'b');
            sink.write_block(block.data(), block.size());
            sink.write_bytes("held", 4);
            EXPECT_TRUE(sink.cut_back());
        }
        EXPECT_EQ(dir.contents("out"), before);
        ASSERT_EQ(::write(fd, "next\n", 5), 5);
        ::close(fd);
        EXPECT_EQ(dir.contents("out"), before + "next\n");
    }
}

TEST(InPlaceSink, KeptStaysAndUndecidedIsCutBack)
{
    ScratchDir dir;
    int fd = open_out(dir, O_WRONLY | O_APPEND);
    {
        InPlaceSink sink(fd);
        sink.write_bytes("kept\n", 5);
        EXPECT_TRUE(sink.finish());
        sink.keep();
    }
    {
        InPlaceSink sink(fd);
        sink.write_bytes("dropped\n", 8);
        EXPECT_TRUE(sink.finish());
    }
    ::close(fd);
    EXPECT_EQ(dir.contents("out"), "kept\n");
}

// In a child with the cleanup installed: what was written in place is cut
// back when a signal or exit() ends it, and the signal still ends it.
int in_child(const ScratchDir& dir, void (*end)())
{
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ExitCleanup::install();
        const int fd = open_out(dir, O_WRONLY | O_APPEND);
        InPlaceSink sink(fd);
        const std::string block(200000, 'b');
        sink.write_block(block.data(), block.size());
        if (!sink.finish()) ::_exit(100);
        end();
        ::_exit(101);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(InPlaceSink, ASignalOrExitCutsItBack)
{
    for (int sig : {SIGTERM, SIGINT, SIGPIPE}) {
        ScratchDir dir;
        dir.make_file("out", "old\n");
        static int sent;
        sent = sig;
        const int status = in_child(dir, [] { ::raise(sent); });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(dir.contents("out"), "old\n") << sig;
    }
    ScratchDir dir;
    dir.make_file("out", "old\n");
    const int status = in_child(dir, [] { std::exit(3); });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    EXPECT_EQ(dir.contents("out"), "old\n");
}

}  // namespace
