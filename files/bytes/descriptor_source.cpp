// DescriptorSource: reads of a file descriptor, a buffer at a time.
#include "files/bytes/descriptor_source.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/line_ends.h"

namespace {

// Bytes are served from buffer_ between next_ and end_, and refill reads a new run once the two
// meet. A set state bit stops further reading; put_back clears the end but not a failure. A refill
// overwrites the run peek_bytes showed, so skip_bytes has to come before it.
const size_t run_size = 64 * 1024;

// What one read gives: at least one byte, 0 at the end, -1 on a failure.
// A descriptor left non-blocking is waited for instead of failing.
ssize_t read_some(int fd, char* to, size_t n)
{
    for (;;) {
        const ssize_t got = ::read(fd, to, n);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, -1) < 0 && errno != EINTR) return -1;
    }
}

}  // namespace

DescriptorSource::DescriptorSource(int fd) : fd_(fd), buffer_(run_size + 1) {}

bool DescriptorSource::refill()
{
    // Counted before the read below overwrites these bytes; the carried flag lets a CR LF split
    // between two runs count once.
    if (next_ > 1) lines_before_ += count_line_ends(buffer_.data() + 1, next_ - 1, after_cr_before_);
    if (next_ > 0) buffer_[0] = buffer_[next_ - 1];
    next_ = end_ = 1;
    const ssize_t got = read_some(fd_, buffer_.data() + 1, run_size);
    if (got > 0) {
        end_ = 1 + static_cast<size_t>(got);
        return true;
    }
    read_nothing(got);
    return false;
}

void DescriptorSource::read_nothing(ssize_t got)
{
    if (got < 0) error_ = errno;
    state_ |= got == 0 ? at_end : failed;
}

size_t DescriptorSource::read_block(char* to, size_t n)
{
    // A read of 0 bytes returns 0, which would pass for the end.
    if (state_ != 0 || n == 0) return 0;
    if (next_ < end_) {
        const size_t k = n < end_ - next_ ? n : end_ - next_;
        std::memcpy(to, buffer_.data() + next_, k);
        next_ += k;
        return k;
    }
    const ssize_t got = read_some(fd_, to, n);
    if (got > 0) return static_cast<size_t>(got);
    read_nothing(got);
    return 0;
}

int DescriptorSource::read_byte()
{
    if (state_ != 0) return -1;
    if (next_ == end_ && !refill()) return -1;
    // Without the cast a byte 0xFF could come out as -1, the sign for no byte.
    return static_cast<unsigned char>(buffer_[next_++]);
}

void DescriptorSource::put_back(char c)
{
    state_ &= ~at_end;
    if (state_ != 0) return;
    if (next_ == 0) {
        state_ |= failed;
        return;
    }
    buffer_[--next_] = c;
}

const char* DescriptorSource::peek_bytes(uint16_t& n)
{
    if (state_ != 0 || (next_ == end_ && !refill())) {
        n = 0;
        return nullptr;
    }
    // The cast loses nothing, as the value is below n; a full run of 65536 would not fit 16 bits.
    if (n > end_ - next_) n = static_cast<uint16_t>(end_ - next_);
    return buffer_.data() + next_;
}

void DescriptorSource::skip_bytes(uint16_t k)
{
    next_ += k;
}

uint32_t DescriptorSource::line_ends_taken()
{
    // A copy, so that asking twice gives the same count; only refill moves the carried flag on.
    bool after_cr = after_cr_before_;
    const size_t taken = next_ > 1 ? next_ - 1 : 0;
    return lines_before_ + count_line_ends(buffer_.data() + 1, taken, after_cr);
}
