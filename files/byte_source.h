// Where a conversion reads its input: single bytes or runs read in place,
// one byte handed back, and the states good and at the end.
#pragma once

#include <cstdint>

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
