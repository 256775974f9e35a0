// A ByteSource over a file descriptor that is already open, such as
// standard input in filter mode: read in runs through a buffer of its own.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/bytes/byte_source.h"

// It reads as a File opened for reading over the same bytes would; a
// failed read leaves it no longer good (and not at its end).
class DescriptorSource final : public ByteSource {
public:
    explicit DescriptorSource(int fd);

    int read_byte() override;
    void put_back(char c) override;
    const char* peek_bytes(uint16_t& n) override;
    void skip_bytes(uint16_t k) override;
    // The bytes held first; once none are, a read straight into to, whose
    // line ends are not counted (the reader counts them).
    size_t read_block(char* to, size_t n) override;
    bool good() const override { return state_ == 0; }
    bool eof() const override { return (state_ & at_end) != 0; }
    int error() const override { return error_; }
    uint32_t line_ends_taken() override;

private:
    static constexpr unsigned at_end = 1;
    static constexpr unsigned failed = 2;

    bool refill();
    // Sets the state a read that found no bytes leaves (got 0 or -1).
    void read_nothing(ssize_t got);

    int fd_;
    // Byte 0 keeps the last byte taken before a refill, so that it can be
    // handed back; the bytes read are next_ to end_.
    std::vector<char> buffer_;
    size_t next_ = 1;
    size_t end_ = 1;
    unsigned state_ = 0;
    int error_ = 0;
    // The line ends of the bytes taken before the buffer was last refilled.
    uint32_t lines_before_ = 0;
    bool after_cr_before_ = false;
};
