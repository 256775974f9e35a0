// link_held: through the descriptor itself, else through /proc.
#include "host/held_link.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

// The descriptor itself names the file where the kernel lets this process
// do so (its own file, or the right to search any directory): no path
// through /proc is looked up then, which costs more than the rest of the
// link. Elsewhere /proc names it, and that is remembered, so that a
// refusal is met once a run (by any thread: files converted side by side
// link theirs in on their own threads).
int link_held(int fd, const char* name)
{
    static std::atomic<bool> by_descriptor{true};
    if (by_descriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0) return 0;
        if (errno != ENOENT && errno != EPERM && errno != EINVAL) return -1;
        by_descriptor.store(false, std::memory_order_relaxed);
    }
    const std::string held = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, held.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW);
}
