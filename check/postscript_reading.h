// What a PostScript interpreter reads from one file, byte by byte: turns the
// bytes into ReadUnits (tokens by what they stand for, comments and white
// space left out, in-file data by its decoded bytes) for the output check.
// Shares nothing with the conversion's own scanner.
#pragma once

#include <cstdint>
#include <vector>

#include "check/read_unit.h"

class PostScriptReading {
public:
    // What one step did with its byte.
    enum class Step : uint8_t {
        taken,      // the byte was read
        again,      // the state changed; the same byte must be read again
    };

    // Reads one byte; the units it makes are appended to units.
    Step step(uint8_t byte, std::vector<ReadUnit>& units);
    // The file has ended: closes what is open and appends end_of_file.
    void finish(std::vector<ReadUnit>& units);

    // True where a stretch of in-file data may begin (between tokens) or a
    // stretch of lines may end (at the start of a line): the place where
    // the caller says which.
    bool at_turn() const;
    // Inside a name or number or a comment: a data mark there ends it.
    bool in_open_token() const;
    void end_open_token();
    bool in_lines() const;
    bool in_self_ending_data() const;
    // At a turn: a stretch of data begins / the stretch of lines ends.
    void begin_data(DataKind kind, std::vector<ReadUnit>& units);
    void end_lines(std::vector<ReadUnit>& units);

    uint32_t line() const { return line_; }

private:
    enum class State : uint8_t {
        idle, regular, comment, header_test, header, slash,
        string, string_escape, string_octal, string_after_cr, string_escape_cr,
        less, greater, hex_string, ascii85_string, ascii85_string_tilde,
        hex_data, ascii85_data, ascii85_data_tilde, lines, lines_after_cr, raw,
    };

    Step read_idle(uint8_t byte, std::vector<ReadUnit>& units);
    Step read_regular(uint8_t byte, std::vector<ReadUnit>& units);
    Step read_comment(uint8_t byte);
    Step read_header_test(uint8_t byte, std::vector<ReadUnit>& units);
    Step read_header(uint8_t byte, std::vector<ReadUnit>& units);
    Step read_slash(uint8_t byte, std::vector<ReadUnit>& units);
    Step read_string(uint8_t byte, std::vector<ReadUnit>& units);
    Step read_escape(uint8_t byte, std::vector<ReadUnit>& units);
    Step read_octal(uint8_t byte, std::vector<ReadUnit>& units);
    Step read_less(uint8_t byte, std::vector<ReadUnit>& units);
    Step read_hex_string(uint8_t byte, std::vector<ReadUnit>& units);
    Step read_ascii85(uint8_t byte, std::vector<ReadUnit>& units);
    Step read_ascii85_tilde(uint8_t byte, std::vector<ReadUnit>& units);
    Step read_hex_data(uint8_t byte, std::vector<ReadUnit>& units);
    Step read_lines(uint8_t byte, std::vector<ReadUnit>& units);
    Step take_lf_after_cr(uint8_t byte, State next);

    void put(uint16_t code, std::vector<ReadUnit>& units) const { units.push_back({code, line_}); }
    void fail(uint16_t reason, std::vector<ReadUnit>& units);
    void ascii85_group_done(std::vector<ReadUnit>& units);
    void count_line(uint8_t byte);

    State state_ = State::idle;
    uint32_t line_ = 1;
    bool after_cr_ = false;
    // Nothing but white space read yet: a comment here may be the header.
    bool at_start_ = true;
    // Strings: parentheses open; octal escape: value and digits so far.
    uint32_t depth_ = 0;
    uint32_t octal_ = 0;
    uint8_t octal_digits_ = 0;
    // Hex strings: a first digit waits for its second.
    int16_t high_nibble_ = -1;
    // "!PS" matched so far after the first '%'.
    uint8_t header_matched_ = 0;
    // ASCII85: the group so far.
    uint64_t group_ = 0;
    uint8_t group_count_ = 0;
    // Lines: at the start of a line (where the stretch may end).
    bool line_start_ = true;
};
