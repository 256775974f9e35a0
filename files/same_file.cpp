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
