// BlockSource: a ByteSource over a block of its own, read from another
// source a large run at a time, so that the conversion's fast lines can
// work on the bytes in place and hand bytes back that a pass buffered but
// did not use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "files/byte_source.h"

class BlockSource final : public ByteSource {
public:
    explicit BlockSource(ByteSource& from);

    int read_byte() override;
    void put_back(char c) override;
    const char* peek_bytes(uint16_t& n) override;
    void skip_bytes(uint16_t k) override { pos_ += k; }
    bool good() const override { return state_ == 0; }
    bool eof() const override { return (state_ & at_end) != 0; }
    int error() const override { return from_.error(); }
    // The line ends of the bytes taken from this block's reader, less those
    // of the bytes it holds that were not taken yet.
    uint32_t line_ends_taken() override;

    // The bytes held and not taken: from here() up to limit().
    const char* here() const { return block_.get() + pos_; }
    const char* limit() const { return block_.get() + end_; }
    void take_to(const char* p) { pos_ = static_cast<size_t>(p - block_.get()); }
    // Reads more when fewer than want bytes are held (as far as the source
    // has them; its end or failure shows only once the block is used up).
    void top_up(size_t want);
    // Whether a fill of line_length bytes from here would take them from
    // this block alone, meeting no NUL byte and no failed read: the passes
    // would buffer nothing else.
    bool fills_cleanly(uint16_t line_length)
    {
        if (nul_at_ == no_nul && end_ - pos_ >= line_length + 2u) return true;
        return fills_cleanly_near_end(line_length);
    }
    // Gives back the n bytes just taken when they are those of bytes (so
    // that reading them again gives what bytes held): true when it did.
    bool give_back(const char* bytes, uint16_t n);

private:
    static constexpr uint8_t at_end = 1;
    static constexpr uint8_t failed = 2;
    // What a reader of the block gets once the block is used up.
    bool refill();
    void read_more();
    bool fills_cleanly_near_end(uint16_t line_length);
    static constexpr size_t no_nul = static_cast<size_t>(-1);

    ByteSource& from_;
    // Left unset when made: a file of a few bytes touches only those.
    std::unique_ptr<char[]> block_;
    size_t pos_ = 0;
    size_t end_ = 0;
    uint8_t state_ = 0;
    // Whether the byte before the block (one no longer held) is a CR.
    bool before_cr_ = false;
    // The first NUL byte held at or after pos_, or no_nul.
    size_t nul_at_ = no_nul;
};
