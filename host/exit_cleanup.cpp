// ExitCleanup: the path of the file to remove, a handler that removes it
// and passes the signal on, and the same at exit().
#include "host/exit_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/ending_signals.h"

namespace {

// Written only while no signal can come, read by the handler.
char pending_path[PATH_MAX];
volatile sig_atomic_t pending = 0;

void remove_pending()
{
    if (pending == 0) return;
    ::unlink(pending_path);
    pending = 0;
}

// The earlier disposition is the default (an ignored signal gets no
// handler), so raising the signal again ends the program as soon as this
// handler returns.
extern "C" void remove_and_reraise(int sig)
{
    const int saved_errno = errno;
    remove_pending();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
    errno = saved_errno;
}

extern "C" void remove_at_exit() { remove_pending(); }

// Blocks every signal for the life of the object.
class NoSignals {
public:
    NoSignals()
    {
        sigset_t all;
        ::sigfillset(&all);
        ::sigprocmask(SIG_BLOCK, &all, &saved_);
    }
    ~NoSignals() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    NoSignals(const NoSignals&) = delete;
    NoSignals& operator=(const NoSignals&) = delete;

private:
    sigset_t saved_;
};

}  // namespace

void ExitCleanup::install()
{
    struct sigaction act {};
    act.sa_handler = remove_and_reraise;
    ::sigfillset(&act.sa_mask);
    for (int sig : ending_signals()) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0) continue;
        if (old.sa_handler == SIG_IGN && !(old.sa_flags & SA_SIGINFO)) continue;
        ::sigaction(sig, &act, nullptr);
    }
    ::signal(SIGXFSZ, SIG_IGN);
    std::atexit(remove_at_exit);
}

int ExitCleanup::create(const char* path, mode_t mode)
{
    const size_t length = std::strlen(path);
    if (length >= sizeof pending_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (pending != 0) {
        errno = EBUSY;
        return -1;
    }
    NoSignals quiet;
    const int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) return -1;
    std::memcpy(pending_path, path, length + 1);
    pending = 1;
    return fd;
}

void ExitCleanup::release() { pending = 0; }

// Removed before it is forgotten: a signal in between removes a file that
// is gone already, never one that stays.
void ExitCleanup::remove()
{
    if (pending == 0) return;
    ::unlink(pending_path);
    pending = 0;
}
