// File: opening under the existence conditions, status and its report, and
// the entry, date and time of the open file.
#include "files/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include "files/entry_info.h"
#include "files/host_name.h"
#include "text/string.h"

namespace {

// Bytes the stream buffer moves per read or write call.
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
    if (existence == Existence::MUST_EXIST) return kind == Kind::READ ? Status::FAILED : Status::NOFILE;
    if (existence == Existence::MUST_BE_NEW)
        return kind == Kind::WRITE || kind == Kind::READ_WRITE ? Status::EXISTS : Status::FAILED;
    return Status::FAILED;
}

// Opens with POSIX flags only to check or prepare the file, then lets go.
bool touch_with(const std::string& path, int flags)
{
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return false;
    ::close(fd);
    return true;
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
    std::ios::rdbuf(&stream_);
    buffer_ = new (std::nothrow) char[buffer_size];
    // Without it the stream keeps its own, smaller buffer.
    if (buffer_) rdbuf()->pubsetbuf(buffer_, buffer_size);
    set_texts(copy_text(""), copy_text(""));
    if (name) open(name, kind, existence);
}

File::~File()
{
    close();
    delete[] name_;
    delete[] date_;
    delete[] time_;
    delete[] buffer_;
}

Status File::open(const char* name, Kind kind, Existence existence)
{
    if (name == nullptr && name_ == nullptr) return Status::NONAME;
    if (name) {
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
    bool new_name = false;
    std::string path = HostName::resolve(name_, new_name);
    if (!open_host(path, kind, existence)) {
        setstate(failbit);
        return failure;
    }
    if (new_name && kind != Kind::READ) HostName::made(path);
    describe(path);
    // A directory opens for reading on Linux, but holds no bytes to read.
    if (entry_.attributes & DIRECTORY) {
        close();
        setstate(failbit);
        return failure;
    }
    return Status::OPEN;
}

// One step per row of the open table. The filebuf's fopen-style modes
// cannot say "must exist, then empty it", "must exist, append" or "create,
// but keep the contents", so for those a plain open without O_CREAT (or
// with it) settles the condition first; "must be new" is O_EXCL throughout.
bool File::open_host(const std::string& path, Kind kind, Existence existence)
{
    std::filebuf* buf = rdbuf();
    const auto in = std::ios_base::in;
    const auto out = std::ios_base::out;
    const auto noreplace = std::ios_base::__noreplace;
    if (!is_existence_known(existence)) existence = Existence::EITHER;

    switch (kind) {
    case Kind::READ:
        return buf->open(path, in | binary) != nullptr;
    case Kind::WRITE:
        if (existence == Existence::MUST_BE_NEW) return buf->open(path, out | noreplace | binary) != nullptr;
        if (existence == Existence::MUST_EXIST && !touch_with(path, O_WRONLY | O_TRUNC)) return false;
        return buf->open(path, out | binary) != nullptr;
    case Kind::APPEND:
        if (existence == Existence::MUST_EXIST && !touch_with(path, O_WRONLY)) return false;
        return buf->open(path, out | std::ios_base::app | binary) != nullptr;
    default:  // READ_WRITE
        if (existence == Existence::MUST_BE_NEW)
            return buf->open(path, in | out | std::ios_base::trunc | noreplace | binary) != nullptr;
        if (existence == Existence::EITHER && !touch_with(path, O_RDWR | O_CREAT)) return false;
        return buf->open(path, in | out | binary) != nullptr;
    }
}

// The entry and the texts of the file just opened; empty when its metadata
// cannot be had.
void File::describe(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    const char* last = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    DirEntry found;
    if (EntryInfo::fill(AT_FDCWD, path.c_str(), last, found)) {
        entry_ = found;
        set_texts(date_text(entry_.packed_date), time_text(entry_.packed_time));
    } else {
        entry_ = DirEntry();
        set_texts(copy_text(""), copy_text(""));
    }
}

void File::set_texts(char* date, char* time)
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
        std::cerr << "\a\nMemory allocation error in File::print_status()\n" << std::flush;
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
