// HostPath: the base name of a host path.
#include "files/host_path.h"

// Cuts the base out once, at construction; a null path gives two empty strings.
HostPath::HostPath(const char* path) : full_(path != nullptr ? path : "")
{
    const size_t slash = full_.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t name_begins = full_.find_first_not_of('.', start);
    const size_t dot = name_begins == std::string::npos ? std::string::npos : full_.find_last_of('.');
    // A dot in a directory fails this: "/abs/dir.d/noext" has it at 8, the name at 11.
    const bool has_extension = dot != std::string::npos && dot > name_begins;
    base_ = full_.substr(start, has_extension ? dot - start : std::string::npos);
}
