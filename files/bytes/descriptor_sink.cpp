// DescriptorSink: writes to a file descriptor, a buffer at a time.
#include "files/bytes/descriptor_sink.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const size_t run_size = 64 * 1024;

// Writes all n bytes; false on a failure. A descriptor left non-blocking is
// waited for instead of failing.
bool write_all(int fd, const char* from, size_t n)
{
    while (n > 0) {
        const ssize_t put = ::write(fd, from, n);
        if (put > 0) {
            from += put;
            n -= static_cast<size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
        }
        return false;
    }
    return true;
}

}  // namespace

DescriptorSink::DescriptorSink(int fd) : fd_(fd), buffer_(run_size) {}

bool DescriptorSink::write_out()
{
    const size_t n = used_;
    used_ = 0;
    return write_straight(buffer_.data(), n);
}

bool DescriptorSink::write_straight(const char* from, size_t n)
{
    if (n > 0 && good_ && !write_all(fd_, from, n)) {
        good_ = false;
        error_ = errno;
    }
    return good_;
}

void DescriptorSink::write_block(const char* from, size_t n)
{
    if (n < buffer_.size()) {
        hold(from, n);
        return;
    }
    if (write_out()) write_straight(from, n);
}

void DescriptorSink::write_bytes(const char* from, uint16_t n)
{
    hold(from, n);
}

// The buffer is filled to the last byte before it is written out: the
// writes then are all of one size, which the kernel takes faster than
// writes of a size that varies.
void DescriptorSink::hold(const char* from, size_t n)
{
    while (n > 0 && good_) {
        if (used_ == buffer_.size() && !write_out()) return;
        const size_t k = std::min(n, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, from, k);
        used_ += k;
        from += k;
        n -= k;
    }
}

bool DescriptorSink::finish()
{
    return write_out();
}
