// The output check: two readings compared unit by unit as they come.
#include "check/reading_check.h"

namespace {

using namespace read_code;

// Output bytes read between two looks at the waiting input, so that the
// units queued stay few.
constexpr size_t output_slice = 4096;

bool is_header_byte(uint16_t code) { return code >= header_byte; }

const char* what_differs(uint16_t input, uint16_t output)
{
    if (input == end_of_file || output == end_of_file) return "one file ends before the other";
    if (input == error || output == error) return "one file cannot be read on from here";
    if (input >= data_hex && input <= line_end) return "in-file data";
    if (output >= data_hex && output <= line_end) return "in-file data";
    if (input == header || output == header || is_header_byte(input) || is_header_byte(output))
        return "the header line";
    if (input < tag && output < tag) return "a byte of a token";
    return "a token";
}

} // namespace

void ReadingCheck::input(const char* bytes, size_t count)
{
    if (differs() || finished_) return;
    if (input_start_ > 0 && input_start_ * 2 >= input_bytes_.size()) {
        input_bytes_.erase(input_bytes_.begin(), input_bytes_.begin() + static_cast<std::ptrdiff_t>(input_start_));
        input_start_ = 0;
    }
    input_bytes_.insert(input_bytes_.end(), bytes, bytes + count);
    note_held();
    read_input();
}

void ReadingCheck::output(const char* bytes, size_t count)
{
    if (differs() || finished_) return;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes);
    for (size_t done = 0; done < count && !differs(); done += output_slice) {
        const size_t slice = count - done < output_slice ? count - done : output_slice;
        read_output(data + done, slice);
        read_input();
    }
}

void ReadingCheck::data_begins(uint64_t output_offset, DataKind kind)
{
    add_mark({output_offset, true, kind});
}

void ReadingCheck::data_ends(uint64_t output_offset)
{
    add_mark({output_offset, false, DataKind::lines});
}

// A mark for a place already read comes too late: the data there has been
// read as code, so nothing can be said of it but that it differs.
void ReadingCheck::add_mark(Mark mark)
{
    if (differs() || finished_) return;
    const uint64_t last = marks_.empty() ? 0 : marks_.back().offset;
    if (mark.offset < output_offset_ || mark.offset < last) {
        found({0, input_reading_.line()}, {0, output_reading_.line()},
              "a data mark came after its place");
        return;
    }
    marks_.push_back(mark);
}

void ReadingCheck::read_output(const uint8_t* bytes, size_t count)
{
    size_t i = 0;
    while (i < count && !differs()) {
        apply_marks();
        if (output_reading_.step(bytes[i], fresh_) == PostScriptReading::Step::taken) {
            ++i;
            ++output_offset_;
        }
        deliver(Side::output);
    }
}

// The marks due at the output's place: a begin where the reading stands
// between tokens, an end of lines at a line's start.
void ReadingCheck::apply_marks()
{
    while (!marks_.empty() && marks_.front().offset <= output_offset_) {
        const Mark mark = marks_.front();
        if (output_reading_.in_open_token()) output_reading_.end_open_token();
        if (!output_reading_.at_turn()) return;
        marks_.pop_front();
        if (mark.begins) {
            if (output_reading_.in_lines()) output_reading_.end_lines(fresh_);
            output_reading_.begin_data(mark.kind, fresh_);
        } else if (output_reading_.in_lines()) {
            output_reading_.end_lines(fresh_);
        }
    }
}

bool ReadingCheck::input_may_read() const
{
    if (output_done_) return true;
    return ahead_side_ == Side::output && !ahead_.empty();
}

void ReadingCheck::read_input()
{
    while (input_start_ < input_bytes_.size() && !differs() && input_may_read()) {
        turn_input();
        if (input_reading_.step(input_bytes_[input_start_], fresh_) == PostScriptReading::Step::taken)
            ++input_start_;
        deliver(Side::input);
    }
    if (input_start_ == input_bytes_.size()) {
        input_bytes_.clear();
        input_start_ = 0;
    }
}

// At a turn the input reading does what the output did at the same place:
// the output's next unit says whether data begins or lines end here.
void ReadingCheck::turn_input()
{
    if (!input_reading_.at_turn() || ahead_side_ != Side::output || ahead_.empty()) return;
    const uint16_t next = ahead_.front().code;
    if (next == data_hex) input_reading_.begin_data(DataKind::hex, fresh_);
    else if (next == data_ascii85) input_reading_.begin_data(DataKind::ascii85, fresh_);
    else if (next == data_lines) input_reading_.begin_data(DataKind::lines, fresh_);
    else if (next == data_end && input_reading_.in_lines()) input_reading_.end_lines(fresh_);
    deliver(Side::input);
}

void ReadingCheck::deliver(Side side)
{
    for (const ReadUnit& unit : fresh_) {
        if (differs()) break;
        match(unit, side);
    }
    fresh_.clear();
    note_held();
}

void ReadingCheck::match(ReadUnit unit, Side side)
{
    if (ahead_.empty() || ahead_side_ == side) {
        ahead_.push_back(unit);
        ahead_side_ = side;
        return;
    }
    while (!ahead_.empty()) {
        const ReadUnit other = ahead_.front();
        const ReadUnit in = side == Side::input ? unit : other;
        const ReadUnit out = side == Side::input ? other : unit;
        if (in.code == out.code) {
            ahead_.pop_front();
            return;
        }
        // The output's header line may be shorter: the rest of the input's
        // is dropped.
        if (out.code == header_end && is_header_byte(in.code)) {
            if (side == Side::input) return;
            ahead_.pop_front();
            continue;
        }
        found(in, out, what_differs(in.code, out.code));
        return;
    }
    ahead_.push_back(unit);
    ahead_side_ = side;
}

void ReadingCheck::found(ReadUnit input, ReadUnit output, const char* what)
{
    verdict_.same = false;
    verdict_.input_line = input.line;
    verdict_.output_line = output.line;
    verdict_.what = what;
}

Verdict ReadingCheck::finish()
{
    if (finished_) return verdict_;
    finished_ = true;
    if (!differs()) {
        apply_marks();
        output_reading_.finish(fresh_);
        deliver(Side::output);
        output_done_ = true;
        read_input();
    }
    if (!differs()) {
        turn_input();
        input_reading_.finish(fresh_);
        deliver(Side::input);
    }
    if (!differs() && !ahead_.empty()) {
        const ReadUnit rest = ahead_.front();
        const ReadUnit end{end_of_file, ahead_side_ == Side::input ? output_reading_.line()
                                                                   : input_reading_.line()};
        if (ahead_side_ == Side::input) found(rest, end, "one file ends before the other");
        else found(end, rest, "one file ends before the other");
    }
    return verdict_;
}

size_t ReadingCheck::held() const
{
    return ahead_.size() * sizeof(ReadUnit) + (input_bytes_.size() - input_start_);
}

void ReadingCheck::note_held()
{
    const size_t now = held();
    if (now > held_peak_) held_peak_ = now;
}
