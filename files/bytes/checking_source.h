// A ByteSource that hands the output check every byte the conversion takes
// from the source it reads, in blocks: the input side of a check made as
// the conversion runs.
#pragma once

#include <cstdint>
#include <vector>

#include "check/check_feed.h"
#include "files/bytes/byte_source.h"

class CheckingSource final : public ByteSource {
public:
    CheckingSource(ByteSource& source, CheckFeed& check);

    int read_byte() override;
    void put_back(char c) override;
    const char* peek_bytes(uint16_t& n) override
    {
        peeked_ = source_.peek_bytes(n);
        return peeked_;
    }
    void skip_bytes(uint16_t k) override;
    // Read as the source reads them (straight into to, where it can).
    size_t read_block(char* to, size_t n) override;
    bool good() const override { return source_.good(); }
    bool eof() const override { return source_.eof(); }
    int error() const override { return source_.error(); }
    uint32_t line_ends_taken() override { return source_.line_ends_taken(); }

    // Hands the check what is still held (the conversion has ended, or
    // output made from it follows).
    void finish();

private:
    void feed_full_block();

    ByteSource& source_;
    CheckFeed& check_;
    std::vector<char> held_;
    const char* peeked_ = nullptr;  // what skip_bytes takes from
};
