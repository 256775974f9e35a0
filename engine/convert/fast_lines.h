// The conversion's fast lines: whole input lines that fit the line length
// and hold nothing but code, strings and removed comments, or nothing but
// the ASCII85 data that the program reads from its own file, converted
// straight from the input block into an output block, a run of plain bytes
// at a time. Any other line is left to the passes of fill, scan, split and
// data finder, from the same state.
#pragma once

#include <cstddef>
#include <cstdint>
#include "engine/convert/block_source.h"
#include "engine/core/fast_path.h"
#include "engine/core/settings.h"
#include "files/bytes/byte_sink.h"
#include "text/reused_block.h"

// What a fast line may assume of the state it begins in, and must leave.
struct FastStart {
    int16_t paren_level = 0;
    // The file makes an ASCII85 filter on itself: a "~>" anywhere in code
    // and a comment holding one are the passes' to judge.
    bool reads_ascii85 = false;
};

class FastLines {
public:
    explicit FastLines(const Settings& settings);

    // What a run converted: its lines and the bytes it wrote of them.
    struct Ran {
        uint32_t lines = 0;
        size_t bytes = 0;
    };
    // Converts lines from the input's reading place into out, up to
    // max_lines of them, and stops before the first that is not a fast
    // line, or that watch, when given, does not pass. level becomes the
    // paren_level behind them. out is written once at the end of the run.
    Ran run(BlockSource& in, ByteSink& out, int16_t& level, bool reads_ascii85,
            uint32_t max_lines, FastLineWatch* watch = nullptr);
    // The same for lines of ASCII85 data that the program reads from its
    // own file, from a reading place inside that data: lines of its
    // characters and blanks alone, up to the one that ends it.
    Ran run_ascii85(BlockSource& in, ByteSink& out, uint32_t max_lines);
    // The same for lines of hexadecimal data that the program reads from
    // its own file: lines of its digits and blanks alone. digits becomes
    // how many digits they held.
    Ran run_hex(BlockSource& in, ByteSink& out, uint32_t max_lines, uint32_t& digits);
    // Whether a plain run stops at byte c, for its switch of rules: in the
    // byte-wise look and in the look at sixteen bytes alike (that one stops
    // at an 'f' only behind a 't', as in currentfile). Every byte of the
    // passes' list (engine/core/fast_path.h) must stop one.
    static bool stops_at(unsigned char c);

private:
    template <typename Line>
    Ran convert_lines(BlockSource& in, ByteSink& out, uint32_t max_lines, const Line& line);
    // Inline in the loop of lines: its places are registers there.
    [[gnu::always_inline]] bool line(const char*& ip, const char* end, char*& op, int& level,
                                     bool reads_ascii85) const;
    [[gnu::always_inline]] bool watched_line(const char*& ip, const char* end, char*& op,
                                             int& level, bool reads_ascii85,
                                             FastLineWatch& watch) const;
    bool ascii85_line(const char*& ip, const char* end, char*& op) const;
    bool hex_line(const char*& ip, const char* end, char*& op, uint32_t& digits) const;
    bool end_line(const char*& p, const char* start, const char* end, char*& o,
                  const char* op) const;

    uint16_t line_length;
    // --keep-dsc: a line that begins with "%%" is the passes' to keep.
    bool keep_dsc;
    // Left unset when made: a file of a few bytes touches only those.
    ReusedBlock block;
};
