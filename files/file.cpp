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
#include <system_error>
#include <vector>

#include "files/entry_info.h"
#include "text/message_opening.h"
#include "text/line_ends.h"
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
    if (existence == Existence::MUST_EXIST)
        return kind == Kind::READ ? Status::FAILED : Status::NOFILE;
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

// Opens the stream buffer on the file that fd holds, whatever has become
// of its name meanwhile: /proc/self/fd names that very file. The file's
// mode may deny its owner what fd was opened for (a umask of 0222 gives a
// new file 0444), and an open through a name would then be refused, so the
// owner has those rights for as long as the open takes. The name itself
// is the way left where /proc is not there.
bool open_held(std::filebuf& buf, int fd, const std::string& path, std::ios_base::openmode mode,
               mode_t owner_rights)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    const mode_t kept = st.st_mode & 07777;
    const bool lifted = (kept | owner_rights) != kept && ::fchmod(fd, kept | owner_rights) == 0;
    bool opened = buf.open("/proc/self/fd/" + std::to_string(fd), mode) != nullptr;
    if (!opened && ::access("/proc/self/fd", F_OK) != 0) opened = buf.open(path, mode) != nullptr;
    if (lifted) ::fchmod(fd, kept);
    return opened;
}

// Creates the file, which must not exist yet, not even as a dangling link
// (O_EXCL), and opens the stream buffer on it with mode. When that open
// fails, the file just made goes again, as long as the name still holds it.
bool create_new(std::filebuf& buf, const std::string& path, int access, std::ios_base::openmode mode,
                mode_t owner_rights)
{
    int fd = ::open(path.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return false;
    bool opened = open_held(buf, fd, path, mode, owner_rights);
    if (!opened) {
        struct stat made {}, named {};
        if (::fstat(fd, &made) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            made.st_dev == named.st_dev && made.st_ino == named.st_ino)
            ::unlink(path.c_str());
    }
    ::close(fd);
    return opened;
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

// One step per row of the open table. The filebuf's fopen-style modes
// cannot say "must exist, then empty it", "must exist, append", "create,
// but keep the contents" or "must be new", so for those a plain open
// without O_CREAT, with it, or with O_EXCL settles the condition first.
bool File::open_host(const std::string& path, Kind kind, Existence existence)
{
    std::filebuf* buf = rdbuf();
    const auto in = std::ios_base::in;
    const auto out = std::ios_base::out;
    if (!is_existence_known(existence)) existence = Existence::EITHER;

    switch (kind) {
    case Kind::READ:
        return open_input(path);
    case Kind::WRITE:
        if (existence == Existence::MUST_BE_NEW)
            return create_new(*buf, path, O_WRONLY, out | binary, S_IWUSR);
        if (existence == Existence::MUST_EXIST && !touch_with(path, O_WRONLY | O_TRUNC)) return false;
        return buf->open(path, out | binary) != nullptr;
    case Kind::APPEND:
        if (existence == Existence::MUST_EXIST && !touch_with(path, O_WRONLY)) return false;
        return buf->open(path, out | std::ios_base::app | binary) != nullptr;
    default:  // READ_WRITE
        if (existence == Existence::MUST_BE_NEW)
            return create_new(*buf, path, O_RDWR, in | out | binary, S_IRUSR | S_IWUSR);
        if (existence == Existence::EITHER && !touch_with(path, O_RDWR | O_CREAT)) return false;
        return buf->open(path, in | out | binary) != nullptr;
    }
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
    if (!stream_.attach(fd, std::ios_base::in | std::ios_base::binary)) {
        error_ = errno;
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
    if (is_open() || !stream_.attach(fd, std::ios_base::out | std::ios_base::binary)) {
        error_ = is_open() ? EBUSY : errno;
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

int File::read_failed(const std::ios_base::failure& e)
{
    // The library passes on the system's error number where it had one.
    const std::error_code& code = e.code();
    const bool from_system = code.category() != std::iostream_category() && code.value() != 0;
    error_ = from_system ? code.value() : EIO;
    setstate(badbit);
    return traits_type::eof();
}

void File::failed(iostate flag)
{
    error_ = errno != 0 ? errno : EIO;
    setstate(flag);
}

uint32_t File::line_ends_taken()
{
    const std::streamoff taken = rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    const int fd = stream_.fd();
    if (taken <= 0 || fd < 0) return 0;
    std::vector<char> chunk(buffer_size);
    uint32_t ends = 0;
    bool after_cr = false;
    for (off_t at = 0; at < taken;) {
        const auto want = static_cast<size_t>(std::min<std::streamoff>(taken - at, buffer_size));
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
