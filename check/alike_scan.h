// Runs of bytes that two files hold alike from where both readings of the
// check stand plain (between tokens, nothing held or watched): read from
// there, the same bytes make the same canonical bytes on both sides and
// leave both readings plain again, so that both may pass them unread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "check/stream_watch.h"

// An alike run: its bytes in each file (a line end may be CR LF in one and
// LF in the other), and the line ends in it (one for each, as the readings
// count them); where the scan stopped in the first file.
struct AlikeRun {
    size_t mine = 0;
    size_t theirs = 0;
    uint32_t line_ends = 0;
    size_t stopped = 0;
};

class AlikeScan {
public:
    // Where both readings stand: between tokens in code, or inside hex or
    // ASCII85 data that the file reads itself (at the start of a group).
    enum class From : uint8_t { code, hex_data, ascii85_data };
    // How many bytes the scan looks at at once in code where no watch looks
    // at any name: 64 (with sixteen where a block of 64 stops), sixteen, or
    // one at a time. The same runs: the tests hold each width to the others.
    enum class Width : uint8_t { sixty_four, sixteen, one };

    // The watches of the two readings: a name or literal that either would
    // tell its watch ends the run before it.
    AlikeScan(const StreamWatch& one, const StreamWatch& other, From from = From::code,
              Width width = Width::sixty_four)
        : one_(one), other_(other), in_(from == From::code ? In::code : from == From::hex_data ? In::hex_data : In::ascii85_data),
          width_(width), strings_end_(!one.in_procedure() && !other.in_procedure())
    {
        ends_plain_ = from != From::code;
    }

    // The longest alike run at the start of mine and theirs that ends where
    // both readings stand plain behind a token that nothing behind the run
    // looks back at (not a literal name, not an empty string, inside a
    // procedure no string at all).
    AlikeRun run(const uint8_t* mine, size_t mine_count, const uint8_t* theirs, size_t theirs_count);

private:
    // Where in a token or between tokens the scan stands.
    enum class In : uint8_t { code, name, slash, string, escape, hex, comment, hex_data, ascii85_data };

    // Takes mine[i] (equal in both files up to stop): false where the run
    // cannot go on through it.
    bool take(const uint8_t* mine, size_t i, size_t stop);
    // The bytes from i to stop (equal in both files) sixteen at a time in
    // the commonest states, where neither watch looks at any name; i moves
    // behind what it took, and stands before a byte that take() is to read.
    void take_sixteens(const uint8_t* mine, size_t& i, size_t stop, size_t mine_count);
    size_t take_sixteen(const uint8_t* bytes, size_t i, size_t limit);
    struct Sixteen;
    // Blocks of 64 bytes from i on, while the scan stands in code, a name
    // or a string and both files hold 80 bytes more: where it stopped.
    size_t take_sixty_fours(const uint8_t* mine, size_t i, size_t mine_count, const uint8_t* theirs,
                            size_t theirs_count);
    // The 64 bytes at `bytes` (which stand at i in mine; theirs against
    // them) as far as both files hold them alike (a CR LF in mine against
    // an LF in theirs too): how many it took, as take() and the line ends
    // that differ would have taken them one by one; it stops before a byte
    // that take() is to read.
    size_t take_sixty_four(const uint8_t* bytes, size_t i, const uint8_t* theirs);
    struct SixtyFour;
    struct Walk;
    void walk_sixty_four(const SixtyFour& block, Walk& walk);
    bool ends_plain_before(const SixtyFour& block, const Walk& walk, size_t upto, size_t& token) const;
    size_t string_in_sixteen(const Sixteen& block, size_t at, size_t i);
    size_t code_in_sixteen(const Sixteen& block, size_t at, size_t i);
    bool take_code(const uint8_t* mine, size_t i, size_t stop);
    bool take_name(const uint8_t* mine, size_t i, size_t stop);
    bool take_string(uint8_t c, size_t i);
    bool take_hex(uint8_t c, size_t i);
    bool take_comment(const uint8_t* mine, size_t i, size_t stop);
    bool take_hex_data(const uint8_t* mine, size_t i, size_t stop);
    bool take_ascii85_data(const uint8_t* mine, size_t i, size_t stop);
    // Where the files differ: a line end that is CR LF in one and LF in the
    // other (anywhere but behind a '/'); how many bytes of mine it takes
    // (0: none).
    size_t line_end_differs(const uint8_t* mine, size_t mine_left, const uint8_t* theirs, size_t theirs_left);
    void count_line(uint8_t c)
    {
        if (c == '\r' || (c == '\n' && !after_cr_)) ++line_ends_;
        after_cr_ = c == '\r';
    }
    // The run may end behind mine[i - 1] if the reading stands plain there:
    // between tokens behind one that may end it, or in data between groups.
    void plain_behind(size_t i)
    {
        const bool between = in_ == In::code || in_ == In::hex_data || (in_ == In::ascii85_data && group_count_ == 0);
        if (between && ends_plain_) end_ = {i, static_cast<size_t>(static_cast<int64_t>(i) + shift_), line_ends_, 0};
    }

    const StreamWatch& one_;
    const StreamWatch& other_;
    AlikeRun end_;
    In in_;
    Width width_;
    // theirs[i + shift_] stands against mine[i] (their line ends may be
    // shorter or longer than mine).
    int64_t shift_ = 0;
    uint32_t line_ends_ = 0;
    bool after_cr_ = false;
    uint32_t depth_ = 0;        // parentheses open in a string
    bool empty_ = false;        // the string open has no byte yet
    bool continued_ = false;    // the string has a backslash and line end
    bool literal_ = false;      // the name being read is a literal
    bool ends_plain_ = false;   // the last token may end the run
    // A string may end the run: not inside a procedure, where a
    // /SubFileDecode behind it looks back at the string whatever it holds.
    bool strings_end_ = true;
    // ASCII85 data: the digits of the group so far and its value.
    uint8_t group_count_ = 0;
    uint64_t group_ = 0;
};
