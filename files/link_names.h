// Which names of a directory may be symbolic links, from one reading of
// the directory: files converted side by side ask it of every input, and
// one reading costs far less than a look at each name (20,000 names: 3 ms
// against 22).
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

class LinkNames {
public:
    // Whether name (a last name) in dir (a path ending in '/', or ".") may
    // be a symbolic link: it was one when the directory was read, the
    // directory did not tell, or could not be read. The first name asked
    // about in a directory is looked at itself; the directory is read when
    // a second one is.
    bool may_be_link(const std::string& dir, const std::string& name);

private:
    struct Listing {
        bool read = false;
        bool told = false;  // every entry's kind was given
        std::unordered_set<std::string> links;
    };
    static void read(const std::string& dir, Listing& listing);

    std::unordered_map<std::string, Listing> dirs_;
};
