// A ByteSink that counts what is written to it and keeps nothing: where a
// conversion is only tried (a check of a file, the search for the line
// length that would break a line).
#pragma once

#include <cstdint>

#include "files/bytes/byte_sink.h"

class DiscardSink final : public ByteSink {
public:
    void write_bytes(const char*, uint16_t n) override { count_ += n; }
    bool good() const override { return true; }
    int error() const override { return 0; }
    bool finish() override { return true; }

    // How many bytes were written.
    uint64_t count() const { return count_; }

private:
    uint64_t count_ = 0;
};
