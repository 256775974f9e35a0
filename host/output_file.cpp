// OutputFile: the temporary file (without a name where the output's name
// was free, else under a hidden name beside it, made exclusively) and the
// link or rename that ends it.
#include "host/output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "files/same_file.h"
#include "host/exit_cleanup.h"
#include "host/held_link.h"
#include "host/own_temporaries.h"

namespace {

const int name_attempts = 100;

std::string directory_of(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where the name must still be free, a file that came meanwhile is not
// replaced; a file system that cannot rename so takes a plain rename.
int rename_into_place(const char* from, const char* to, bool must_be_free)
{
    if (must_be_free) {
        if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
        if (errno != EINVAL && errno != ENOSYS) return -1;
    }
    return ::rename(from, to);
}

}  // namespace

OutputFile::OutputFile(const char* host_path)
    : final_(host_path), file_(nullptr, File::Kind::WRITE, File::Existence::EITHER)
{
}

OutputFile::~OutputFile()
{
    discard();
    keep_placed();
}

OutputFile::Place OutputFile::place()
{
    struct stat st {};
    was_free_ = false;
    if (::lstat(final_.c_str(), &st) != 0) {
        error_ = errno;
        was_free_ = error_ == ENOENT;
        return was_free_ ? Place::free : Place::unusable;
    }
    if (S_ISLNK(st.st_mode)) return Place::taken;
    error_ = S_ISDIR(st.st_mode) ? EISDIR : File::not_regular;
    if (!S_ISREG(st.st_mode)) return Place::unusable;
    // A file its owner made read-only is not replaced behind its back.
    if (::faccessat(AT_FDCWD, final_.c_str(), W_OK, AT_EACCESS) != 0) {
        error_ = errno;
        return Place::unusable;
    }
    error_ = 0;
    return Place::taken;
}

bool OutputFile::create(unsigned permissions)
{
    const auto mode = static_cast<mode_t>(permissions & 0777);
    error_ = 0;
    if (was_free_ && create_unnamed(mode)) return true;
    return error_ == 0 && create_named(mode);
}

bool OutputFile::create_unlooked(unsigned permissions)
{
    was_free_ = true;
    return create_unnamed(static_cast<mode_t>(permissions & 0777));
}

// Where nothing stands under the name, the output is a file without a name
// in its directory (O_TMPFILE), linked in under the name at the end: one
// directory entry is made, as a plain create makes it, and a signal leaves
// nothing to remove. Linking it needs /proc. False with no error where this
// cannot be done (the system or the file system cannot, or the directory
// refuses): a named file is tried then, whose failure says why in the
// words the user knows.
bool OutputFile::create_unnamed(mode_t mode)
{
    static const bool proc_links = ::access("/proc/self/fd", F_OK) == 0;
    error_ = 0;
    if (!proc_links) return false;
    const std::string dir = directory_of(final_);
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0) return false;
    if (file_.adopt_output(fd, final_.c_str()) != File::Status::OPEN) {
        error_ = file_.error();
        return false;
    }
    unnamed_fd_ = fd;
    written_fd_ = fd;
    return true;
}

// A hidden name beside the final one, made exclusively; a signal that ends
// the program removes it (see ExitCleanup).
bool OutputFile::create_named(mode_t mode)
{
    const std::string dir = directory_of(final_);
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        const std::string name = temporary_name(dir, attempt);
        const int fd = ExitCleanup::create(name.c_str(), mode, cleanup_slot_);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            error_ = errno;
            return false;
        }
        temporary_ = name;
        if (file_.adopt_output(fd, name.c_str()) == File::Status::OPEN) {
            written_fd_ = fd;
            return true;
        }
        error_ = file_.error();
        discard();
        return false;
    }
    error_ = EEXIST;
    return false;
}

OutputFile::Commit OutputFile::commit(const FileId& input)
{
    if (unnamed_fd_ >= 0 && was_free_) return link_into_place();
    if (unnamed_fd_ >= 0) {
        if (!file_.good()) {
            error_ = file_.error();
            discard();
            return Commit::write_failed;
        }
        if (!name_unnamed()) {
            discard();
            return Commit::rename_failed;
        }
    }
    return rename_named(input);
}

