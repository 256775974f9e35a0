// The answer reader: from a pipe (one line, echoed to standard error) and
// from a pseudo-terminal (one-key mode, own echo, mode restored, also when
// a signal ends the program).
#include "host/console.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Puts fd on standard input for the life of the object.
class StdinFrom {
public:
    explicit StdinFrom(int fd) : saved_(::dup(0)) { ::dup2(fd, 0); }
    ~StdinFrom()
    {
        ::dup2(saved_, 0);
        ::close(saved_);
    }
    StdinFrom(const StdinFrom&) = delete;
    StdinFrom& operator=(const StdinFrom&) = delete;

private:
    int saved_;
};

// Standard error into a string for the life of the object.
class CaptureErr {
public:
    CaptureErr() : saved_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~CaptureErr() { std::cerr.rdbuf(saved_); }
    CaptureErr(const CaptureErr&) = delete;
    CaptureErr& operator=(const CaptureErr&) = delete;
    std::string str() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* saved_;
};

// A pipe that holds bytes and then ends.
int pipe_holding(const std::string& bytes)
{
    int p[2];
    if (::pipe(p) != 0) return -1;
    (void)!::write(p[1], bytes.data(), bytes.size());
    ::close(p[1]);
    return p[0];
}

using Kind = Console::Reply::Kind;

// Off a terminal an answer is a line: the line end belongs to it. y, yes, n
// and no in any case answer; an empty line is the default, yes; any other
// line is unclear and kept as typed.
TEST(AnswerFromAPipe, OneLineIsTakenAndEchoed)
{
    struct Case { std::string input; Kind kind; std::string typed; std::string echo; };
    const std::vector<Case> cases = {
        {"y\n", Kind::yes, "", "y"},         {"Y\n", Kind::yes, "", "Y"},
        {"yes\n", Kind::yes, "", "yes"},     {"YeS\r\n", Kind::yes, "", "YeS"},
        {"n\n", Kind::no, "", "n"},          {"NO\n", Kind::no, "", "NO"},
        {"No", Kind::no, "", "No"},           {"\n", Kind::yes, "", ""},
        {"\r\n", Kind::yes, "", ""},         {"y\r\n", Kind::yes, "", "y"},
        {"y", Kind::yes, "", "y"},            {"", Kind::none, "", ""},
        {"ny\n", Kind::unclear, "ny", "ny"}, {" y\n", Kind::unclear, " y", " y"},
        {"yess\n", Kind::unclear, "yess", "yess"}, {"q\n", Kind::unclear, "q", "q"},
        {"\x1b\n", Kind::unclear, "\x1b", "\\033"}, {"\xff\n", Kind::unclear, "\xff", "\xff"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        int fd = pipe_holding(c.input);
        ASSERT_GE(fd, 0);
        StdinFrom in(fd);
        ::close(fd);
        CaptureErr err;
        const Console::Reply reply = Console().answer();
        EXPECT_EQ(reply.kind, c.kind);
        EXPECT_EQ(reply.typed, c.typed);
        EXPECT_EQ(err.str(), c.echo);
    }
}

// "n" and its line end answer one question; the next line the next.
TEST(AnswerFromAPipe, TakesOneLineForEachQuestion)
{
    int fd = pipe_holding("n\n\nmaybe\ny\n");
    ASSERT_GE(fd, 0);
    StdinFrom in(fd);
    ::close(fd);
    CaptureErr err;
    Console console;
    EXPECT_EQ(console.answer("First? ").kind, Kind::no);
    EXPECT_EQ(console.answer("Second? ").kind, Kind::yes);
    EXPECT_EQ(console.answer("Third? ").typed, "maybe");
    EXPECT_EQ(console.answer("Fourth? ").kind, Kind::yes);
    EXPECT_EQ(console.answer("Fifth? ").kind, Kind::none);
    EXPECT_EQ(err.str(), "First? nSecond? Third? maybeFourth? yFifth? ");
}

TEST(AnswerFromAPipe, ClosedStandardInputIsTheEnd)
{
    int saved = ::dup(0);
    ::close(0);
    CaptureErr err;
    const Kind kind = Console().answer().kind;
    ::dup2(saved, 0);
    ::close(saved);
    EXPECT_EQ(kind, Kind::none);
    EXPECT_EQ(err.str(), "");
}

bool same_mode(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
           a.c_cc[VTIME] == b.c_cc[VTIME];
}

bool in_one_key_mode(int fd)
{
    termios t{};
    ::tcgetattr(fd, &t);
    return !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO) && t.c_cc[VMIN] == 1;
}

// A pseudo-terminal whose slave side is standard input.
class Terminal : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(::tcgetattr(slave, &before), 0);
    }
    void TearDown() override
    {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }

    bool one_key_mode() const { return in_one_key_mode(slave); }
    // Waits until the reader has put the terminal into its one-key mode.
    bool wait_for_one_key_mode() const
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!one_key_mode()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // What the terminal shows, read until nothing more comes for a moment.
    std::string screen() const
    {
        std::string text;
        pollfd p{master, POLLIN, 0};
        while (::poll(&p, 1, 200) > 0) {
            char chunk[256];
            ssize_t n = ::read(master, chunk, sizeof chunk);
            if (n <= 0) break;
            text.append(chunk, static_cast<size_t>(n));
        }
        return text;
    }
    // Types keys once the terminal is in its one-key mode, while the
    // answer is read on this thread.
    Kind key_typed(const std::string& keys)
    {
        std::thread typist([&] {
            if (wait_for_one_key_mode()) (void)!::write(master, keys.data(), keys.size());
        });
        StdinFrom in(slave);
        const Kind kind = Console().answer().kind;
        typist.join();
        return kind;
    }

    int master = -1;
    int slave = -1;
    termios before{};
};

