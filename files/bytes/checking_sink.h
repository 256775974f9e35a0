// A ByteSink that hands the output check every byte written through it to
// the sink it wraps, in blocks: the output side of a check made as the
// conversion runs (filter mode, --check).
#pragma once

#include <cstdint>
#include <vector>

#include "check/reading_check.h"
#include "files/bytes/byte_sink.h"

class CheckingSink final : public ByteSink {
public:
    CheckingSink(ByteSink& sink, ReadingCheck& check);

    void write_bytes(const char* from, uint16_t n) override;
    bool good() const override { return sink_.good(); }
    int error() const override { return sink_.error(); }
    // Hands the check what is still held, then finishes the sink.
    bool finish() override;

private:
    ByteSink& sink_;
    ReadingCheck& check_;
    std::vector<char> held_;
};
