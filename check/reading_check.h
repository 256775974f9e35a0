// The output check: reads an input and its conversion side by side, each by
// PostScriptReading into canonical bytes, and finds the first place where
// an interpreter would read them differently. Fed in blocks as they come,
// in either order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "check/line_length_watch.h"
#include "check/postscript_reading.h"
#include "check/read_stream.h"
#include "check/read_unit.h"

struct Verdict {
    bool same = true;
    // Where the first difference stands, when not the same: the line of
    // the input and the line of the output.
    uint32_t input_line = 0;
    uint32_t output_line = 0;
    // What differed there, in a few words, for developers.
    const char* what = "";
    // Whether the input could not be read on (a scan error) before that
    // place, so that the two were compared as bytes there: such a file is
    // broken, and given up on purpose.
    bool after_scan_error = false;
};

class ReadingCheck {
public:
    // No output line may be longer than line_length bytes, its line end
    // included (any_length: no limit, for pairs made elsewhere).
    static constexpr size_t any_length = LineLengthWatch::any_length;
    explicit ReadingCheck(size_t line_length = any_length);

    // The next bytes of the input (the original) and of the output (the
    // conversion). Each side's blocks come in order; the two sides may come
    // in any order. The input is read only as far as the output has been
    // read, so what the input is ahead of the output is held: feed the two
    // sides alternately, a block at a time.
    void input(const char* bytes, size_t count);
    void output(const char* bytes, size_t count);
    // A stretch of in-file data begins at this byte offset of the output /
    // a stretch of lines read back, or of hex data, ends there. Given in
    // order, before the output bytes at that offset. Hex and ASCII85 data
    // end by their own rules (a data_ends for them is taken as already
    // met); a mark that falls inside a token or inside data takes effect
    // where that ends. Counted streams each reading finds itself, count and
    // body; the conversion's stream_count mark (at the count) and body mark
    // (where the body begins) must stand where the output's reading finds
    // them, else the two differ.
    void data_begins(uint64_t output_offset, DataKind kind);
    void data_ends(uint64_t output_offset, DataKind kind = DataKind::lines);
    // Both sides are whole: the verdict. Nothing may be fed after it.
    Verdict finish();

    // True as soon as a difference is found: the rest need not be fed.
    bool differs() const { return !verdict_.same; }
    // Input bytes held, not yet read because the output is behind: a
    // reader of two files feeds the input while this is below a block and
    // the output otherwise.
    size_t input_waiting() const { return input_bytes_.size() - input_start_; }
    // Bytes held now and at most so far (canonical bytes not yet matched
    // with their line ends, input not yet read).
    size_t held() const;
    size_t held_peak() const { return held_peak_; }

private:
    struct Mark {
        uint64_t offset;
        bool begins;
        DataKind kind;
    };

    void add_mark(Mark mark);
    void read_output(const uint8_t* bytes, size_t count);
    void note_long_line();
    bool long_line_met(uint64_t up_to, bool differs_there);
    size_t read_input_from(const uint8_t* bytes, size_t count);
    void read_input();
    void drop_stretches_at_end();
    void apply_marks();
    bool turn_input();
    void after_output();
    void compare();
    void found(uint64_t position, const char* what);
    const char* what_differs(uint64_t position) const;
    void note_held();
    void settle_header();
    uint64_t input_limit() const;
    uint64_t output_position_of(uint64_t input_position) const { return input_position + skip_; }

    PostScriptReading input_reading_;
    PostScriptReading output_reading_;
    ReadStream input_stream_;
    ReadStream output_stream_;
    // Whether the input begins with a header line, from its first bytes.
    PostScriptReading::HeaderLook input_header_;
    // Known once both files are past the place of a header line; until
    // then the input is not read.
    bool header_settled_ = false;
    // The output's canonical bytes that the input has no counterpart for:
    // an output that begins with a "%!PS" comment while the input does not
    // begins with a comment like any other, so its header line is left out.
    // Input position p stands against output position p + skip_.
    uint64_t skip_ = 0;
    // Canonical bytes of the input before this position are alike with
    // those of the output before it + skip_.
    uint64_t matched_ = 0;
    // Input bytes not yet read, from input_start_ on.
    std::vector<uint8_t> input_bytes_;
    size_t input_start_ = 0;
    std::vector<Mark> marks_;
    size_t first_mark_ = 0;
    uint64_t output_offset_ = 0;
    // The output's line lengths, and the canonical place of the output's
    // reading at the first byte of a line over the limit.
    LineLengthWatch lines_;
    uint64_t long_line_at_ = UINT64_MAX;
    bool output_done_ = false;
    // Both sides are read to their ends.
    bool all_read_ = false;
    bool finished_ = false;
    Verdict verdict_;
    size_t held_peak_ = 0;
};
