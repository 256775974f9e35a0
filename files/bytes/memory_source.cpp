// MemorySource: the reads of a File, over a string.
#include "files/bytes/memory_source.h"

#include <utility>

#include "text/line_ends.h"

MemorySource::MemorySource(std::string bytes, uint16_t run_limit)
    : bytes_(std::move(bytes)), run_limit_(run_limit)
{
}

int MemorySource::read_byte()
{
    if (next_ >= fail_at_) state_ |= failed;
    if (state_ != 0) return -1;
    if (next_ == bytes_.size()) {
        state_ |= at_end;
        return -1;
    }
    return static_cast<unsigned char>(bytes_[next_++]);
}

// The byte handed back is the one read next, as in a stream buffer's put
// back area; with nothing read yet there is no room for it.
void MemorySource::put_back(char c)
{
    state_ &= ~at_end;
    if (state_ != 0) return;
    if (next_ == 0) {
        state_ |= failed;
        return;
    }
    bytes_[--next_] = c;
}

const char* MemorySource::peek_bytes(uint16_t& n)
{
    if (next_ >= fail_at_) state_ |= failed;
    if (state_ != 0 || next_ == bytes_.size()) {
        if (state_ == 0) state_ |= at_end;
        n = 0;
        return nullptr;
    }
    const size_t left = bytes_.size() - next_;
    if (n > run_limit_) n = run_limit_;
    if (n > left) n = static_cast<uint16_t>(left);
    if (n > fail_at_ - next_) n = static_cast<uint16_t>(fail_at_ - next_);
    return bytes_.data() + next_;
}

void MemorySource::skip_bytes(uint16_t k)
{
    next_ += k;
}

uint32_t MemorySource::line_ends_taken()
{
    bool after_cr = false;
    return count_line_ends(bytes_.data(), next_, after_cr);
}
