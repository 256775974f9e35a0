// The canonical bytes of one reading and the places its lines end.
#include "check/read_stream.h"

#include <algorithm>
#include <cstring>

// Unmatched bytes sit in one growing buffer whose first byte has position base_, beside ascending
// lists of line ends and turns. Writers reserve, fill and commit; release then advances past
// matched entries and now and then compacts the storage. Line numbers come from binary search plus
// the count already released.
uint8_t* ReadStream::reserve(size_t room)
{
    if (size_ + room > capacity_) {
        const size_t capacity = std::max(capacity_ * 2, size_ + room);
        std::unique_ptr<uint8_t[]> data(new uint8_t[capacity]);
        if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
        data_ = std::move(data);
        capacity_ = capacity;
    }
    return data_.get() + size_;
}

uint32_t ReadStream::line_at(uint64_t position) const
{
    // A line end recorded at p belongs to a byte before the unit at p.
    const auto first = line_ends_.begin() + static_cast<std::ptrdiff_t>(first_line_end_);
    const auto after = std::upper_bound(first, line_ends_.end(), position);
    return 1 + lines_released_ + static_cast<uint32_t>(after - first);
}

uint32_t ReadStream::line_reaching(uint64_t position) const
{
    const auto first = line_ends_.begin() + static_cast<std::ptrdiff_t>(first_line_end_);
    const auto at = std::lower_bound(first, line_ends_.end(), position);
    return 1 + lines_released_ + static_cast<uint32_t>(at - first);
}

uint32_t ReadStream::line() const
{
    return 1 + lines_released_ + static_cast<uint32_t>(line_ends_.size() - first_line_end_);
}

// Turns before `from` are passed for good, so a later call with a smaller position cannot find
// them.
uint64_t ReadStream::next_turn(uint64_t from)
{
    while (first_turn_ < turns_.size() && turns_[first_turn_] < from) ++first_turn_;
    return first_turn_ < turns_.size() ? turns_[first_turn_] : UINT64_MAX;
}

void ReadStream::release(uint64_t position)
{
    // A line end exactly at `position` stays, so line_reaching can still leave it out.
    while (first_line_end_ < line_ends_.size() && line_ends_[first_line_end_] < position) {
        ++first_line_end_;
        ++lines_released_;
    }
    if (first_line_end_ > 1024 && first_line_end_ * 2 > line_ends_.size()) {
        line_ends_.erase(line_ends_.begin(), line_ends_.begin() + static_cast<std::ptrdiff_t>(first_line_end_));
        first_line_end_ = 0;
    }
    next_turn(position);
    if (first_turn_ > 64 && first_turn_ * 2 > turns_.size()) {
        turns_.erase(turns_.begin(), turns_.begin() + static_cast<std::ptrdiff_t>(first_turn_));
        first_turn_ = 0;
    }
    // Returning here also keeps the unsigned subtraction below from wrapping.
    if (position <= base_ + kept_behind) return;
    const size_t drop = static_cast<size_t>(position - kept_behind - base_);
    // Bytes move only when at least half go: position 5000 with base_ 0 drops 4936, enough if
    // size_ is at most 9872.
    if (drop < 4096 || drop * 2 < size_) return;
    std::memmove(data_.get(), data_.get() + drop, size_ - drop);
    size_ -= drop;
    base_ += drop;
}

size_t ReadStream::held(uint64_t from) const
{
    const uint64_t end = position();
    const size_t bytes = from < end ? static_cast<size_t>(end - from) : 0;
    return bytes + (line_ends_.size() - first_line_end_) * sizeof(uint64_t);
}
