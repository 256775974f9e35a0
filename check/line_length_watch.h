// The output check's own look at line lengths: finds the first output line
// longer than the line length, its line end counted, as the output's bytes
// pass. Knows nothing of the reading.
#pragma once

#include <cstddef>
#include <cstdint>

class LineLengthWatch {
public:
    // No line is too long.
    static constexpr size_t any_length = SIZE_MAX;

    // A line holds at most `limit` bytes, its line end included: CR LF and
    // LF CR are two bytes of one line end, a lone CR or LF one.
    explicit LineLengthWatch(size_t limit = any_length) : limit_(limit) {}

    // The next bytes of the output, in order.
    void take(const uint8_t* bytes, size_t count);

    // Whether a line longer than the limit has been seen; the offset of its
    // first byte over the limit, and its line (LF, CR and CR LF each end a
    // line, so LF CR ends two, as the check counts lines).
    bool found() const { return over_at_ != UINT64_MAX; }
    uint64_t over_at() const { return over_at_; }
    uint32_t line() const { return line_; }

private:
    // Each returns true where the line goes over the limit there.
    bool gap(const uint8_t* block, const uint8_t* from, const uint8_t* to);
    bool line_end_byte(const uint8_t* block, const uint8_t* at);
    // The line grows by n bytes from the block's byte at (the first byte
    // over the limit is noted).
    bool grow(const uint8_t* block, const uint8_t* at, size_t n);
    bool fits_whole(uint64_t cr, uint64_t lf);
    void end_line();

    size_t limit_;
    uint64_t offset_ = 0;        // output bytes taken before this block
    size_t length_ = 0;          // bytes of the line so far
    uint8_t waiting_ = 0;        // a line end's CR or LF whose pair may follow
    uint32_t line_ = 1;          // the line being measured
    uint64_t over_at_ = UINT64_MAX;
};
