// descriptors_left: the limit, and the descriptors counted in /proc, or
// one by one up to the limit where /proc cannot be read.
#include "host/descriptor_room.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

namespace {

// The most that is counted one by one, and taken as the limit where the
// system sets none.
const size_t most_counted = 1 << 16;

size_t descriptor_limit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > most_counted)
        return most_counted;
    return static_cast<size_t>(limit.rlim_cur);
}

// The entries of /proc/self/fd but ".", ".." and the directory's own;
// false where it cannot be read.
bool count_in_proc(size_t& open)
{
    DIR* d = ::opendir("/proc/self/fd");
    if (d == nullptr) return false;
    open = 0;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] != '.') ++open;
    }
    ::closedir(d);
    if (open > 0) --open;
    return true;
}

size_t count_one_by_one(size_t limit)
{
    size_t open = 0;
    for (size_t fd = 0; fd < limit; ++fd) {
        if (::fcntl(static_cast<int>(fd), F_GETFD) != -1) ++open;
    }
    return open;
}

}  // namespace

size_t descriptors_left()
{
    const size_t limit = descriptor_limit();
    size_t open = 0;
    if (!count_in_proc(open)) open = count_one_by_one(limit);
    return open < limit ? limit - open : 0;
}
