// FileBuffer: reads and writes of a descriptor, a block at a time.
#include "files/file_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <new>

namespace {

// Bytes moved per read or write call.
const size_t block_size = 64 * 1024;

}  // namespace

FileBuffer::FileBuffer() = default;

FileBuffer::~FileBuffer()
{
    if (fd_ >= 0) ::close(fd_);
    if (own_block_) delete[] block_;
}

// Made at the first read into it or the first write: a File that is only
// read straight (as the conversion reads its input) never needs one.
void FileBuffer::make_block()
{
    if (block_ != nullptr) return;
    // The extra char is index 0, the room for a byte put back, so size_ counts data bytes alone:
    // 65536 here, 256 when spare_ serves.
    block_ = new (std::nothrow) char[1 + block_size];
    own_block_ = block_ != nullptr;
    if (own_block_) {
        size_ = block_size;
    } else {
        block_ = spare_;
        size_ = sizeof spare_ - 1;
    }
}

bool FileBuffer::attach(int fd, bool readable, bool writable)
{
    // A second attach() changes nothing, so the descriptor held and its unwritten bytes stay as
    // they are.
    if (fd_ >= 0) return false;
    fd_ = fd;
    readable_ = readable;
    writable_ = writable;
    writing_ = false;
    put_ = 1;
    forget_reading();
    error_ = 0;
    moved_ = false;
    return true;
}

FileBuffer::Fill FileBuffer::refill()
{
    if (fd_ < 0) return Fill::end;
    if (writing_) {
        if (!flush()) return Fill::failed;
        writing_ = false;
    }
    if (!readable_) return Fill::end;
    make_block();
    // Keeps the last taken byte at index 0 before the read overwrites the block. With "xy" read
    // and taken, next_ is 3, so 'y' moves from index 2 to 0 and low_ drops to 0; put_back() then
    // works even when this read finds the end. After forget_reading() next_ equals low_ and
    // nothing is kept.
    if (next_ > low_) {
        block_[0] = block_[next_ - 1];
        low_ = 0;
    }
    next_ = end_ = 1;
    moved_ = true;
    for (;;) {
        const ssize_t got = ::read(fd_, block_ + 1, size_);
        if (got > 0) {
            end_ = 1 + static_cast<size_t>(got);
            return Fill::bytes;
        }
        if (got == 0) return Fill::end;
        if (errno == EINTR) continue;
        error_ = errno;
        return Fill::failed;
    }
}

FileBuffer::Fill FileBuffer::read_straight(char* to, size_t n, size_t& got)
{
    got = 0;
    if (fd_ < 0) return Fill::end;
    if (writing_) {
        if (!flush()) return Fill::failed;
        writing_ = false;
    }
    if (!readable_) return Fill::end;
    // The offset moves past bytes the block never sees, so put_back() must fail until a later
    // refill and take.
    forget_reading();
    moved_ = true;
    for (;;) {
        const ssize_t k = ::read(fd_, to, n);
        if (k > 0) {
            got = static_cast<size_t>(k);
            return Fill::bytes;
        }
        if (k == 0) return Fill::end;
        if (errno == EINTR) continue;
        error_ = errno;
        return Fill::failed;
    }
}

uint16_t FileBuffer::take(char* to, uint16_t n)
{
    size_t m = n < held() ? n : held();
    if (m == 0) return 0;
    const char* from = block_ + next_;
    const void* nul = std::memchr(from, '\0', m);
    // The NUL counts as taken: with "ab\0cd" held and n 10, the NUL is at 2 and m becomes 3,
    // leaving "cd" for the next call.
    if (nul != nullptr) m = static_cast<size_t>(static_cast<const char*>(nul) - from) + 1;
    std::memcpy(to, from, m);
    next_ += m;
    return static_cast<uint16_t>(m);
}

bool FileBuffer::put_back(char c)
{
    if (writing_ || next_ == low_) return false;
    block_[--next_] = c;
    return true;
}

// Bytes read and not taken are read again after the write: the file's
// offset goes back to where reading stands.
bool FileBuffer::start_writing()
{
    if (fd_ < 0 || !writable_) {
        error_ = EBADF;
        return false;
    }
    // With 65536 bytes read and 10 taken, the offset goes back by 65526, so the write lands at
    // byte 10.
    if (held() > 0 && ::lseek(fd_, -static_cast<off_t>(held()), SEEK_CUR) < 0) {
        error_ = errno;
        return false;
    }
    forget_reading();
    make_block();
    writing_ = true;
    put_ = 1;
    moved_ = true;
    return true;
}

bool FileBuffer::put_slowly(char c)
{
    if (!writing_ && !start_writing()) return false;
    if (put_ == limit() && !flush()) return false;
    block_[put_++] = c;
    return true;
}

bool FileBuffer::write(const char* from, size_t n)
{
    if (!writing_ && !start_writing()) return false;
    while (n > 0) {
        if (put_ == limit() && !flush()) return false;
        // Fills the block to its brim before the flush at the top of the loop: with 100 places
        // left and 250 bytes to go, 100 are copied first.
        const size_t m = n < limit() - put_ ? n : limit() - put_;
        std::memcpy(block_ + put_, from, m);
        put_ += m;
        from += m;
        n -= m;
    }
    return true;
}

bool FileBuffer::write_straight(const char* from, size_t n)
{
    // Measured against block_size and not size_, so the 256-byte spare block also takes shorter
    // runs through write().
    if (n < block_size) return write(from, n);
    if (!writing_ && !start_writing()) return false;
    return flush() && write_all(from, n);
}

// A failed write drops what the block held: the file is in error from then
// on, and a later write starts with an empty block.
bool FileBuffer::flush()
{
    if (!writing_) return true;
    const size_t left = put_ - 1;
    put_ = 1;
    return write_all(block_ + 1, left);
}

bool FileBuffer::write_all(const char* from, size_t left)
{
    while (left > 0) {
        const ssize_t done = ::write(fd_, from, left);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            // A write that moves nothing sets no errno; taking it as EIO also ends the loop, which
            // would otherwise repeat with left unchanged.
            error_ = done < 0 ? errno : EIO;
            return false;
        }
        from += done;
        left -= static_cast<size_t>(done);
    }
    return true;
}

bool FileBuffer::seek(off_t pos)
{
    if (fd_ < 0) return false;
    // A failed flush does not stop the seek, but the result stays false so that the lost bytes are
    // reported.
    const bool written = flush();
    writing_ = false;
    forget_reading();
    moved_ = true;
    if (::lseek(fd_, pos, SEEK_SET) < 0) {
        error_ = errno;
        return false;
    }
    return written;
}

bool FileBuffer::close()
{
    if (fd_ < 0) return false;
    bool done = flush();
    // When the flush failed first, its error number is kept rather than that of the close.
    if (::close(fd_) != 0 && done) {
        error_ = errno;
        done = false;
    }
    fd_ = -1;
    writing_ = false;
    put_ = 1;
    forget_reading();
    return done;
}

off_t FileBuffer::reading_offset() const
{
    if (fd_ < 0 || !moved_) return 0;
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) return 0;
    // Bytes waiting to be written are not counted: while writing, held() is 0 and the result is
    // the descriptor's own offset.
    return at - static_cast<off_t>(held());
}