// The named temporary file closed (unless an earlier commit or set_aside()
// closed it), still held as in use, and renamed into its place.
OutputFile::Commit OutputFile::rename_named(const FileId& input)
{
    if (file_.is_open()) {
        keep_in_use();
        written_fd_ = -1;
        file_.close();
    }
    if (!file_.good()) {
        error_ = file_.error();
        discard();
        return Commit::write_failed;
    }
    if (same_file(input, final_)) {
        discard();
        return Commit::same_as_input;
    }
    if (rename_into_place(temporary_.c_str(), final_.c_str(), was_free_) != 0) {
        error_ = errno;
        if (error_ == EEXIST && was_free_) return Commit::taken;
        discard();
        return Commit::rename_failed;
    }
    ExitCleanup::release(cleanup_slot_);
    cleanup_slot_ = -1;
    temporary_.clear();
    drop_in_use();
    return Commit::done;
}

// A file without a name that is to replace what stands under the output's
// name gets a hidden name beside it first, held as in use from before it
// has it; from then on it is a named temporary file.
bool OutputFile::name_unnamed()
{
    const std::string dir = directory_of(final_);
    errno = EEXIST;
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        const std::string name = temporary_name(dir, attempt);
        if (ExitCleanup::name(unnamed_fd_, name.c_str(), cleanup_slot_)) {
            temporary_ = name;
            unnamed_fd_ = -1;
            return true;
        }
        if (errno != EEXIST) break;
    }
    error_ = errno;
    return false;
}

void OutputFile::set_aside()
{
    if (unnamed_fd_ >= 0 && !name_unnamed()) return;
    drop_in_use();
    if (!file_.is_open()) return;
    written_fd_ = -1;
    file_.close();
}

// The descriptor that the temporary file is written through closes before
// the rename, so that a failure of the close leaves the old output; a copy
// of it keeps the file held as in use meanwhile (a later run must not take
// it for a leftover). Without a descriptor to spare, the file goes
// unheld for that moment.
void OutputFile::keep_in_use() { in_use_fd_ = ::fcntl(written_fd_, F_DUPFD_CLOEXEC, 0); }

void OutputFile::drop_in_use()
{
    if (in_use_fd_ >= 0) ::close(in_use_fd_);
    in_use_fd_ = -1;
}

// The temporary file's identity is the output's once it is in place. It is
// held for the cleanup before the link, so that no moment passes with the
// output in place and unheld.
OutputFile::Commit OutputFile::commit_new(const FileId& input)
{
    struct stat st {};
    if (::fstat(written_fd_, &st) != 0) {
        error_ = errno;
        discard();
        return Commit::rename_failed;
    }
    placed_ = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    if (!ExitCleanup::hold_placed(final_.c_str(), placed_.device, placed_.inode, placed_slot_))
        placed_slot_ = -1;
    const Commit result = commit(input);
    placed_known_ = result == Commit::done;
    if (!placed_known_) keep_placed();
    return result;
}

void OutputFile::keep_placed()
{
    ExitCleanup::release(placed_slot_);
    placed_slot_ = -1;
}

// Only the file this output put there goes: one that came under the name
// since then stays.
void OutputFile::withdraw()
{
    if (!placed_known_) return;
    placed_known_ = false;
    struct stat st {};
    if (::lstat(final_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)} == placed_)
        ::unlink(final_.c_str());
    keep_placed();
}

// The name was free, so the link replaces nothing, and a file that came
// there meanwhile makes it fail: the file stays as it is then (taken). It
// is closed only once it has its name (its descriptor names it); a close
// that fails then takes the name away again, and nothing that stood there
// before is lost.
OutputFile::Commit OutputFile::link_into_place()
{
    if (!file_.good()) {
        error_ = file_.error();
        discard();
        return Commit::write_failed;
    }
    if (link_held(unnamed_fd_, final_.c_str()) != 0) {
        error_ = errno;
        if (error_ == EEXIST) return Commit::taken;
        discard();
        return Commit::rename_failed;
    }
    unnamed_fd_ = -1;
    written_fd_ = -1;
    file_.close();
    if (!file_.good()) {
        error_ = file_.error();
        ::unlink(final_.c_str());
        return Commit::write_failed;
    }
    return Commit::done;
}

long OutputFile::read_back(uint64_t offset, char* into, size_t n)
{
    if (written_fd_ < 0) {
        error_ = EBADF;
        return -1;
    }
    ssize_t got = 0;
    do {
        got = ::pread(written_fd_, into, n, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) error_ = errno;
    return static_cast<long>(got);
}

void OutputFile::discard()
{
    written_fd_ = -1;
    if (unnamed_fd_ >= 0) {
        file_.close();
        unnamed_fd_ = -1;
    }
    if (temporary_.empty()) return;
    if (file_.is_open()) file_.close();
    ExitCleanup::remove(cleanup_slot_);
    cleanup_slot_ = -1;
    temporary_.clear();
    drop_in_use();
}
