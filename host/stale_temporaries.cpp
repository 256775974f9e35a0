// remove_stale_temporaries: the directory read once, each candidate looked
// at through the directory's descriptor and a descriptor of its own, so
// that no name is followed anywhere else.
#include "host/stale_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <ctime>

#include "host/own_temporaries.h"

namespace {

// How much older than the run a leftover is: a run holds its temporary
// file from the system call after the one that makes it, and a minute is
// far more than one system call takes, short of a stopped program.
const time_t least_age = 60;

// The file systems whose locks every process that can reach them sees: on
// one that a network shares, a run on another machine may hold a file
// whose lock this one cannot see.
bool is_local_file_system(int dir_fd)
{
    struct statfs fs {};
    if (::fstatfs(dir_fd, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0x01021994UL:  // tmpfs
    case 0xF2F52010UL:  // f2fs
    case 0x794C7630UL:  // overlay
    case 0x2FC12FC1UL:  // zfs
    case 0xCA451A4EUL:  // bcachefs
        return true;
    default:
        return false;
    }
}

bool same_entry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The entry name of dir_fd as a leftover: this user's, one link, a
// regular file, old enough; the file itself, opened without following a
// link, is the one the name gave and no process holds it.
bool is_stale(int dir_fd, const char* name, time_t before)
{
    struct stat named {};
    if (::fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISREG(named.st_mode) || named.st_uid != ::geteuid() || named.st_nlink != 1 ||
        named.st_mtime >= before)
        return false;
    const int fd = ::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat opened {};
    const bool stale = ::fstat(fd, &opened) == 0 && same_entry(opened, named) && !held_in_use(fd);
    ::close(fd);
    return stale;
}

int open_directory(const std::string& dir)
{
    return ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

bool on_local_file_system(const std::string& dir)
{
    const int dir_fd = open_directory(dir);
    if (dir_fd < 0) return false;
    const bool local = is_local_file_system(dir_fd);
    ::close(dir_fd);
    return local;
}

int remove_stale_temporaries(const std::string& dir)
{
    const int dir_fd = open_directory(dir);
    if (dir_fd < 0) return 0;
    if (!is_local_file_system(dir_fd)) {
        ::close(dir_fd);
        return 0;
    }
    DIR* d = ::fdopendir(dir_fd);
    if (d == nullptr) {
        ::close(dir_fd);
        return 0;
    }
    const time_t before = std::time(nullptr) - least_age;
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        if (!is_temporary_name(e->d_name) || !is_stale(dir_fd, e->d_name, before)) continue;
        if (::unlinkat(dir_fd, e->d_name, 0) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}
