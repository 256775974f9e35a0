// BlockSource: the block, its top-up from the source behind it, and the
// reads of a ByteSource over it.
#include "engine/block_source.h"

#include <cstring>

#include "text/line_ends.h"

namespace {

// A block holds at least this much; the bytes before the reading place
// that are kept when it moves on are at most a line's.
constexpr size_t block_room = 128 * 1024;
constexpr size_t kept_behind = 32 * 1024;
constexpr size_t block_size = block_room + kept_behind;

}  // namespace

BlockSource::BlockSource(ByteSource& from) : from_(from), block_(std::make_unique_for_overwrite<char[]>(block_size)) {}

// Moves the bytes not taken, and some before them, to the front, then
// reads runs from the source until the block is full or the source has no
// more for now.
void BlockSource::read_more()
{
    const size_t keep = pos_ < kept_behind ? pos_ : kept_behind;
    const size_t from = pos_ - keep;
    if (from > 0) {
        before_cr_ = block_[from - 1] == '\r';
        std::memmove(block_.get(), block_.get() + from, end_ - from);
        pos_ -= from;
        end_ -= from;
        if (nul_at_ != no_nul) nul_at_ -= from;
    }
    const size_t old_end = end_;
    while (end_ < block_size) {
        const size_t room = block_size - end_;
        uint16_t n = static_cast<uint16_t>(room < 0xFFFF ? room : 0xFFFF);
        const char* run = from_.peek_bytes(n);
        if (n == 0) break;
        std::memcpy(block_.get() + end_, run, n);
        from_.skip_bytes(n);
        end_ += n;
    }
    if (nul_at_ == no_nul) {
        const void* nul = std::memchr(block_.get() + old_end, '\0', end_ - old_end);
        if (nul != nullptr) nul_at_ = static_cast<size_t>(static_cast<const char*>(nul) - block_.get());
    }
}

// Near a NUL byte or the end of what the source gave: the fill takes every
// byte, so the bytes held before either are what it would get.
bool BlockSource::fills_cleanly_near_end(uint16_t line_length)
{
    if (nul_at_ != no_nul && nul_at_ < pos_) {
        const void* nul = std::memchr(block_.get() + pos_, '\0', end_ - pos_);
        nul_at_ = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - block_.get())
                                 : no_nul;
    }
    const size_t stop = nul_at_ != no_nul ? nul_at_ : end_;
    if (stop - pos_ >= line_length) return true;
    return nul_at_ == no_nul && from_.eof();
}

void BlockSource::top_up(size_t want)
{
    if (end_ - pos_ < want && from_.good()) read_more();
}

bool BlockSource::refill()
{
    if (state_ != 0) return false;
    if (pos_ == end_ && from_.good()) read_more();
    if (pos_ < end_) return true;
    state_ |= from_.eof() || from_.good() ? at_end : failed;
    return false;
}

int BlockSource::read_byte()
{
    if (pos_ == end_ && !refill()) return -1;
    if (state_ != 0) return -1;
    return static_cast<unsigned char>(block_[pos_++]);
}

void BlockSource::put_back(char c)
{
    state_ &= static_cast<uint8_t>(~at_end);
    if (state_ != 0) return;
    if (pos_ == 0) {
        state_ |= failed;
        return;
    }
    block_[--pos_] = c;
}

const char* BlockSource::peek_bytes(uint16_t& n)
{
    if (state_ != 0 || (pos_ == end_ && !refill())) {
        n = 0;
        return nullptr;
    }
    const size_t held = end_ - pos_;
    if (n > held) n = static_cast<uint16_t>(held);
    return block_.get() + pos_;
}

uint32_t BlockSource::line_ends_taken()
{
    bool after_cr = pos_ > 0 ? block_[pos_ - 1] == '\r' : before_cr_;
    const uint32_t held = count_line_ends(block_.get() + pos_, end_ - pos_, after_cr);
    const uint32_t all = from_.line_ends_taken();
    return all > held ? all - held : 0;
}

bool BlockSource::give_back(const char* bytes, uint16_t n)
{
    if (state_ != 0 || n > pos_ || std::memcmp(block_.get() + pos_ - n, bytes, n) != 0)
        return false;
    pos_ -= n;
    return true;
}
