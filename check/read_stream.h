// The canonical bytes one reading has made and not yet matched, with the
// places where its file's lines end, so that a line is known only when a
// difference asks for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class ReadStream {
public:
    // Positions count canonical bytes from the start of the file's reading.
    uint64_t position() const { return base_ + size_; }
    uint64_t position_of(const uint8_t* end) const { return base_ + static_cast<uint64_t>(end - data_.get()); }
    // Room for `room` more bytes: the pointer to write them at, then commit
    // with the pointer behind the last. Earlier pointers become invalid.
    uint8_t* reserve(size_t room);
    void commit(const uint8_t* end) { size_ = static_cast<size_t>(end - data_.get()); }
    // The byte at a position not yet released, and the first such
    // position: at least the last `kept_behind` bytes before the place
    // released stay.
    const uint8_t* at(uint64_t position) const { return data_.get() + (position - base_); }
    uint64_t first_held() const { return base_; }
    static constexpr size_t kept_behind = 64;

    // A line of the file ends behind the byte whose units end at `at`.
    void line_ends(uint64_t at) { line_ends_.push_back(at); }
    // The line of the unit at a position (counted from 1), and the line the
    // reading stands in now.
    uint32_t line_at(uint64_t position) const;
    uint32_t line() const;
    // The line in which the reading stood when it reached a position: the
    // line ends recorded there are not yet counted.
    uint32_t line_reaching(uint64_t position) const;

    // A data tag (a turn for the other reading) was written at `at`.
    void turn_at(uint64_t at) { turns_.push_back(at); }
    // The first turn at or after a position, or UINT64_MAX.
    uint64_t next_turn(uint64_t from);

    // Everything before `position` is matched: kept no longer (but the
    // kept_behind bytes before it: the byte just before tells whether
    // `position` is inside an escape, and a reading looks back at the name
    // it has just read).
    void release(uint64_t position);
    // Bytes held from a position on.
    size_t held(uint64_t from) const;

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
    uint64_t base_ = 0;  // position of data_[0]
    std::vector<uint64_t> line_ends_;
    size_t first_line_end_ = 0;
    uint32_t lines_released_ = 0;
    std::vector<uint64_t> turns_;
    size_t first_turn_ = 0;
};
