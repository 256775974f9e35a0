// A ByteSink that writes a filter's output in place into the regular file
// that its descriptor leads to (norvo - - > out.ps), and can take all of it
// back: cut back, the file ends where it ended before, as if nothing had
// been written. Until it is kept or cut back, a signal or exit() cuts it
// back too (see ExitCleanup::hold_written).
#pragma once

#include <cstdint>

#include "files/bytes/byte_sink.h"
#include "files/bytes/descriptor_sink.h"

class InPlaceSink final : public ByteSink {
public:
    // Whether fd is a regular file open for writing whose writes begin at
    // its end (its position stands there, or it appends), so that cutting
    // it back takes away nothing that stood there before; and not the file
    // of standard error, whose messages would be cut back with it.
    static bool fits(int fd);

    // fd must fit.
    explicit InPlaceSink(int fd);
    // Cuts back what was neither kept nor cut back.
    ~InPlaceSink() override;
    InPlaceSink(const InPlaceSink&) = delete;
    InPlaceSink& operator=(const InPlaceSink&) = delete;

    void write_bytes(const char* from, uint16_t n) override { out_.write_bytes(from, n); }
    void write_block(const char* from, size_t n) override { out_.write_block(from, n); }
    bool good() const override { return out_.good() && error_ == 0; }
    int error() const override { return error_ != 0 ? error_ : out_.error(); }
    bool finish() override { return out_.finish(); }

    // What was written stays.
    void keep();
    // Takes back everything written (what is still held is dropped): false,
    // with error(), when the file could not be cut back.
    bool cut_back();

private:
    int fd_;
    int64_t start_;
    bool appends_;
    bool decided_ = false;
    DescriptorSink out_;
    int error_ = 0;
};
