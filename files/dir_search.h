// The directory search behind wildcard expansion: every entry of one
// directory whose name matches a DOS pattern and whose attributes the mask
// admits, one after another, in the directory's own order.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <memory>
#include <string>

#include "files/dir_entry.h"
#include "files/name_pattern.h"

class DirSearch {
public:
    // What each match gets filled in: everything EntryInfo knows, or only
    // the name and the kind (the attributes less read-only; date, time and
    // size stay 0), which the directory's own listing mostly tells, so that
    // a search over many files reads no file's metadata.
    enum class Details { full, kind_only };

    DirSearch() = default;
    DirSearch(const DirSearch&) = delete;
    DirSearch& operator=(const DirSearch&) = delete;
    ~DirSearch();

    // `pattern` is a DOS file name: drive and directory allowed (found
    // without regard to case), wildcards in the last component. Ordinary
    // files are always reported; hidden, system and directory entries only
    // when their bit is in the mask. Fills entry with the first match;
    // false when there is none or the directory cannot be read.
    bool first(const char* pattern, uint16_t mask, DirEntry& entry,
               Details details = Details::full);
    // The next match after the last one reported; false at the end.
    bool next(DirEntry& entry);
    // The host path of the directory that first() searches, as a prefix
    // for the names it reports: empty for the current directory, otherwise
    // ending in '/'.
    const std::string& directory() const { return directory_; }

    // True when an entry with these attributes is reported under the mask.
    static bool admitted(uint8_t attributes, uint16_t mask);

private:
    void close();

    DIR* dir_ = nullptr;
    std::string directory_;
    std::unique_ptr<NamePattern> pattern_;
    uint16_t mask_ = 0;
    Details details_ = Details::full;
};
