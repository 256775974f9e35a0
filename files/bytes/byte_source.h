// Where a conversion reads its input: single bytes or runs read in place,
// one byte handed back, and the states good and at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// File is one; MemorySource stands in for it in the tests.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // One byte, 0 to 255; -1 when the source is no longer good or holds no
    // more bytes (which puts it at its end).
    virtual int read_byte() = 0;
    // Hands back the byte just read; an end met by that read no longer
    // holds.
    virtual void put_back(char c) = 0;
    // Up to n of the next bytes, to be read in place; n becomes how many
    // (at least 1 unless the source is no longer good or has no more, which
    // puts it at its end). Nothing is taken until skip_bytes.
    virtual const char* peek_bytes(uint16_t& n) = 0;
    // Takes k of the bytes that peek_bytes showed.
    virtual void skip_bytes(uint16_t k) = 0;
    // For a reader that keeps a block of its own (the conversion's
    // BlockSource) and counts its line ends itself: reads up to n bytes
    // into to and takes them, as peek_bytes and skip_bytes would; returns
    // how many, 0 when the source is no longer good or has no more (which
    // puts it at its end). A source may read them straight into to, and
    // then need not count them in line_ends_taken, nor put a byte back in
    // front of them.
    virtual size_t read_block(char* to, size_t n)
    {
        size_t got = 0;
        while (got < n) {
            const size_t left = n - got;
            uint16_t k = static_cast<uint16_t>(left < 0xFFFF ? left : 0xFFFF);
            const char* run = peek_bytes(k);
            if (k == 0) break;
            std::memcpy(to + got, run, k);
            skip_bytes(k);
            got += k;
        }
        return got;
    }

    // No state set: neither at the end nor failed.
    virtual bool good() const = 0;
    virtual bool eof() const = 0;
    // The system's error number of a failed read; 0 while none failed.
    virtual int error() const = 0;

    // How many line ends (CR LF, a lone CR, a lone LF) the bytes taken so
    // far hold, so that a message can name the line where the reading
    // stands.
    virtual uint32_t line_ends_taken() = 0;
};
