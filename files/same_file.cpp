// same_file: the host's device and inode numbers of two paths compared.
#include "files/same_file.h"

#include <sys/stat.h>

bool same_file(const char* a, const char* b)
{
    struct stat sa {};
    struct stat sb {};
    if (::stat(b, &sb) != 0) return false;
    if (::stat(a, &sa) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool same_file(const FileId& id, const std::string& host_path)
{
    struct stat st {};
    if (::stat(host_path.c_str(), &st) != 0) return false;
    return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)} == id;
}
