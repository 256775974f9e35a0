/*
 * Flattens the tree under the current directory into one text, sorted because directory iteration
 * has no set order; a file a holding x gives "./a: x".
 */
#include "testsupport/directory_listing.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

std::string directory_listing()
{
    std::vector<std::string> entries;
    for (const auto& e : std::filesystem::recursive_directory_iterator(".")) {
        std::string entry = e.path().string();
        // Tested first, since is_regular_file follows a link and would list the target's bytes.
        if (e.is_symlink()) {
            entry += " -> " + std::filesystem::read_symlink(e.path()).string();
        } else if (e.is_regular_file()) {
            std::ifstream f(e.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << f.rdbuf();
            entry += ": " + bytes.str();
        }
        entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end());
    std::string all;
    for (const std::string& e : entries) all += e + "\n";
    return all;
}
