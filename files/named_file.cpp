// NamedFile: one named file, its kind and whether it can be read.
#include "files/named_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/dir_entry.h"
#include "files/dir_index.h"

namespace {

// The reason for a failed lstat or stat, from its errno.
Match failed_look(int error)
{
    if (error == ENAMETOOLONG) return Match::too_long;
    if (error == EACCES) return Match::unreadable;
    return Match::none;
}

Match kind_of(const struct stat& st, uint16_t mask)
{
    const bool regular = S_ISREG(st.st_mode);
    if (S_ISDIR(st.st_mode)) return (mask & DIRECTORY) ? Match::stored : Match::directory;
    if (regular) return Match::stored;
    if (mask & SYSTEM) return Match::stored;
    if (S_ISFIFO(st.st_mode)) return Match::fifo;
    if (S_ISSOCK(st.st_mode)) return Match::socket;
    return Match::device;
}

}  // namespace

Match NamedFile::look_up(const std::string& dir, const std::string& name, uint16_t mask,
                         std::string& path)
{
    if (name.size() > NAME_MAX || dir.size() + name.size() >= PATH_MAX) return Match::too_long;
    path = dir + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return failed_look(errno);
        // Only a name that is not there as written costs the directory's
        // listing, read once while the directory stays as it is.
        const std::string found = DirIndex::find(dir, name);
        if (found.empty()) return Match::none;
        path = dir + found;
        if (::lstat(path.c_str(), &st) != 0) return failed_look(errno);
    }
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) {
        // A link that leads nowhere, or round in a loop.
        return errno == ENOENT || errno == ELOOP ? Match::dangling_link : failed_look(errno);
    }
    const Match kind = kind_of(st, mask);
    if (kind != Match::stored || !S_ISREG(st.st_mode)) return kind;
    // The effective ids decide, as they do when the file is opened.
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) return Match::unreadable;
    return Match::stored;
}
