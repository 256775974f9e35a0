// The line scanner, the first stage of a pass: the character rules for one
// buffered line (line ends to CR LF, comments out, tabs to blanks and
// Control-D out or, between two bytes of one token, a blank, both escaped
// inside strings, string
// parentheses counted, ASCII85 and hexadecimal data left as they are), and
// the marks of what it found there for the splitter and the data finder.
#pragma once

#include "engine/core/data_state.h"
#include "engine/core/scan_marks.h"
#include "engine/core/scan_state.h"
#include "engine/core/settings.h"
#include "files/bytes/byte_source.h"
#include "text/buffer.h"

// How the removal of a comment that ran on past the previous pass's data
// went on.
enum class CommentEnd {
    ended,     // the cursor stands behind its line end
    runs_on,   // the Buffer ran out first; it is empty
    // It holds "~>" in a file that reads ASCII85 data itself: it may be
    // that data, which the removal would cut short. Nothing was removed.
    holds_ascii85_end,
};

// One file's: owns the ScanState, which it alone writes, and the marks of
// the piece it scanned last. It reads the data finder's DataState.
class LineScanner {
public:
    // Marks in each piece which bytes of watch passed in its code. With
    // seven_bit (the Settings' --seven-bit, for the whole file) every byte
    // outside printable ASCII is looked at.
    explicit LineScanner(WatchSet watch = {}, bool seven_bit = false);
    // Begins in state, as after an earlier piece (for the tests).
    explicit LineScanner(const ScanState& state, WatchSet watch = {}, bool seven_bit = false);

    // Works from the cursor to the end of the first line (or of the
    // buffered data); may read one byte ahead from in. The cursor ends
    // behind the line end, or at the end of the data, but before an
    // escape, "<~" or "~>" that the data cuts short while more input
    // follows, so that no piece ends inside one. Takes data's word on
    // in-file data first, forgets the previous piece's marks, and stops
    // early where marks().foreign_ascii85_end or nesting_overflow says so.
    void scan_line(Buffer& buf, ByteSource& in, const DataState& data, const Settings& settings);
    // The same, keeping the marks of the scan so far: for a piece on which
    // the data ran out and that a fill has since topped up.
    void scan_on(Buffer& buf, ByteSource& in, const DataState& data, const Settings& settings);
    // Marks whether the piece is the last of the input: the scan took all
    // the buffered data and no byte of in follows.
    void mark_input_end(const Buffer& buf, ByteSource& in);
    // Goes on removing the comment that runs on (state().in_comment) from
    // the start of the Buffer up to its line end, which it writes as a scan
    // writes a comment's.
    CommentEnd continue_comment(Buffer& buf, ByteSource& in, const DataState& data,
                                const Settings& settings);
    // The splitter broke the piece: the next scan begins where its rest
    // does.
    void rest_begins(const RestStart& rest);
    // Whether a line from here is plain code for the fast lines: no comment
    // runs on, no data, no comments kept (nor an EPS file's header
    // comments), and data that the finder says begins none.
    bool at_plain_code(const DataState& data) const
    {
        return (state_.in_comment | state_.in_ascii85 | state_.in_hex | state_.keep_comments |
                state_.eps_header | state_.continues_dsc) == 0 &&
               !data.in_ascii85_data && !data.in_hex_data;
    }
    // Fast lines were converted beside the scan: the level behind them.
    // They end with their line ends.
    void lines_passed(int16_t paren_level)
    {
        state_.paren_level = paren_level;
        state_.line_start = 1;
    }
    // Whether a line from here may be a fast line of in-file ASCII85 data:
    // no comment runs on, nothing else is taken, and the finder says such
    // data goes on.
    bool in_ascii85_data(const DataState& data) const
    {
        return state_.in_comment == 0 && state_.in_hex == 0 && data.in_ascii85_data;
    }
    // The same for in-file hexadecimal data; no comments are kept behind
    // earlier data.
    bool in_hex_data(const DataState& data) const
    {
        return state_.in_comment == 0 && state_.in_ascii85 == 0 && state_.keep_comments == 0 &&
               data.in_hex_data;
    }
    // Fast lines of in-file data were converted beside the scan: the scan
    // stands inside that data, as the finder says.
    void data_lines_passed(const DataState& data)
    {
        take_data_state(data);
        state_.line_start = 1;
    }

    const ScanState& state() const { return state_; }
    const ScanMarks& marks() const { return marks_; }

private:
    void take_data_state(const DataState& data);

    ScanState state_;
    ScanMarks marks_;
    // What passing each byte does to the sums of a scan: the level's step
    // and the counts of the watched bytes (see line_scanner.cpp).
    int64_t steps_[256];
};
