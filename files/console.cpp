// One key from standard input: from a terminal in its one-key mode (no line
// buffering, no echo by the terminal), restored at once and also when a
// signal ends the program; from a pipe or file, one byte.
#include "files/console.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

namespace {

const int stdin_fd = 0;
const int end_of_input = -1;

// The terminal's mode before the key was asked for, and the dispositions of
// the signals that could end the program while the terminal is in its
// one-key mode. Read by the signal handler, so plain statics.
termios saved_mode;
const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
const int signal_count = sizeof ending_signals / sizeof ending_signals[0];
struct sigaction saved_actions[signal_count];
volatile sig_atomic_t handler_installed[signal_count];

// Puts the terminal back as it was, then lets the signal do what it would
// have done: the earlier disposition is restored and the signal raised
// again, which takes effect as soon as this handler returns.
extern "C" void restore_and_reraise(int sig)
{
    ::tcsetattr(stdin_fd, TCSANOW, &saved_mode);
    for (int i = 0; i < signal_count; ++i) {
        if (ending_signals[i] == sig && handler_installed[i]) {
            ::sigaction(sig, &saved_actions[i], nullptr);
            handler_installed[i] = false;
        }
    }
    ::raise(sig);
}

// A signal that was ignored stays ignored (nohup, for instance).
void install_handlers()
{
    for (int i = 0; i < signal_count; ++i) {
        handler_installed[i] = false;
        struct sigaction old {};
        if (::sigaction(ending_signals[i], nullptr, &old) != 0) continue;
        if (old.sa_handler == SIG_IGN && !(old.sa_flags & SA_SIGINFO)) continue;
        saved_actions[i] = old;
        struct sigaction act {};
        act.sa_handler = restore_and_reraise;
        ::sigemptyset(&act.sa_mask);
        for (int s : ending_signals) ::sigaddset(&act.sa_mask, s);
        if (::sigaction(ending_signals[i], &act, nullptr) == 0) handler_installed[i] = true;
    }
}

void remove_handlers()
{
    for (int i = 0; i < signal_count; ++i) {
        if (!handler_installed[i]) continue;
        ::sigaction(ending_signals[i], &saved_actions[i], nullptr);
        handler_installed[i] = false;
    }
}

// The terminal on standard input in its one-key mode for the life of the
// object: no line buffering, no echo, one byte at a time; signals still work.
class OneKeyMode {
public:
    OneKeyMode()
    {
        if (::tcgetattr(stdin_fd, &saved_mode) != 0) return;
        install_handlers();
        termios raw = saved_mode;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        // TCSANOW, not TCSAFLUSH: a key already typed is the answer.
        active_ = ::tcsetattr(stdin_fd, TCSANOW, &raw) == 0;
        if (!active_) remove_handlers();
    }
    ~OneKeyMode() { restore(); }
    OneKeyMode(const OneKeyMode&) = delete;
    OneKeyMode& operator=(const OneKeyMode&) = delete;

    void restore()
    {
        if (!active_) return;
        ::tcsetattr(stdin_fd, TCSANOW, &saved_mode);
        remove_handlers();
        active_ = false;
    }

private:
    bool active_ = false;
};

int read_one_byte()
{
    unsigned char c = 0;
    for (;;) {
        ssize_t n = ::read(stdin_fd, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        return end_of_input;
    }
}

// The echo goes to the terminal itself, not through standard output.
void echo_to_terminal(char c)
{
    if (::write(stdin_fd, &c, 1) == 1) return;
    int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY);
    if (fd < 0) return;
    (void)!::write(fd, &c, 1);
    ::close(fd);
}

bool is_enter(int c)
{
    return c == '\r' || c == '\n';
}

// On a terminal Enter is not echoed: the line end that follows the
// answer moves on to the next line anyway.
int key_from_terminal(const char* question)
{
    OneKeyMode mode;
    if (question != nullptr) std::cerr << question << std::flush;
    int c = read_one_byte();
    mode.restore();
    if (c == end_of_input) return end_of_input;
    if (is_enter(c)) return '\r';
    echo_to_terminal(static_cast<char>(c));
    return c;
}

// From a pipe or file the byte is echoed as it came, Enter included.
int key_from_stream(const char* question)
{
    if (question != nullptr) std::cerr << question << std::flush;
    int c = read_one_byte();
    if (c == end_of_input) return end_of_input;
    std::cerr << static_cast<char>(c) << std::flush;
    return is_enter(c) ? '\r' : c;
}

}  // namespace

int Console::read_key()
{
    return read_key(nullptr);
}

int Console::read_key(const char* question)
{
    if (::isatty(stdin_fd)) return key_from_terminal(question);
    return key_from_stream(question);
}
