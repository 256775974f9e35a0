// DirSearch: find-first / find-next over a host directory.
#include "files/dir_search.h"

#include <cstring>
#include <string>

#include "files/entry_info.h"
#include "files/host_name.h"
#include "files/path_name.h"

DirSearch::~DirSearch() { close(); }

void DirSearch::close()
{
    if (dir_) ::closedir(dir_);
    dir_ = nullptr;
    pattern_.reset();
}

bool DirSearch::admitted(uint8_t attributes, uint16_t mask)
{
    const unsigned special = HIDDEN | SYSTEM | VOLUME_LABEL | DIRECTORY;
    return (attributes & special & ~mask) == 0;
}

bool DirSearch::first(const char* pattern, uint16_t mask, DirEntry& entry, Details details)
{
    close();
    if (pattern == nullptr || *pattern == '\0') return false;
    // Split the way PathName splits, so that its prefix in front of each
    // name found points into the directory searched.
    PathName split(pattern);
    directory_ = split.dir() ? HostName::resolve(split.dir()) : std::string();
    if (!directory_.empty() && directory_.back() != '/') directory_ += '/';
    dir_ = ::opendir(directory_.empty() ? "." : directory_.c_str());
    if (dir_ == nullptr) return false;
    pattern_ = std::make_unique<NamePattern>(split.file());
    mask_ = mask;
    details_ = details;
    return next(entry);
}

bool DirSearch::next(DirEntry& entry)
{
    if (dir_ == nullptr) return false;
    while (const dirent* e = ::readdir(dir_)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        // Hidden by its name alone: no need to look at the file.
        if (name[0] == '.' && !(mask_ & HIDDEN)) continue;
        if (!pattern_->matches(name)) continue;
        DirEntry found;
        const bool filled = details_ == Details::kind_only
                                ? EntryInfo::fill_kind(::dirfd(dir_), name, e->d_type, found)
                                : EntryInfo::fill(::dirfd(dir_), name, name, found);
        if (!filled) continue;
        if (!admitted(found.attributes, mask_)) continue;
        entry = found;
        return true;
    }
    close();
    return false;
}