TEST_F(Terminal, OneKeyWithoutEnterEchoedOnceAndTheModeRestored)
{
    struct Case { std::string typed; Kind key; std::string echo; };
    const std::vector<Case> cases = {
        {"y", Kind::yes, "y"}, {"Y", Kind::yes, "Y"}, {"n", Kind::no, "n"}, {"q", Kind::no, "q"},
        {"\r", Kind::yes, ""}, {"\n", Kind::yes, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CaptureErr err;
        EXPECT_EQ(key_typed(c.typed), c.key);
        EXPECT_EQ(screen(), c.echo) << "echoed by norvo alone, and once";
        EXPECT_EQ(err.str(), "");
        termios after{};
        ::tcgetattr(slave, &after);
        EXPECT_TRUE(same_mode(before, after));
    }
}

TEST_F(Terminal, TheQuestionComesAfterTheModeIsSet)
{
    bool mode_set_when_asked = false;
    // A stream buffer that notes the terminal's mode when the question
    // arrives.
    struct Probe : std::stringbuf {
        int fd;
        bool* seen;
        int sync() override
        {
            *seen = in_one_key_mode(fd);
            return 0;
        }
    } probe;
    probe.fd = slave;
    probe.seen = &mode_set_when_asked;
    std::streambuf* saved = std::cerr.rdbuf(&probe);
    std::thread typist([&] {
        if (wait_for_one_key_mode()) (void)!::write(master, "y", 1);
    });
    Kind key = Kind::none;
    {
        StdinFrom in(slave);
        key = Console().answer("Replace? ").kind;
    }
    typist.join();
    std::cerr.rdbuf(saved);
    EXPECT_EQ(key, Kind::yes);
    EXPECT_EQ(probe.str(), "Replace? ");
    EXPECT_TRUE(mode_set_when_asked);
}

TEST_F(Terminal, ATerminalThatEndsIsTheEndOfInput)
{
    std::thread hangup([&] {
        if (wait_for_one_key_mode()) {
            ::close(master);
            master = -1;
        }
    });
    Kind key = Kind::yes;
    {
        StdinFrom in(slave);
        key = Console().answer().kind;
    }
    hangup.join();
    EXPECT_EQ(key, Kind::none);
}

// Every signal that ends the program while the question waits finds the
// terminal put back first, and still ends it.
TEST_F(Terminal, ASignalRestoresTheModeAndStillEndsTheProgram)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGABRT,
                    SIGXCPU, SIGRTMIN}) {
        SCOPED_TRACE(sig);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            ::dup2(slave, 0);
            Console().answer();
            ::_exit(0);
        }
        ASSERT_TRUE(wait_for_one_key_mode());
        ::kill(child, sig);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
        termios after{};
        ::tcgetattr(slave, &after);
        EXPECT_TRUE(same_mode(before, after));
    }
}

// A stop signal puts the terminal back before the program stops; SIGCONT
// sets the one-key mode again, and the question takes its key as before.
TEST_F(Terminal, AStopRestoresTheModeAndContinuingSetsItAgain)
{
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        SCOPED_TRACE(sig);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A group of its own whose parent is in the session, so that
            // the system does not drop the stop.
            ::setpgid(0, 0);
            ::dup2(slave, 0);
            ::_exit(Console().answer().kind == Kind::yes ? 0 : 1);
        }
        ASSERT_TRUE(wait_for_one_key_mode());
        ::kill(child, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
        EXPECT_TRUE(WIFSTOPPED(status));
        termios stopped{};
        ::tcgetattr(slave, &stopped);
        EXPECT_TRUE(same_mode(before, stopped)) << "the terminal as it was while stopped";
        ::kill(child, SIGCONT);
        EXPECT_TRUE(wait_for_one_key_mode()) << "one-key mode again after SIGCONT";
        (void)!::write(master, "y", 1);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the key still answers";
        termios after{};
        ::tcgetattr(slave, &after);
        EXPECT_TRUE(same_mode(before, after));
        screen();
    }
}

TEST_F(Terminal, AnIgnoredSignalStaysIgnoredAndHandlersAreRemovedAfterwards)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old_hup {};
    ::sigaction(SIGHUP, &ignore, &old_hup);
    struct sigaction during {};
    std::thread typist([&] {
        if (wait_for_one_key_mode()) {
            ::sigaction(SIGHUP, nullptr, &during);
            (void)!::write(master, "n", 1);
        }
    });
    {
        StdinFrom in(slave);
        CaptureErr err;
        EXPECT_EQ(Console().answer().kind, Kind::no);
    }
    typist.join();
    EXPECT_EQ(during.sa_handler, SIG_IGN);
    struct sigaction after {};
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL);
    ::sigaction(SIGHUP, &old_hup, nullptr);
}

}  // namespace
