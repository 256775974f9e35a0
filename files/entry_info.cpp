// EntryInfo: DOS attributes, packed date and time from host metadata.
#include "files/entry_info.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// The packed year has seven bits counted from 1980, so the last year it can show is 1980 + 127 =
// 2107.
const int first_year = 1980;
const int last_year = 2107;

// The kind bits of attributes() for a file of this mode.
uint8_t kind_bits(unsigned mode)
{
    if (S_ISDIR(mode)) return DIRECTORY;
    return S_ISREG(mode) ? ARCHIVE : SYSTEM;
}

bool before_range(const std::tm& t) { return t.tm_year + 1900 < first_year; }
bool after_range(const std::tm& t) { return t.tm_year + 1900 > last_year; }

}  // namespace

bool EntryInfo::fill(int dirfd, const char* path, const char* name, DirEntry& entry)
{
    size_t len = std::strlen(name);
    // The terminating zero needs a place too, so a name as long as the field is already refused.
    if (len >= sizeof entry.name) return false;

    struct stat st {};
    if (::fstatat(dirfd, path, &st, 0) != 0) return false;

    std::tm local {};
    time_t mtime = st.st_mtime;
    if (::localtime_r(&mtime, &local) == nullptr) return false;

    // Everything that can fail has been done by now, which is what leaves entry untouched on a
    // false return.
    entry.attributes = attributes(dirfd, path, name, st.st_mode);
    entry.packed_date = pack_date(local);
    entry.packed_time = pack_time(local);
    // A size beyond 32 bits is held at the maximum; cut off instead, 5 GiB would show as 1 GiB.
    entry.file_size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    std::memcpy(entry.name, name, len + 1);
    return true;
}

bool EntryInfo::fill_kind(int dirfd, const char* name, unsigned char d_type, DirEntry& entry)
{
    size_t len = std::strlen(name);
    if (len >= sizeof entry.name) return false;
    unsigned mode = 0;
    // The listing's type becomes a mode with only its type bits set, so that kind_bits() decides
    // here just as it does for attributes().
    switch (d_type) {
    case DT_REG: mode = S_IFREG; break;
    case DT_DIR: mode = S_IFDIR; break;
    case DT_FIFO: mode = S_IFIFO; break;
    case DT_CHR: mode = S_IFCHR; break;
    case DT_BLK: mode = S_IFBLK; break;
    case DT_SOCK: mode = S_IFSOCK; break;
    default: {  // DT_LNK, DT_UNKNOWN
        struct stat st {};
        if (::fstatat(dirfd, name, &st, 0) != 0) return false;
        mode = st.st_mode;
    }
    }
    // Starts from an empty entry so that no date, time or size of an earlier file stays behind.
    entry = DirEntry();
    entry.attributes = kind_bits(mode);
    if (name[0] == '.') entry.attributes |= HIDDEN;
    std::memcpy(entry.name, name, len + 1);
    return true;
}

// Any failure of the write check counts as read-only, a read-only file system included.
uint8_t EntryInfo::attributes(int dirfd, const char* path, const char* name, unsigned mode)
{
    uint8_t bits = kind_bits(mode);
    if (name[0] == '.') bits |= HIDDEN;
    // The effective ids decide, as they do when the file is opened.
    if (::faccessat(dirfd, path, W_OK, AT_EACCESS) != 0) bits |= READ_ONLY;
    return bits;
}

uint16_t EntryInfo::pack_date(const std::tm& t)
{
    // The first of January 1980; a plain 0 would mean month 0 and day 0.
    if (before_range(t)) return (0 << 9) | (1 << 5) | 1;
    if (after_range(t)) return static_cast<uint16_t>(((last_year - first_year) << 9) | (12 << 5) | 31);
    int years = t.tm_year + 1900 - first_year;
    // Seven bits of year, four of month, five of day: 8 September 2001 gives 21 << 9 | 9 << 5 | 8
    // = 11048.
    return static_cast<uint16_t>((years << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

uint16_t EntryInfo::pack_time(const std::tm& t)
{
    if (before_range(t)) return 0;
    if (after_range(t)) return static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    // A leap second would not fit the two-second count.
    int halves = t.tm_sec > 59 ? 29 : t.tm_sec / 2;
    // Five bits of hour, six of minute, five of two-second steps: 07:06:05 gives 7 << 11 | 6 << 5
    // | 2, and the odd second is lost.
    return static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | halves);
}
