// The list file read through its descriptor, standard input for "-".
#include "host/name_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Only a read of 0 bytes counts as the end: a pipe or terminal may hand over less than a full
// chunk at a time.
bool read_all(int fd, std::string& bytes, int& error)
{
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            bytes.append(chunk, static_cast<size_t>(n));
        } else if (n == 0) {
            return true;
        } else if (errno != EINTR) {
            // EINTR gets here neither as data nor as failure: the loop just reads again.
            error = errno;
            return false;
        }
    }
}

// With '\n', "a\n\nb" gives "a" (0 to 1), skips the empty piece at 2, and gives "b" (3 to 4),
// whose missing separator the size stands in for.
void split(const std::string& bytes, char separator, std::vector<std::string>& names)
{
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find(separator, start);
        if (end == std::string::npos) end = bytes.size();
        if (end > start) names.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

bool read_name_list(const std::string& path, char separator, std::vector<std::string>& names,
                    int& error)
{
    const bool standard_input = path == "-";
    const int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    std::string bytes;
    const bool read = read_all(fd, bytes, error);
    // Closing cannot spoil the error number, which read_all has already saved.
    if (!standard_input) ::close(fd);
    // A list read only in part adds nothing to names.
    if (!read) return false;
    split(bytes, separator, names);
    return true;
}
