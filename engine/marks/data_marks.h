// Where in-file data stands in a conversion's output, as the passes write
// it: told to a reader that compares the output with its input (--verify).
// The passes pay nothing for it when no one listens.
#pragma once

#include <cstdint>

// The kinds of data stretch the data finder tells apart. A counted stream
// (<</Length N>>stream ... endstream) has two marks: stream_count where its
// count stands, and one of its body's kind where the body begins.
// hex_filter is hex data read through /ASCIIHexDecode, whose '>' is its end.
enum class DataMarkKind : uint8_t {
    hex, ascii85, lines, stream_count, stream_content, stream_ascii85, stream_hex, hex_filter
};

class DataMarks {
public:
    virtual ~DataMarks() = default;
    // A stretch of data of this kind begins at this byte offset of the
    // output; told before the bytes there are written.
    virtual void begins(uint64_t output_offset, DataMarkKind kind) = 0;
    // A stretch ends at this offset: lines read back (at the start of the
    // first line that begins with code), or hex data (behind its last
    // digit, where the data finder ended it).
    virtual void ends(uint64_t output_offset, DataMarkKind kind) = 0;
};
