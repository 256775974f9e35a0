// Fills a DirEntry from what the host file system knows about a file: its
// kind, write permission, modification time and size.
#pragma once

#include <cstdint>
#include <ctime>

#include "files/dir_entry.h"

class EntryInfo {
public:
    // Describes the file `path` (relative to the open directory dirfd, or
    // AT_FDCWD), following symbolic links; `name` is what entry.name gets.
    // False, with entry untouched, when the file cannot be examined (a
    // dangling link, for one) or the name does not fit.
    static bool fill(int dirfd, const char* path, const char* name, DirEntry& entry);

    // The name and the kind alone, from the directory listing's type
    // d_type where it tells one; a link (followed) or an unknown type is
    // looked at. The attributes are those of attributes() less read-only.
    static bool fill_kind(int dirfd, const char* name, unsigned char d_type, DirEntry& entry);

    // Directory 0x10; a name that begins with '.' is hidden 0x02; anything
    // neither regular file nor directory is system 0x04; not writable for
    // this user is read-only 0x01; regular files are archive 0x20.
    static uint8_t attributes(int dirfd, const char* path, const char* name, unsigned mode);

    // The DOS packed forms of a local time; times outside 1980 to 2107 are
    // held at the first or the last moment those can show.
    static uint16_t pack_date(const std::tm& t);
    static uint16_t pack_time(const std::tm& t);
};
