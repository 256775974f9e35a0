// OutputFile: a hidden temporary name in the output's directory, made
// exclusively, and the rename that ends it.
#include "host/output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include "host/exit_cleanup.h"
#include "files/same_file.h"

namespace {

const int name_attempts = 100;

// A name nobody guesses ahead of time is not needed, O_EXCL refuses any
// that exists; names that differ from run to run and call to call only
// keep retries rare.
std::string temporary_name(const std::string& dir, int attempt)
{
    uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    x ^= reinterpret_cast<uintptr_t>(&attempt) << 16;
    x += static_cast<uint64_t>(attempt) * 0x9E3779B97F4A7C15u;
    // splitmix64's finish
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    x ^= x >> 31;
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = dir + ".norvo-";
    for (int i = 0; i < 10; ++i, x /= 36) name += digits[x % 36];
    return name;
}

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

// Links the file that fd holds in under name. The descriptor itself names
// it where the kernel lets this process do so (its own file, or the right
// to search any directory): no path through /proc is looked up then, which
// costs more than the rest of the link. Elsewhere /proc names it, and that
// is remembered, so that a refusal is met once a run (by any thread: files
// converted side by side link theirs in on their own threads).
int link_held(int fd, const char* name)
{
    static std::atomic<bool> by_descriptor{true};
    if (by_descriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0) return 0;
        if (errno != ENOENT && errno != EPERM && errno != EINVAL) return -1;
        by_descriptor.store(false, std::memory_order_relaxed);
    }
    const std::string held = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, held.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW);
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
    if (unnamed_fd_ >= 0) return link_into_place();
    written_fd_ = -1;
    file_.close();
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
        discard();
        return Commit::rename_failed;
    }
    ExitCleanup::release(cleanup_slot_);
    cleanup_slot_ = -1;
    temporary_.clear();
    return Commit::done;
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
// there meanwhile makes it fail. The file is closed only once it has its
// name (its descriptor names it); a close that fails then takes the name
// away again, and nothing that stood there before is lost.
OutputFile::Commit OutputFile::link_into_place()
{
    if (!file_.good()) {
        error_ = file_.error();
        discard();
        return Commit::write_failed;
    }
    if (link_held(unnamed_fd_, final_.c_str()) != 0) {
        error_ = errno;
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
    file_.close();
    ExitCleanup::remove(cleanup_slot_);
    cleanup_slot_ = -1;
    temporary_.clear();
}
