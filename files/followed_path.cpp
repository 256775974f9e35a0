// followed_path: the last name's links read one after another.
#include "files/followed_path.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many links as the system itself follows in one path.
const int most_links = 40;

// The part of path up to and with its last '/'; empty where it has none.
std::string leading_part(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool is_link(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

std::string followed_path(const std::string& path)
{
    std::string at = path;
    char target[PATH_MAX];
    for (int i = 0; i < most_links && is_link(at); ++i) {
        const ssize_t n = ::readlink(at.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<size_t>(n) == sizeof target) break;
        const std::string to(target, static_cast<size_t>(n));
        at = to[0] == '/' ? to : leading_part(at) + to;
    }
    return at;
}

std::string directory_part(const std::string& path)
{
    const std::string lead = leading_part(path);
    return lead.empty() ? std::string(".") : lead;
}

std::string last_name(const std::string& path)
{
    return path.substr(leading_part(path).size());
}
