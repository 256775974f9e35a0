// A path of the host file system, as the expansion hands it on, with the
// base name that an output file is named after.
#pragma once

#include <string>

// Only '/' separates; every other byte (a backslash, a colon, a semicolon)
// belongs to the name it stands in.
class HostPath {
public:
    explicit HostPath(const char* path);

    // The path as given.
    const char* full() const { return full_.c_str(); }
    // The last component without its last extension: up to its last '.',
    // as wildcards match extensions. The dots that begin a name begin no
    // extension (".hidden.ps" has the base ".hidden", ".hidden" is one);
    // a name without another dot is its own base.
    const char* base() const { return base_.c_str(); }

private:
    std::string full_;
    std::string base_;
};
