// Where a host path leads once the symbolic links that its last name is
// have been followed: files converted side by side tell by it an input
// that is, or is to be, an output of the same run, whatever the input is
// called.
#pragma once

#include <string>

// The path that path leads to: while its last name is a symbolic link, the
// link's target in its place (read beside the link), at most 40 links
// deep; path itself where its last name is no link or nothing stands
// there yet. The directories on the way are the system's to follow.
std::string followed_path(const std::string& path);

// The directory part of a path ("." where it has none) and its last name.
std::string directory_part(const std::string& path);
std::string last_name(const std::string& path);
