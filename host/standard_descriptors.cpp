// open_closed_standard_descriptors: /dev/null where 0, 1 or 2 is closed;
// output_is_input, output_is_file: the filter's two ends on one file;
// wait_until_read: what a pipe holds, looked at every millisecond.
#include "host/standard_descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool open_closed_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free number is fd itself, as the lower ones are open.
        const int got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (got != fd) {
            if (got >= 0) ::close(got);
            return false;
        }
    }
    return true;
}

bool output_is_input()
{
    struct stat in {};
    struct stat out {};
    if (::fstat(STDIN_FILENO, &in) != 0 || ::fstat(STDOUT_FILENO, &out) != 0) return false;
    return S_ISREG(in.st_mode) && S_ISREG(out.st_mode) && in.st_dev == out.st_dev &&
           in.st_ino == out.st_ino;
}

bool output_is_file(const FileId& id)
{
    struct stat out {};
    return ::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) &&
           static_cast<uint64_t>(out.st_dev) == id.device &&
           static_cast<uint64_t>(out.st_ino) == id.inode;
}

bool wait_until_read(int fd, int most_ms)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return true;
    for (int waited = 0;; ++waited) {
        int held = 0;
        if (::ioctl(fd, FIONREAD, &held) != 0 || held == 0) return true;
        if (waited >= most_ms) return false;
        ::poll(nullptr, 0, 1);
    }
}
