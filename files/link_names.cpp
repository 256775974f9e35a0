// LinkNames: the directory's entries of the link kind, and those of no
// kind told, from readdir.
#include "files/link_names.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {

bool is_link(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

bool LinkNames::may_be_link(const std::string& dir, const std::string& name)
{
    const auto [at, first] = dirs_.try_emplace(dir);
    Listing& listing = at->second;
    if (first) return is_link(dir == "." ? name : dir + name);
    if (!listing.read) read(dir, listing);
    return !listing.told || listing.links.count(name) != 0;
}

// An entry whose kind the directory does not give (DT_UNKNOWN) makes every
// name a may-be.
void LinkNames::read(const std::string& dir, Listing& listing)
{
    listing.read = true;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    listing.told = true;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_type == DT_LNK) listing.links.insert(e->d_name);
        if (e->d_type == DT_UNKNOWN) listing.told = false;
    }
    ::closedir(d);
}
