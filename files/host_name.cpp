// HostName: DOS names to host paths, with case-insensitive resolution.
#include "files/host_name.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "files/dir_index.h"

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string HostName::host_form(const char* dos_name)
{
    if (is_letter(dos_name[0]) && dos_name[1] == ':') dos_name += 2;
    std::string host(dos_name);
    for (char& c : host) {
        if (c == '\\') c = '/';
    }
    return host;
}

std::string HostName::resolve(const char* dos_name)
{
    std::string host = host_form(dos_name);
    // `path` ends in '/' whenever it is not empty, ready for the next part.
    std::string path;
    size_t at = 0;
    if (!host.empty() && host[0] == '/') {
        path.push_back('/');
        at = 1;
    }
    bool resolving = true;
    while (at < host.size()) {
        size_t end = host.find('/', at);
        if (end == std::string::npos) end = host.size();
        std::string part = host.substr(at, end - at);
        at = end + 1;
        if (part.empty()) continue;
        if (resolving) {
            std::string found = resolve_component(path, part);
            // Below a part that exists in no spelling nothing can be found.
            if (found.empty()) {
                resolving = false;
            } else {
                part = found;
            }
        }
        path += part;
        path += '/';
    }
    bool keep_slash = !host.empty() && host.back() == '/';
    if (path.size() > 1 && !keep_slash) path.pop_back();
    return path;
}

// The spelling of `part` that exists in directory `dir` (empty for the
// current one), or an empty text when there is none.
std::string HostName::resolve_component(const std::string& dir, const std::string& part)
{
    struct stat st {};
    if (::lstat((dir + part).c_str(), &st) == 0) return part;
    if (errno != ENOENT || part == "." || part == "..") return std::string();
    return DirIndex::find(dir, part);
}
