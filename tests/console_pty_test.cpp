// norvo on a real pseudo-terminal: the replace question answered with one
// key, no Enter, echoed by norvo, and the terminal's mode as it was
// afterwards; the banner, the progress lines and the bells that only a
// terminal gets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/norvo_runner.h"

namespace {

bool same_mode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

class PtySession {
public:
    // norvo with args in dir, its standard streams on the terminal; standard
    // input from the file input instead when one is named. The terminal
    // writes line ends as they come (no CR added), so that the screen shows
    // norvo's bytes.
    explicit PtySession(const NorvoRunner& dir, std::vector<std::string> args = {"a.ps", "out"},
                        const std::string& input = "", unsigned short columns = 0) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = columns;
        if (::openpty(&master_, &slave_, nullptr, nullptr, columns ? &size : nullptr) != 0) return;
        termios raw_out{};
        ::tcgetattr(slave_, &raw_out);
        raw_out.c_oflag &= static_cast<tcflag_t>(~OPOST);
        ::tcsetattr(slave_, TCSANOW, &raw_out);
        ::tcgetattr(slave_, &before_);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            ::ioctl(slave_, TIOCSCTTY, 0);
            for (int fd = 0; fd < 3; ++fd) ::dup2(slave_, fd);
            if (!input.empty()) {
                int in = ::open(dir.path(input).c_str(), O_RDONLY);
                ::dup2(in, 0);
                ::close(in);
            }
            ::close(master_);
            ::close(slave_);
            if (::chdir(dir.dir().c_str()) != 0) ::_exit(126);
            static char program[] = NORVO_BIN;
            std::vector<char*> argv{program};
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program, argv.data());
            ::_exit(127);
        }
    }
    ~PtySession() {
        if (pid_ > 0 && !reaped_) { ::kill(pid_, SIGKILL); wait(); }
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    const std::string& screen() const { return screen_; }
    const termios& mode_before() const { return before_; }
    termios mode_now() const { termios t{}; ::tcgetattr(slave_, &t); return t; }

    // Reads what norvo shows until text appears, the program ends or the
    // time is up.
    // The terminal never reads as ended while this side holds it open (for
    // mode_now), so a program that has ended is seen by its exit: what it
    // left on the terminal is read, and the wait is over.
    bool read_until(const std::string& text, int seconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (screen_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                if (ended()) return screen_.find(text) != std::string::npos;
                continue;
            }
            char chunk[512];
            ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n <= 0) return screen_.find(text) != std::string::npos;
            screen_.append(chunk, static_cast<size_t>(n));
        }
        return true;
    }
    // Reads what norvo shows until it closes the terminal.
    void read_all() { read_until(std::string(1, '\0'), 10); }
    void type(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }
    int wait() {
        if (!reaped_) ::waitpid(pid_, &status_, 0);
        reaped_ = true;
        return status_;
    }

private:
    // Whether the program has ended (its status kept for wait).
    bool ended() {
        if (!reaped_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
        return reaped_;
    }

    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    termios before_{};
    std::string screen_;
};

// norvo converts a.ps while a.out exists, so that it asks on the terminal.
class ConsolePty : public testing::Test {
protected:
    void SetUp() override {
        dir.write("a.ps", "new\n");
        dir.write("a.out", "old");
        session = std::make_unique<PtySession>(dir);
        ASSERT_TRUE(session->started());
        ASSERT_TRUE(session->read_until("Replace a.out? [y]: ")) << session->screen();
    }
    NorvoRunner dir;
    std::unique_ptr<PtySession> session;
};

TEST_F(ConsolePty, OneKeyWithoutEnterIsTakenEchoedAndTheModeRestored) {
    session->type("y");  // no Enter: a line-buffered read would wait here forever
    ASSERT_TRUE(session->read_until("(done)")) << session->screen();
    int status = session->wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(session->screen().find("Replace a.out? [y]: y"), std::string::npos)
        << "the key is echoed: " << session->screen();
    EXPECT_EQ(session->screen().find("yy"), std::string::npos) << "echoed once only";
    EXPECT_EQ(dir.read("a.out"), "new\r\n");
    EXPECT_TRUE(same_mode(session->mode_before(), session->mode_now()));
}

// On a terminal one key answers, without Enter: the same answers as a
// pipe's lines give, key by key.
TEST(ConsolePtyKeys, EachKeyAnswersAtOnce) {
    struct Case { std::string key; bool replaced; };
    for (const Case& c : {Case{"y", true}, Case{"Y", true}, Case{"\r", true}, Case{"\n", true},
                          Case{"n", false}, Case{"q", false}}) {
        SCOPED_TRACE(c.key);
        NorvoRunner dir;
        dir.write("a.ps", "new\n");
        dir.write("a.out", "old");
        PtySession session(dir);
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.read_until("Replace a.out? [y]: ")) << session.screen();
        session.type(c.key);
        session.read_all();
        const int status = session.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(dir.read("a.out"), c.replaced ? "new\r\n" : "old");
        if (!c.replaced) {
            EXPECT_NE(session.screen().find("Skipping a.ps ==> a.out...."), std::string::npos)
                << session.screen();
        }
        EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    }
}

// Waits until norvo has put the terminal into its one-key mode.
bool one_key_mode(const PtySession& session) {
    for (int i = 0; i < 250 && (session.mode_now().c_lflag & ICANON); ++i) ::usleep(20 * 1000);
    return !(session.mode_now().c_lflag & ICANON);
}

// The hidden entries of the directory: a temporary file left behind.
bool no_leftovers(const NorvoRunner& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir.dir()))
        if (e.path().filename().string()[0] == '.') return false;
    return true;
}

