// ExitCleanup: the paths of the files to remove, each in a slot of its own
// with an atomic state, a handler that removes them and passes the signal
// on, and the same at exit().
#include "host/exit_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/ending_signals.h"
#include "host/held_link.h"
#include "host/own_temporaries.h"

namespace {

// A slot is free, claimed (its path being written and the file made, by a
// thread that takes no signal meanwhile) or pending (the file exists and is
// to be removed). Only the thread that claimed a slot writes its path.
enum SlotState : int { slot_free = 0, slot_claimed = 1, slot_pending = 2 };

// The states stand together, apart from the paths: a path's page is
// touched only when its slot is first used, so that the table costs a
// program no memory it does not use (side by side, setting the states at
// start-up touched every path's page: 4 MB).
constinit std::atomic<int> states[ExitCleanup::slots] = {};
char paths[ExitCleanup::slots][PATH_MAX];
// A slot's file that is to go only while its name leads to it (an output
// put in place), and which file that is; written by the claiming thread
// before the slot is pending.
struct Placed {
    bool checked;
    uint64_t device;
    uint64_t inode;
};
Placed placed[ExitCleanup::slots];
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the states");

// The file a filter writes in place, and its length before: -1 while there
// is none. The length is stored first, the descriptor last.
std::atomic<int64_t> written_length{0};
std::atomic<int> written_fd{-1};
static_assert(std::atomic<int64_t>::is_always_lock_free, "the handler reads the length");

// Set by the handler before it looks at the slots: a thread that claims a
// slot after that makes no file. (Either the thread sees it, or the handler
// sees the slot claimed and waits for its file.)
std::atomic<bool> ending{false};

// A slot claimed by another thread becomes pending or free within a system
// call; the handler waits that long for it, but not for ever.
const int claim_waits = 100000;

// Whether the name of a placed file still leads to it (lstat is safe in
// a signal handler).
bool still_placed(int slot)
{
    struct stat st {};
    return ::lstat(paths[slot], &st) == 0 && static_cast<uint64_t>(st.st_dev) == placed[slot].device &&
           static_cast<uint64_t>(st.st_ino) == placed[slot].inode;
}

// ftruncate is safe in a signal handler.
void cut_back_written()
{
    const int fd = written_fd.exchange(-1);
    if (fd >= 0) (void)::ftruncate(fd, static_cast<off_t>(written_length.load()));
}

void remove_all_pending()
{
    ending.store(true);
    cut_back_written();
    for (int slot = 0; slot < ExitCleanup::slots; ++slot) {
        int state = states[slot].load();
        for (int i = 0; state == slot_claimed && i < claim_waits; ++i) {
            ::sched_yield();
            state = states[slot].load();
        }
        if (state != slot_pending) continue;
        if (!placed[slot].checked || still_placed(slot)) ::unlink(paths[slot]);
        states[slot].store(slot_free);
    }
}

// The earlier disposition is the default (an ignored signal gets no
// handler), so raising the signal again ends the program as soon as this
// handler returns.
extern "C" void remove_and_reraise(int sig)
{
    const int saved_errno = errno;
    remove_all_pending();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
    errno = saved_errno;
}

extern "C" void remove_at_exit() { remove_all_pending(); }

// Blocks every signal in this thread for the life of the object.
class NoSignals {
public:
    NoSignals()
    {
        sigset_t all;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &saved_);
    }
    ~NoSignals() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    NoSignals(const NoSignals&) = delete;
    NoSignals& operator=(const NoSignals&) = delete;

private:
    sigset_t saved_;
};

bool valid(int slot) { return slot >= 0 && slot < ExitCleanup::slots; }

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

namespace {

// Claims a free slot for path (every signal blocked in the calling thread
// meanwhile): the slot, or -1 with errno.
int claim_slot(const char* path)
{
    const size_t length = std::strlen(path);
    if (length >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int slot = -1;
    for (int i = 0; i < ExitCleanup::slots && slot < 0; ++i) {
        int expected = slot_free;
        if (states[i].compare_exchange_strong(expected, slot_claimed)) slot = i;
    }
    if (slot < 0) {
        errno = EBUSY;
        return -1;
    }
    if (ending.load()) {
        states[slot].store(slot_free);
        errno = EINTR;
        return -1;
    }
    std::memcpy(paths[slot], path, length + 1);
    return slot;
}

}  // namespace

int ExitCleanup::create(const char* path, mode_t mode, int& slot)
{
    NoSignals quiet;
    slot = claim_slot(path);
    if (slot < 0) return -1;
    placed[slot].checked = false;
    const int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) {
        const int error = errno;
        states[slot].store(slot_free);
        slot = -1;
        errno = error;
        return -1;
    }
    hold_as_in_use(fd);
    states[slot].store(slot_pending);
    return fd;
}

bool ExitCleanup::name(int fd, const char* path, int& slot)
{
    NoSignals quiet;
    slot = claim_slot(path);
    if (slot < 0) return false;
    placed[slot].checked = false;
    hold_as_in_use(fd);
    if (link_held(fd, path) != 0) {
        const int error = errno;
        states[slot].store(slot_free);
        slot = -1;
        errno = error;
        return false;
    }
    states[slot].store(slot_pending);
    return true;
}

bool ExitCleanup::hold_placed(const char* path, uint64_t device, uint64_t inode, int& slot)
{
    NoSignals quiet;
    slot = claim_slot(path);
    if (slot < 0) return false;
    placed[slot] = Placed{true, device, inode};
    states[slot].store(slot_pending);
    return true;
}

void ExitCleanup::release(int slot)
{
    if (valid(slot)) states[slot].store(slot_free);
}

// Removed before it is forgotten: a signal in between removes a file that
// is gone already, never one that stays.
void ExitCleanup::remove(int slot)
{
    if (!valid(slot) || states[slot].load() != slot_pending) return;
    ::unlink(paths[slot]);
    states[slot].store(slot_free);
}

void ExitCleanup::hold_written(int fd, int64_t length)
{
    written_length.store(length);
    written_fd.store(fd);
}

void ExitCleanup::keep_written()
{
    written_fd.store(-1);
}

int ExitCleanup::pending()
{
    int n = 0;
    for (const std::atomic<int>& state : states) n += state.load() == slot_pending ? 1 : 0;
    return n;
}
