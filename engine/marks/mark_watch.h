// The marks of in-file data for a DataMarks, taken from the data finder's
// DataState and the scanner's kept comments as each piece is written.
#pragma once

#include <cstdint>

#include "engine/core/data_state.h"
#include "engine/marks/data_marks.h"

// What the stages say of in-file data when a piece has been made: the data
// finder's state, whether its hex data runs to a '>' (/ASCIIHexDecode), and
// how many lines the scanner keeps comments in.
struct PieceData {
    const DataState& data;
    bool hex_to_angle;
    int16_t keep_comments;
};

class MarkWatch {
public:
    explicit MarkWatch(DataMarks& marks) : marks_(marks) {}

    // The n bytes at piece are about to be written, after the stages of
    // the pass that made them: tells the marks that the pass changed.
    void written(const PieceData& state, const char* piece, uint16_t n);
    // n bytes of lines in plain code were written beside the passes: no
    // mark changes in them, and those behind them stand n bytes further on.
    void passed(uint64_t n) { offset_ += n; }
    // A counted stream is about to be written: the part before it (part
    // bytes, its count at count_at) and its body (body bytes, of this kind).
    void counted_stream(uint64_t part, uint64_t count_at, uint64_t body, DataMarkKind kind);

private:
    void lines_read_back(const DataState& now, int16_t keep, bool to_angle);

    DataMarks& marks_;
    uint64_t offset_ = 0;  // the output bytes written before this piece
    DataState last_;       // as it stood when this piece began
    bool last_angle_ = false;  // the hex data then goes to a '>' (/ASCIIHexDecode)
    int16_t last_keep_ = 0;
};
