// ExitCleanup in child processes: the files being written are removed when
// a signal or exit() ends the program, and the signal still ends it; an
// ignored signal stays ignored; SIGXFSZ turns into a write error; several
// files, made by several threads at once, each in its slot.
#include "host/exit_cleanup.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/scratch_dir.h"

namespace {

// The slot of the child's "pending" file.
int pending_slot = -1;

// Runs body in a child that has installed the cleanup and made the file
// "pending"; the child's wait status.
int in_child(const ScratchDir& dir, void (*body)(int fd))
{
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ExitCleanup::install();
        const int fd = ExitCleanup::create(dir.at("pending").c_str(), 0644, pending_slot);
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
        ExitCleanup::release(pending_slot);
        ::raise(SIGTERM);
    });
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(dir.exists("pending")) << "released: it is in its place";

    ScratchDir other;
    status = in_child(other, [](int) {
        ExitCleanup::remove(pending_slot);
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

// An output put in place ahead of its turn goes with the signal while its
// name leads to it; one released stays, and a file that came under the
// name meanwhile is not touched.
TEST(ExitCleanup, APlacedOutputGoesOnlyWhileItsNameLeadsToIt)
{
    enum class Then { signal, release, other_file };
    for (const Then then : {Then::signal, Then::release, Then::other_file}) {
        SCOPED_TRACE(static_cast<int>(then));
        ScratchDir dir;
        dir.make_file("placed", "output");
        dir.make_file("other", "someone's");
        static std::string placed, other;
        static Then what;
        placed = dir.at("placed");
        other = dir.at("other");
        what = then;
        const int status = in_child(dir, [](int) {
            struct stat st {};
            if (::stat(placed.c_str(), &st) != 0) ::_exit(102);
            int slot = -1;
            if (!ExitCleanup::hold_placed(placed.c_str(), st.st_dev, st.st_ino, slot)) ::_exit(103);
            if (what == Then::release) ExitCleanup::release(slot);
            if (what == Then::other_file) ::rename(other.c_str(), placed.c_str());
            ::raise(SIGTERM);
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_FALSE(dir.exists("pending"));
        const std::string left = dir.exists("placed") ? dir.contents("placed") : "(gone)";
        EXPECT_EQ(left, then == Then::signal    ? "(gone)"
                        : then == Then::release ? "output"
                                                : "someone's");
    }
}

TEST(ExitCleanup, AnExistingFileIsNeverTaken)
{
    ScratchDir dir;
    dir.make_file("there", "someone's");
    int slot = 0;
    EXPECT_LT(ExitCleanup::create(dir.at("there").c_str(), 0644, slot), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(slot, -1);
    ::symlink("nowhere", dir.at("link").c_str());
    EXPECT_LT(ExitCleanup::create(dir.at("link").c_str(), 0644, slot), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(dir.exists("nowhere")) << "a dangling link is not followed";
    EXPECT_EQ(dir.contents("there"), "someone's");
}

// Three files pending at once: one released stays, one removed is gone,
// the others go with the signal; their slots are free again after.
TEST(ExitCleanup, SeveralFilesEachInItsSlot)
{
    ScratchDir dir;
    static std::string names[4];
    for (int i = 0; i < 4; ++i) names[i] = dir.at("t" + std::to_string(i));
    const int status = in_child(dir, [](int) {
        int slot[4];
        for (int i = 0; i < 4; ++i) {
            if (ExitCleanup::create(names[i].c_str(), 0644, slot[i]) < 0) ::_exit(102);
        }
        if (ExitCleanup::pending() != 5) ::_exit(103);
        ExitCleanup::release(slot[1]);
        ExitCleanup::remove(slot[2]);
        if (::access(names[2].c_str(), F_OK) == 0 || ExitCleanup::pending() != 3) ::_exit(104);
        ::raise(SIGTERM);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_FALSE(dir.exists("pending"));
    EXPECT_FALSE(dir.exists("t0"));
    EXPECT_TRUE(dir.exists("t1")) << "released: it is in its place";
    EXPECT_FALSE(dir.exists("t2"));
    EXPECT_FALSE(dir.exists("t3"));
}

// Threads that make and release files side by side while the main thread
// takes a signal: every file still pending then is removed, none is left.
TEST(ExitCleanup, ThreadsMakingFilesWhileASignalComes)
{
    ScratchDir dir;
    static std::string base;
    base = dir.at("w");
    const int status = in_child(dir, [](int) {
        sigset_t all;
        ::sigfillset(&all);
        sigset_t saved;
        ::pthread_sigmask(SIG_BLOCK, &all, &saved);
        static std::atomic<int> made{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < 8; ++t) {
            workers.emplace_back([t] {
                for (int i = 0;; ++i) {
                    const std::string name = base + std::to_string(t) + "-" + std::to_string(i);
                    int slot = -1;
                    const int fd = ExitCleanup::create(name.c_str(), 0644, slot);
                    if (fd < 0) for (;;) ::pause();  // the signal came
                    ::close(fd);
                    made.fetch_add(1);
                    if (i % 2 == 0) ExitCleanup::remove(slot);
                    else {
                        ::unlink(name.c_str());
                        ExitCleanup::release(slot);
                    }
                    if (i > 5) {
                        // keep a few pending for good
                        int keep = -1;
                        const std::string kept = name + "k";
                        const int k = ExitCleanup::create(kept.c_str(), 0644, keep);
                        if (k < 0) for (;;) ::pause();
                        ::close(k);
                        for (;;) ::pause();
                    }
                }
            });
        }
        ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
        while (made.load() < 8 * 7) ::sched_yield();
        ::raise(SIGTERM);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_FALSE(dir.exists("pending"));
    for (int t = 0; t < 8; ++t) {
        for (int i = 0; i < 12; ++i) {
            const std::string name = "w" + std::to_string(t) + "-" + std::to_string(i);
            EXPECT_FALSE(dir.exists(name)) << name;
            EXPECT_FALSE(dir.exists(name + "k")) << name;
        }
    }
}

}  // namespace
