// A ByteSink that hands the output check every byte written through it to
// the sink it wraps, in blocks: the output side of a check made as the
// conversion runs.
#pragma once

#include <cstdint>
#include <vector>

#include "check/check_feed.h"
#include "files/bytes/byte_sink.h"

class CheckingSink final : public ByteSink {
public:
    CheckingSink(ByteSink& sink, CheckFeed& check);

    void write_bytes(const char* from, uint16_t n) override;
    // Written straight from the caller's block, as the sink writes it.
    void write_block(const char* from, size_t n) override;
    bool good() const override { return sink_.good(); }
    int error() const override { return sink_.error(); }
    // Hands the check what is still held, then finishes the sink.
    bool finish() override;

private:
    void hold(const char* from, size_t n);

    ByteSink& sink_;
    CheckFeed& check_;
    std::vector<char> held_;
};
