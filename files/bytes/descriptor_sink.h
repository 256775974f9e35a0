// A ByteSink over a file descriptor that is already open, such as standard
// output in filter mode: written in runs through a buffer of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/bytes/byte_sink.h"

class DescriptorSink final : public ByteSink {
public:
    explicit DescriptorSink(int fd);

    // Held until the buffer is full; a write that fails leaves the sink no
    // longer good.
    void write_bytes(const char* from, uint16_t n) override;
    // What the buffer holds, then the n bytes straight from where they are;
    // a block smaller than the buffer is held as write_bytes holds bytes
    // (a conversion hands over many small blocks, between the bytes of its
    // passes: a write call for each would cost more than the copy).
    void write_block(const char* from, size_t n) override;
    bool good() const override { return good_; }
    bool finish() override;
    // The system's error number of the write that failed; 0 while none did.
    int error() const override { return error_; }

private:
    void hold(const char* from, size_t n);
    bool write_out();
    bool write_straight(const char* from, size_t n);

    int fd_;
    std::vector<char> buffer_;
    size_t used_ = 0;
    bool good_ = true;
    int error_ = 0;
};
