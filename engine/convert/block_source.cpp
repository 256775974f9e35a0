// BlockSource: the block, its top-up from the source behind it, and the
// reads of a ByteSource over it.
#include "engine/convert/block_source.h"

#include <cstring>

#include "text/line_ends.h"

namespace {

// A block holds at least this much; the bytes before the reading place
// that are kept when it moves on are at most a line's.
constexpr size_t block_room = 128 * 1024;
constexpr size_t kept_behind = 32 * 1024;
constexpr size_t block_size = block_room + kept_behind;

}  // namespace

BlockSource::BlockSource(ByteSource& from)
    : from_(from), block_(block_size), lines_counted_(from.line_ends_taken())
{
}

// Kept out of the fast lines' loop (as take_line_after_pass), which runs
// on without them.
[[gnu::noinline]] void BlockSource::count_up_to(size_t to)
{
    if (to <= counted_to_) return;
    lines_counted_ += count_line_ends(block_.get() + counted_to_, to - counted_to_, counted_after_cr_);
    counted_to_ = to;
}

// Moves the bytes not taken, and some before them, to the front, then
// reads runs from the source until the block is full or the source has no
// more for now.
void BlockSource::read_more()
{
    const size_t keep = pos_ < kept_behind ? pos_ : kept_behind;
    const size_t from = pos_ - keep;
    if (from > 0) {
        count_up_to(from);
        std::memmove(block_.get(), block_.get() + from, end_ - from);
        pos_ -= from;
        end_ -= from;
        counted_to_ -= from;
        if (nul_at_ != no_nul) nul_at_ -= from;
    }
    const size_t old_end = end_;
    while (end_ < block_size) {
        const size_t n = from_.read_block(block_.get() + end_, block_size - end_);
        if (n == 0) break;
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

// The bytes that a pass took before the line are counted first. A line
// that is only the LF behind a CR the count has taken (the pass ended its
// line at the CR, the last byte it had) ends no line of its own.
[[gnu::noinline]] void BlockSource::take_line_after_pass(const char* p)
{
    count_up_to(pos_);
    const auto to = static_cast<size_t>(p - block_.get());
    const bool lf_of_pair = counted_after_cr_ && to == pos_ + 1 && p[-1] == '\n';
    pos_ = counted_to_ = to;
    if (!lf_of_pair) ++lines_counted_;
    counted_after_cr_ = p[-1] == '\r';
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
    return static_cast<unsigned char>(block_.get()[pos_++]);
}

void BlockSource::put_back(char c)
{
    state_ &= static_cast<uint8_t>(~at_end);
    if (state_ != 0) return;
    if (pos_ == 0) {
        state_ |= failed;
        return;
    }
    block_.get()[--pos_] = c;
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
    if (pos_ <= counted_to_) return lines_counted_;
    bool after_cr = counted_after_cr_;
    return lines_counted_ + count_line_ends(block_.get() + counted_to_, pos_ - counted_to_, after_cr);
}

bool BlockSource::give_back(const char* bytes, uint16_t n)
{
    if (state_ != 0 || n > pos_ || std::memcmp(block_.get() + pos_ - n, bytes, n) != 0)
        return false;
    pos_ -= n;
    return true;
}
