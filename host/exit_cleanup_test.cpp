// ExitCleanup in child processes: the file being written is removed when a
// signal or exit() ends the program, and the signal still ends it; an
// ignored signal stays ignored; SIGXFSZ turns into a write error.
#include "host/exit_cleanup.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "testsupport/scratch_dir.h"

namespace {

// Runs body in a child that has installed the cleanup and made the file
// "pending"; the child's wait status.
int in_child(const ScratchDir& dir, void (*body)(int fd))
{
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ExitCleanup::install();
        const int fd = ExitCleanup::create(dir.at("pending").c_str(), 0644);
        if (fd < 0) ::_exit(100);
        body(fd);
        ::_exit(101);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(ExitCleanup, AnEndingSignalRemovesTheFileAndStillEndsTheProgram)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGABRT}) {
        SCOPED_TRACE(sig);
        ScratchDir dir;
        static int sent;
        sent = sig;
        const int status = in_child(dir, [](int) { ::raise(sent); });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_FALSE(dir.exists("pending"));
    }
}

TEST(ExitCleanup, ExitRemovesTheFileToo)
{
    ScratchDir dir;
    const int status = in_child(dir, [](int) { std::exit(1); });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_FALSE(dir.exists("pending"));
}

TEST(ExitCleanup, AFileReleasedOrRemovedIsNotTouchedAgain)
{
    ScratchDir dir;
    int status = in_child(dir, [](int) {
        ExitCleanup::release();
        ::raise(SIGTERM);
    });
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(dir.exists("pending")) << "released: it is in its place";

    ScratchDir other;
    status = in_child(other, [](int) {
        ExitCleanup::remove();
        ::_exit(::access("pending", F_OK) == 0 ? 1 : 0);
    });
    EXPECT_FALSE(other.exists("pending"));
}

TEST(ExitCleanup, AnIgnoredSignalStaysIgnored)
{
    ScratchDir dir;
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGHUP, SIG_IGN);
        ExitCleanup::install();
        struct sigaction now {};
        ::sigaction(SIGHUP, nullptr, &now);
        struct sigaction term {};
        ::sigaction(SIGTERM, nullptr, &term);
        ::_exit(now.sa_handler == SIG_IGN && term.sa_handler != SIG_DFL ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ExitCleanup, AFileTooLargeIsAWriteError)
{
    ScratchDir dir;
    const int status = in_child(dir, [](int fd) {
        rlimit small{10, 10};
        ::setrlimit(RLIMIT_FSIZE, &small);
        const char bytes[20] = {};
        const bool refused = ::write(fd, bytes, sizeof bytes) == 10 &&
                             ::write(fd, bytes, sizeof bytes) < 0 && errno == EFBIG;
        std::exit(refused ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(dir.exists("pending"));
}

TEST(ExitCleanup, AnExistingFileIsNeverTaken)
{
    ScratchDir dir;
    dir.make_file("there", "someone's");
    EXPECT_LT(ExitCleanup::create(dir.at("there").c_str(), 0644), 0);
    EXPECT_EQ(errno, EEXIST);
    ::symlink("nowhere", dir.at("link").c_str());
    EXPECT_LT(ExitCleanup::create(dir.at("link").c_str(), 0644), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(dir.exists("nowhere")) << "a dangling link is not followed";
    EXPECT_EQ(dir.contents("there"), "someone's");
}

}  // namespace
