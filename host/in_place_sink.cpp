// InPlaceSink: where the output began, kept for ExitCleanup and for the
// cut back, which truncates there and puts the position back for whoever
// writes into the file next.
#include "host/in_place_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/exit_cleanup.h"

namespace {

bool appends(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_APPEND) != 0;
}

// Whether two descriptors lead to one file.
bool same_file(int a, int b)
{
    struct stat sa {};
    struct stat sb {};
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

bool InPlaceSink::fits(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (fd != STDERR_FILENO && same_file(fd, STDERR_FILENO)) return false;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return false;
    if ((flags & O_APPEND) != 0) return true;
    return ::lseek(fd, 0, SEEK_CUR) == st.st_size;
}

InPlaceSink::InPlaceSink(int fd) : fd_(fd), start_(0), appends_(appends(fd)), out_(fd)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0) start_ = static_cast<int64_t>(st.st_size);
    ExitCleanup::hold_written(fd_, start_);
}

InPlaceSink::~InPlaceSink()
{
    if (!decided_) cut_back();
}

void InPlaceSink::keep()
{
    decided_ = true;
    ExitCleanup::keep_written();
}

bool InPlaceSink::cut_back()
{
    decided_ = true;
    ExitCleanup::keep_written();
    struct stat st {};
    const bool grown = ::fstat(fd_, &st) != 0 || st.st_size != start_;
    if ((grown && ::ftruncate(fd_, static_cast<off_t>(start_)) != 0) ||
        (!appends_ && ::lseek(fd_, static_cast<off_t>(start_), SEEK_SET) < 0)) {
        error_ = errno;
        return false;
    }
    return true;
}
