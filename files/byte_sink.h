// Where a conversion writes its output: runs of bytes, the state good, and
// a last write of whatever is still held.
#pragma once

#include <cstdint>

// File is one; MemorySink stands in for it in the tests.
class ByteSink {
public:
    virtual ~ByteSink() = default;

    // n bytes out; a failure leaves the sink no longer good.
    virtual void write_bytes(const char* from, uint16_t n) = 0;
    virtual bool good() const = 0;
    // The system's error number of a failed write; 0 while none failed.
    virtual int error() const = 0;
    // Writes out what the sink still holds; false, and no longer good, when
    // that fails.
    virtual bool finish() = 0;
};
