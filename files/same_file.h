// Whether two host paths reach one and the same file, so that a conversion
// never writes onto its own input.
#pragma once

#include <string>

#include "files/file_id.h"

// True when both paths are the same device and inode, whatever their
// spelling or links; false when either cannot be found.
bool same_file(const char* a, const char* b);

// True when the host path host_path, its links followed, is the file id.
bool same_file(const FileId& id, const std::string& host_path);
