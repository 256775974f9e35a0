// One key from standard input: from a terminal in its one-key mode (no line
// buffering, no echo by the terminal), restored at once and also when a
// signal ends or stops the program; from a pipe or file, one line.
#include "host/console.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "host/ending_signals.h"
#include "text/shown_name.h"

namespace {

const int stdin_fd = 0;
const int end_of_input = -1;

// While a question waits: the terminal's mode from before and the one-key
// mode made from it, and the dispositions that the handlers took the place
// of. Read by the signal handlers, so plain statics.
termios saved_mode;
termios one_key_mode;
volatile sig_atomic_t asking = 0;
struct sigaction saved_actions[NSIG];
volatile sig_atomic_t handler_installed[NSIG];

// A stop puts the terminal back first; once the program goes on, the
// one-key mode is set again (SIGCONT does the same).
const int stop_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

int retrying_tcsetattr(const termios& mode)
{
    int result;
    do {
        result = ::tcsetattr(stdin_fd, TCSANOW, &mode);
    } while (result != 0 && errno == EINTR);
    return result;
}

// A signal that was ignored stays ignored (nohup, for instance), and one
// that has the handler already keeps the disposition it replaced.
void install(int sig, void (*handler)(int))
{
    if (handler_installed[sig]) return;
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) return;
    if (old.sa_handler == SIG_IGN && !(old.sa_flags & SA_SIGINFO)) return;
    struct sigaction act {};
    act.sa_handler = handler;
    ::sigfillset(&act.sa_mask);
    saved_actions[sig] = old;
    if (::sigaction(sig, &act, nullptr) == 0) handler_installed[sig] = 1;
}

void put_back(int sig)
{
    if (!handler_installed[sig]) return;
    ::sigaction(sig, &saved_actions[sig], nullptr);
    handler_installed[sig] = 0;
}

// Puts the terminal back as it was, then lets the signal do what it would
// have done: the earlier disposition is restored and the signal raised
// again, which takes effect as soon as this handler returns.
extern "C" void restore_and_reraise(int sig)
{
    const int saved_errno = errno;
    ::tcsetattr(stdin_fd, TCSANOW, &saved_mode);
    put_back(sig);
    ::raise(sig);
    errno = saved_errno;
}

extern "C" void restore_and_stop(int sig);

// The question still waits after a stop: one-key mode again, unless the
// program now runs in the background, where the terminal is not its to set
// (reading it there stops the program once more, until it is brought back).
void set_one_key_mode_again()
{
    if (!asking) return;
    for (int sig : stop_signals) install(sig, restore_and_stop);
    const pid_t group = ::tcgetpgrp(stdin_fd);
    if (group < 0 || group == ::getpgrp()) ::tcsetattr(stdin_fd, TCSANOW, &one_key_mode);
}

// The same for a stop, which takes effect inside the handler, once the
// signal is let through: the handler goes on when the program is continued,
// or at once when the system drops the stop (in a process group that no
// shell controls), and either way the question still waits.
extern "C" void restore_and_stop(int sig)
{
    const int saved_errno = errno;
    ::tcsetattr(stdin_fd, TCSANOW, &saved_mode);
    put_back(sig);
    ::raise(sig);
    sigset_t just_this;
    ::sigemptyset(&just_this);
    ::sigaddset(&just_this, sig);
    ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    set_one_key_mode_again();
    errno = saved_errno;
}

extern "C" void resume_one_key(int)
{
    const int saved_errno = errno;
    set_one_key_mode_again();
    errno = saved_errno;
}

void install_handlers()
{
    for (int sig : ending_signals()) install(sig, restore_and_reraise);
    for (int sig : stop_signals) install(sig, restore_and_stop);
    install(SIGCONT, resume_one_key);
}

void remove_handlers()
{
    for (int sig = 1; sig < NSIG; ++sig) put_back(sig);
}

// The terminal on standard input in its one-key mode for the life of the
// object: no line buffering, no echo, one byte at a time; signals still work.
class OneKeyMode {
public:
    OneKeyMode()
    {
        if (::tcgetattr(stdin_fd, &saved_mode) != 0) return;
        one_key_mode = saved_mode;
        one_key_mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        one_key_mode.c_cc[VMIN] = 1;
        one_key_mode.c_cc[VTIME] = 0;
        asking = 1;
        install_handlers();
        // TCSANOW, not TCSAFLUSH: a key already typed is the answer.
        active_ = retrying_tcsetattr(one_key_mode) == 0;
        if (!active_) {
            asking = 0;
            remove_handlers();
        }
    }
    ~OneKeyMode() { restore(); }
    OneKeyMode(const OneKeyMode&) = delete;
    OneKeyMode& operator=(const OneKeyMode&) = delete;

    void restore()
    {
        if (!active_) return;
        asking = 0;
        retrying_tcsetattr(saved_mode);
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
Console::Reply key_from_terminal(const char* question)
{
    OneKeyMode mode;
    if (question != nullptr) std::cerr << question << std::flush;
    int c = read_one_byte();
    mode.restore();
    if (c == end_of_input) return Console::Reply{};
    if (!is_enter(c)) echo_to_terminal(static_cast<char>(c));
    const bool yes = is_enter(c) || c == 'y' || c == 'Y';
    return Console::Reply{yes ? Console::Reply::Kind::yes : Console::Reply::Kind::no, {}};
}

// From a pipe or file an answer is a line, its line end part of it, so
// that the line end after "n" never answers the next question. The line
// is echoed as it came (control characters escaped), without its line end.
// The end of the input before any byte is no answer; a last line without
// a line end counts as a line.
Console::Reply line_from_stream(const char* question)
{
    if (question != nullptr) std::cerr << question << std::flush;
    std::string line;
    int c = read_one_byte();
    if (c == end_of_input) return Console::Reply{};
    for (; c != end_of_input && c != '\n'; c = read_one_byte()) line.push_back(static_cast<char>(c));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::cerr << shown_name(line.c_str()) << std::flush;
    return Console::reply_to_line(line);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether line is word (in lower case), in any case.
bool is_word(const std::string& line, const char* word)
{
    if (line.size() != std::strlen(word)) return false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (lower(line[i]) != word[i]) return false;
    }
    return true;
}

}  // namespace

Console::Reply Console::reply_to_line(const std::string& line)
{
    if (line.empty() || is_word(line, "y") || is_word(line, "yes")) return Reply{Reply::Kind::yes, {}};
    if (is_word(line, "n") || is_word(line, "no")) return Reply{Reply::Kind::no, {}};
    return Reply{Reply::Kind::unclear, line};
}

Console::Reply Console::answer(const char* question)
{
    if (::isatty(stdin_fd)) return key_from_terminal(question);
    return line_from_stream(question);
}
