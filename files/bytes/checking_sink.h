// A ByteSink that hands the output check every byte written through it to
// the sink it wraps, in blocks: the output side of a check made as the
// conversion runs.
#pragma once

#include <cstdint>
#include <vector>

#include "check/check_feed.h"
#include "files/bytes/byte_sink.h"
#include "files/bytes/checking_source.h"

class CheckingSink final : public ByteSink {
public:
    // With the source the conversion reads: what it holds of the input goes
    // to the check before each block of the output made from it, so that
    // the check compares the two as they come (and a short file's input
    // before its output).
    CheckingSink(ByteSink& sink, CheckFeed& check, CheckingSource* input = nullptr);

    void write_bytes(const char* from, uint16_t n) override;
    // Written straight from the caller's block, as the sink writes it.
    void write_block(const char* from, size_t n) override;
    bool good() const override { return sink_.good(); }
    int error() const override { return sink_.error(); }
    // Hands the check what is still held, then finishes the sink.
    bool finish() override;

private:
    void hold(const char* from, size_t n);
    void hand_on();

    ByteSink& sink_;
    CheckFeed& check_;
    CheckingSource* input_;
    std::vector<char> held_;
};
