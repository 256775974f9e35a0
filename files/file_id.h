// Which file a name or an open file is on the host: its device and inode,
// whatever names and links lead to it.
#pragma once

#include <cstdint>

struct FileId {
    uint64_t device = 0;
    uint64_t inode = 0;

    bool operator==(const FileId&) const = default;
};
