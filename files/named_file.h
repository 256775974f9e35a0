// The look-up of a file argument without wildcards: the one file it names,
// found without regard to case, hidden or not, or why there is none.
#pragma once

#include <cstdint>
#include <string>

#include "files/match.h"

class NamedFile {
public:
    // Looks for `name` in the host directory `dir` (empty for the current
    // one, otherwise ending in '/'): the name as written when it exists,
    // else the first entry that matches it without regard to case. Stores
    // the host path in `path` and gives Match::stored for a regular file
    // this user may read, and for a directory or a special file when the
    // mask admits its kind (0x10, 0x04); otherwise the reason it is not one.
    static Match look_up(const std::string& dir, const std::string& name, uint16_t mask,
                         std::string& path);
};