TEST_F(ConsolePty, InterruptedQuestionRestoresTheMode) {
    EXPECT_TRUE(one_key_mode(*session)) << "the key is read without a line";
    ::kill(session->pid(), SIGTERM);
    int status = session->wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(dir.read("a.out"), "old");
    EXPECT_TRUE(same_mode(session->mode_before(), session->mode_now()));
    EXPECT_TRUE(no_leftovers(dir));
}

// Any signal that ends norvo while the question waits: the terminal as it
// was, the signal's own end, the old output, no temporary file.
TEST(ConsolePtySignals, EveryEndingSignalRestoresTheModeAndLeavesNothing) {
    for (int sig : {SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2}) {
        SCOPED_TRACE(sig);
        NorvoRunner dir;
        dir.write("a.ps", "new\n");
        dir.write("a.out", "old");
        PtySession session(dir);
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(session.read_until("Replace a.out? [y]: ")) << session.screen();
        ASSERT_TRUE(one_key_mode(session));
        ::kill(session.pid(), sig);
        int status = session.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
        EXPECT_EQ(dir.read("a.out"), "old");
        EXPECT_TRUE(no_leftovers(dir));
    }
}

// Here norvo leads a session of its own, where the system drops a stop
// that no handler takes (no shell could continue it): the terminal is
// restored for the stop, and the question goes on in one-key mode.
TEST_F(ConsolePty, AStopThatIsDroppedLeavesTheQuestionAsItWas) {
    ASSERT_TRUE(one_key_mode(*session));
    ::kill(session->pid(), SIGTSTP);
    ::usleep(100 * 1000);
    EXPECT_TRUE(one_key_mode(*session));
    session->type("y");
    ASSERT_TRUE(session->read_until("(done)")) << session->screen();
    int status = session->wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(dir.read("a.out"), "new\r\n");
    EXPECT_TRUE(same_mode(session->mode_before(), session->mode_now()));
}

// On a terminal: the banner, a progress line every hundred pieces, each
// overwriting the last, the end line, and a line end when the run is over.
// A failure message opens with a bell.
TEST(TerminalRun, ProgressLinesBannerAndBells) {
    NorvoRunner dir;
    std::string many;
    for (int i = 0; i < 250; ++i) many += "x\n";
    dir.write("a.ps", many);
    dir.write("b.ps", std::string(100, 'x') + "\n");
    PtySession session(dir, {"-q", "*.ps", "out"});
    ASSERT_TRUE(session.started());
    session.read_all();
    int status = session.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "b.ps is given up";
    EXPECT_EQ(session.screen(),
              "Norvo 3.01\a\nUnknown option -q ignored.\n"
              "\n\ra.ps ==> a.out (line 0)\ra.ps ==> a.out (line 100)\ra.ps ==> a.out (line 200)"
              "\ra.ps ==> a.out (line 250) (done)"
              "\n\rb.ps ==> b.out (line 0)\rb.ps ==> b.out (line 1) (given up)"
              "\a\nUnable to split line!!\nOffending line:\n" +
                  std::string(80, 'x') +
                  "\nIt would split with line length 102 (-102).\n"
                  "\a\nCannot convert b.ps: it holds a line that cannot be broken (line 1)!\n\n"
                  "1 converted, 1 not converted, 0 skipped.\n");
}

// On a terminal of 80 columns a long name is shortened in its middle, so
// that no progress or end line wraps (and \r overwrites it whole); on one of
// 40 too, with its ending, and a line given up names the line the message
// names.
TEST(TerminalRun, ProgressLinesFitTheWidth) {
    for (unsigned short columns : {80, 40}) {
        SCOPED_TRACE(columns);
        NorvoRunner dir;
        const std::string name = "a-very-long-name-of-a-postscript-file-from-a-spool-" + std::string(40, 'z');
        dir.write(name + ".ps", "x\n");
        dir.write("b.ps", "ok\n" + std::string(100, 'x') + "\n");
        PtySession session(dir, {"*.ps", "out"}, "", columns);
        ASSERT_TRUE(session.started());
        session.read_all();
        session.wait();
        const std::string& screen = session.screen();
        EXPECT_NE(screen.find("(done)"), std::string::npos) << screen;
        EXPECT_NE(screen.find("..."), std::string::npos) << "shortened: " << screen;
        // The lines that overwrite each other (the messages are not fitted).
        for (size_t start = screen.find('\r'); start != std::string::npos;
             start = screen.find('\r', start + 1)) {
            size_t end = screen.find_first_of("\r\n\a", start + 1);
            if (end == std::string::npos) end = screen.size();
            EXPECT_LT(end - start - 1, columns) << screen.substr(start + 1, end - start - 1);
        }
        EXPECT_NE(screen.find("\rb.ps ==> b.out (line 2) (given up)"), std::string::npos) << screen;
        EXPECT_NE(screen.find("cannot be broken (line 2)!"), std::string::npos) << screen;
        if (columns == 80) {
            EXPECT_NE(screen.find("\ra-very-long-n"), std::string::npos) << "its beginning stays";
            EXPECT_NE(screen.find("zzz.ps ==> "), std::string::npos) << "and its end";
            EXPECT_NE(screen.find("zz.out (line 1) (done)"), std::string::npos) << screen;
        }
    }
}

// In filter mode standard output carries the converted bytes alone, also
// on a terminal: no banner, no progress.
TEST(TerminalRun, FilterModeShowsOnlyTheBytes) {
    NorvoRunner dir;
    dir.write("in.ps", "%!PS\n/x 1 def % c\n");
    PtySession session(dir, {"-", "-"}, "in.ps");
    ASSERT_TRUE(session.started());
    session.read_all();
    int status = session.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(session.screen(), "%!PS\r\n/x 1 def \r\n");
}

}  // namespace
