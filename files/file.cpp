// File: opening under the existence conditions, status and its report, and
// the entry, date and time of the open file.
#include "files/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "files/entry_info.h"
#include "text/message_opening.h"
#include "text/line_ends.h"
#include "text/string.h"

namespace {

// Bytes read again at a time to count line ends.
const size_t buffer_size = 64 * 1024;

// The longest name print_status reserves room for by default.
const size_t shown_name_limit = 128;

const char* const month_names[] = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

using Kind = File::Kind;
using Existence = File::Existence;
using Status = File::Status;

bool is_existence_known(Existence existence)
{
    return existence == Existence::MUST_EXIST || existence == Existence::MUST_BE_NEW;
}

// What a failed open of this row reports: the row's condition, whatever
// the cause. APPEND has no must-be-new form and READ no condition at all.
Status failure_result(Kind kind, Existence existence)
{
    if (existence == Existence::MUST_EXIST)
        return kind == Kind::READ ? Status::FAILED : Status::NOFILE;
    if (existence == Existence::MUST_BE_NEW)
        return kind == Kind::WRITE || kind == Kind::READ_WRITE ? Status::EXISTS : Status::FAILED;
    return Status::FAILED;
}

// Opens path with flags, as a new file with ordinary permissions where
// flags create one; -1 when the system refuses.
int open_with(const std::string& path, int flags)
{
    return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
}

char* copy_text(const char* s)
{
    size_t n = std::strlen(s) + 1;
    char* p = String::strnew(n);
    std::memcpy(p, s, n);
    return p;
}

}  // namespace

File::File(const char* name, Kind kind, Existence existence)
{
    if (name) open(name, kind, existence);
}

File::~File()
{
    close();
    delete[] name_;
    delete[] date_;
    delete[] time_;
}

Status File::open(const char* name, Kind kind, Existence existence)
{
    if (name == nullptr && name_ == nullptr) return Status::NONAME;
    if (name) {
        describe_once();  // the entry of the last open stays that file's
        char* copy = strcopy(name, '\0');
        delete[] name_;
        name_ = copy;
    }
    clear();
    if (kind < Kind::READ || kind > Kind::READ_WRITE) return Status::FAILED;
    Status failure = failure_result(kind, existence);
    if (is_open()) {
        setstate(failbit);
        return failure;
    }
    // The name is a host path as it stands: the DOS reading of what the
    // user typed is the expansion's, and a name it found is no DOS name.
    const std::string path(name_);
    error_ = 0;
    if (!open_host(path, kind, existence)) {
        if (error_ == 0) error_ = errno;
        setstate(failbit);
        return failure;
    }
    // A READ open has taken a regular file; a directory that another kind
    // opened holds no bytes to read or write.
    described_ = false;
    if (kind != Kind::READ) describe(path);
    if (entry_.attributes & DIRECTORY) {
        close();
        setstate(failbit);
        return failure;
    }
    return Status::OPEN;
}

// One step per row of the open table: O_EXCL settles "must be new" (not
// even a dangling link is followed), the absence of O_CREAT "must exist".
// A new file is written through the open that made it, whatever its mode
// lets anyone do afterwards (a umask of 0222 gives a new file 0444).
bool File::open_host(const std::string& path, Kind kind, Existence existence)
{
    if (!is_existence_known(existence)) existence = Existence::EITHER;
    int flags = 0;
    bool readable = false;
    switch (kind) {
    case Kind::READ:
        return open_input(path);
    case Kind::WRITE:
        flags = O_WRONLY | (existence == Existence::MUST_BE_NEW ? O_CREAT | O_EXCL
                            : existence == Existence::MUST_EXIST ? O_TRUNC
                                                                   : O_CREAT | O_TRUNC);
        break;
    case Kind::APPEND:
        flags = O_WRONLY | O_APPEND | (existence == Existence::MUST_EXIST ? 0 : O_CREAT);
        break;
    default:  // READ_WRITE
        readable = true;
        flags = O_RDWR | (existence == Existence::MUST_BE_NEW ? O_CREAT | O_EXCL
                          : existence == Existence::MUST_EXIST ? 0
                                                                 : O_CREAT);
        break;
    }
    const int fd = open_with(path, flags);
    if (fd < 0) return false;
    if (!buffer_.attach(fd, readable, true)) {
        ::close(fd);
        return false;
    }
    return true;
}

// O_NONBLOCK keeps the open itself from waiting (for a FIFO's writer, a
// device's carrier); a regular file, the only kind taken, reads as it would
// without it. The file is read through the descriptor so checked.
bool File::open_input(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = errno;
        if (st.st_mode != 0) error_ = S_ISDIR(st.st_mode) ? EISDIR : not_regular;
        ::close(fd);
        return false;
    }
    if (!buffer_.attach(fd, true, false)) {
        ::close(fd);
        return false;
    }
    id_ = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    permissions_ = st.st_mode & 0777;
    return true;
}

