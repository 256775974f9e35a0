// HostPath: the base name of a host path.
#include "files/host_path.h"

HostPath::HostPath(const char* path) : full_(path != nullptr ? path : "")
{
    const size_t slash = full_.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = full_.find('.', start);
    base_ = full_.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
}
