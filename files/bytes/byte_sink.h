// Where a conversion writes its output: runs of bytes, the state good, and
// a last write of whatever is still held.
#pragma once

#include <cstddef>
#include <cstdint>

// File is one; MemorySink stands in for it in the tests.
class ByteSink {
public:
    virtual ~ByteSink() = default;

    // n bytes out; a failure leaves the sink no longer good.
    virtual void write_bytes(const char* from, uint16_t n) = 0;
    // n bytes out from a block of the caller's, which may be written out
    // straight from there instead of being copied first, behind what the
    // sink holds.
    virtual void write_block(const char* from, size_t n)
    {
        while (n > 0 && good()) {
            const auto k = static_cast<uint16_t>(n < 0xFFFF ? n : 0xFFFF);
            write_bytes(from, k);
            from += k;
            n -= k;
        }
    }
    virtual bool good() const = 0;
    // The system's error number of a failed write; 0 while none failed.
    virtual int error() const = 0;
    // Writes out what the sink still holds; false, and no longer good, when
    // that fails.
    virtual bool finish() = 0;
};