Status File::adopt_output(int fd, const char* name)
{
    describe_once();
    char* copy = strcopy(name, '\0');
    delete[] name_;
    name_ = copy;
    clear();
    error_ = 0;
    if (!buffer_.attach(fd, false, true)) {
        error_ = EBUSY;
        ::close(fd);
        setstate(failbit);
        return Status::FAILED;
    }
    return Status::OPEN;
}

std::string File::reason(int error)
{
    if (error == not_regular) return "Not a regular file";
    return std::strerror(error);
}

bool File::refill()
{
    return filled(buffer_.refill());
}

bool File::filled(FileBuffer::Fill fill)
{
    switch (fill) {
    case FileBuffer::Fill::bytes:
        return true;
    case FileBuffer::Fill::end:
        setstate(eofbit);
        return false;
    default:
        error_ = buffer_.error() != 0 ? buffer_.error() : EIO;
        setstate(badbit);
        return false;
    }
}

void File::failed(iostate flag)
{
    const int why = buffer_.error();
    error_ = why != 0 ? why : (errno != 0 ? errno : EIO);
    setstate(flag);
}

size_t File::read_block(char* to, size_t n)
{
    if (state_ != goodbit || n == 0) return 0;
    if (buffer_.held() > 0) {
        uint16_t k = static_cast<uint16_t>(n < 0xFFFF ? n : 0xFFFF);
        std::memcpy(to, buffer_.get_run(k), k);
        buffer_.skip(k);
        return k;
    }
    size_t got = 0;
    return filled(buffer_.read_straight(to, n, got)) ? got : 0;
}

uint32_t File::line_ends_taken()
{
    const off_t taken = buffer_.reading_offset();
    const int fd = buffer_.fd();
    if (taken <= 0 || fd < 0) return 0;
    std::vector<char> chunk(buffer_size);
    uint32_t ends = 0;
    bool after_cr = false;
    for (off_t at = 0; at < taken;) {
        const auto want = static_cast<size_t>(std::min<off_t>(taken - at, buffer_size));
        const ssize_t got = ::pread(fd, chunk.data(), want, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        ends += count_line_ends(chunk.data(), static_cast<size_t>(got), after_cr);
        at += got;
    }
    return ends;
}

// The entry and the texts of the file just opened; empty when its metadata
// cannot be had.
void File::describe(const std::string& path) const
{
    described_ = true;
    size_t slash = path.find_last_of('/');
    const char* last = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    DirEntry found;
    if (EntryInfo::fill(AT_FDCWD, path.c_str(), last, found)) {
        entry_ = found;
        set_texts(date_text(entry_.packed_date), time_text(entry_.packed_time));
    } else {
        entry_ = DirEntry();
        set_texts(nullptr, nullptr);
    }
}

void File::set_texts(char* date, char* time) const
{
    delete[] date_;
    delete[] time_;
    date_ = date;
    time_ = time;
}

char* File::date_text(uint16_t packed_date)
{
    unsigned day = packed_date & 0x1F;
    unsigned month = (packed_date >> 5) & 0x0F;
    unsigned year = (packed_date >> 9) + 1980;
    // A damaged entry may carry month 0 or 13 to 15.
    const char* month_name = month >= 1 && month <= 12 ? month_names[month - 1] : "???";
    char text[16];
    std::snprintf(text, sizeof text, "%2u-%3s-%4u", day, month_name, year);
    return copy_text(text);
}

char* File::time_text(uint16_t packed_time)
{
    unsigned hours = packed_time >> 11;
    unsigned minutes = (packed_time >> 5) & 0x3F;
    unsigned seconds = (packed_time & 0x1F) * 2;
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", hours, minutes, seconds);
    return copy_text(text);
}

Status File::status() const
{
    if (name_ == nullptr) return Status::UNDEFINED;
    if (eof()) return Status::EOF_STATUS;
    if (!is_open()) return Status::CLOSED;
    if (rdstate() != goodbit) return Status::ERROR;
    return Status::OPEN;
}

void File::print_status() const
{
    const char* shown = name_ ? name_ : "<\?\?\?>";
    // Room for the longest name shown in full by default, or for this one.
    size_t length = std::strlen(shown);
    size_t room = (length > shown_name_limit ? length : shown_name_limit) + 16;
    char* text = new (std::nothrow) char[room];
    if (text == nullptr) {
        std::cerr << message_opening() << "Memory allocation error in File::print_status()\n" << std::flush;
        std::exit(1);
    }
    std::snprintf(text, room, "\nStatus of %s is ", shown);

    const char* word = "";
    switch (status()) {
    case Status::CLOSED: word = "CLOSED"; break;
    case Status::OPEN: word = "OPEN"; break;
    case Status::ERROR: word = "ERROR"; break;
    case Status::NONAME: word = "NONAME"; break;
    case Status::EOF_STATUS: word = "EOF"; break;
    case Status::UNDEFINED: word = "UNDEFINED"; break;
    default: break;
    }
    std::cerr << text << word << std::flush;
    delete[] text;
}
