// A ByteSink that keeps what is written to it in memory, for the tests and
// the fuzz target; it can be made to fail as a full disk would.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/bytes/byte_sink.h"

class MemorySink final : public ByteSink {
public:
    // room: how many bytes it takes before a write fails.
    explicit MemorySink(size_t room = SIZE_MAX) : room_(room) {}

    // Keeps what fits in the room; a write that does not fit leaves the
    // sink no longer good.
    void write_bytes(const char* from, uint16_t n) override;
    bool good() const override { return good_; }
    // ENOSPC once a write did not fit or the last one failed.
    int error() const override { return good_ ? 0 : ENOSPC; }
    bool finish() override;

    // Makes finish fail, as the last write of a File's stream buffer can.
    void fail_at_finish() { fail_at_finish_ = true; }
    const std::string& bytes() const { return bytes_; }
    bool finished() const { return finished_; }

private:
    std::string bytes_;
    size_t room_;
    bool good_ = true;
    bool fail_at_finish_ = false;
    bool finished_ = false;
};
