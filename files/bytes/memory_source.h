// A ByteSource over bytes held in memory, for the tests and the fuzz target:
// it reads as a File opened for reading over the same bytes would.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/bytes/byte_source.h"

class MemorySource final : public ByteSource {
public:
    // run_limit bounds the runs that peek_bytes shows, as a stream buffer's
    // size bounds a File's.
    explicit MemorySource(std::string bytes, uint16_t run_limit = UINT16_MAX);

    int read_byte() override;
    void put_back(char c) override;
    const char* peek_bytes(uint16_t& n) override;
    void skip_bytes(uint16_t k) override;
    bool good() const override { return state_ == 0; }
    bool eof() const override { return (state_ & at_end) != 0; }
    // EIO once fail() was called.
    int error() const override { return (state_ & failed) != 0 ? EIO : 0; }
    uint32_t line_ends_taken() override;

    // From now on nothing can be read, as from a device that failed.
    void fail() { state_ |= failed; }
    // Fails as fail() does once the first k bytes have been taken.
    void fail_after(size_t k) { fail_at_ = k; }
    // The bytes not taken yet.
    std::string rest() const { return bytes_.substr(next_); }

private:
    static constexpr unsigned at_end = 1;
    static constexpr unsigned failed = 2;

    std::string bytes_;
    size_t next_ = 0;
    uint16_t run_limit_;
    unsigned state_ = 0;
    size_t fail_at_ = SIZE_MAX;
};
