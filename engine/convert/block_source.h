// BlockSource: a ByteSource over a block of its own, read from another
// source a large run at a time straight into the block, so that the
// conversion's fast lines can work on the bytes in place and hand bytes
// back that a pass buffered but did not use. It counts the line ends of
// what it takes itself: those of the fast lines as they are taken, the
// others when they leave the block or are asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include "files/bytes/byte_source.h"
#include "text/reused_block.h"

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
    // The line ends of the bytes taken from this block, and of those its
    // source had handed out before it.
    uint32_t line_ends_taken() override;

    // The bytes held and not taken: from here() up to limit().
    const char* here() const { return block_.get() + pos_; }
    const char* limit() const { return block_.get() + end_; }
    // Takes the bytes up to p, one line whose line end is the last of them.
    void take_line(const char* p)
    {
        if (counted_to_ != pos_) {
            take_line_after_pass(p);
            return;
        }
        pos_ = counted_to_ = static_cast<size_t>(p - block_.get());
        ++lines_counted_;
        counted_after_cr_ = p[-1] == '\r';
    }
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
    // Below which reading place fills_cleanly(line_length) holds without a
    // look, as long as the block is not read into again: the place itself
    // where a NUL is held (each place is then asked).
    const char* fills_cleanly_below(uint16_t line_length) const
    {
        if (nul_at_ != no_nul || end_ - pos_ < line_length + 2u) return here();
        return block_.get() + end_ - (line_length + 2u) + 1;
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
    void count_up_to(size_t to);
    void take_line_after_pass(const char* p);
    bool fills_cleanly_near_end(uint16_t line_length);
    static constexpr size_t no_nul = static_cast<size_t>(-1);

    ByteSource& from_;
    ReusedBlock block_;
    size_t pos_ = 0;
    size_t end_ = 0;
    uint8_t state_ = 0;
    // The line ends of the bytes before index counted_to_ (and of those
    // that have left the block), and whether the last of those bytes is a
    // CR. No byte before counted_to_ is put or given back: those before
    // the reading place that the block keeps are more than a line.
    uint32_t lines_counted_ = 0;
    size_t counted_to_ = 0;
    bool counted_after_cr_ = false;
    // The first NUL byte held at or after pos_, or no_nul.
    size_t nul_at_ = no_nul;
};
