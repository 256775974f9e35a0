// The output check: two readings into canonical bytes, compared span by
// span as they come.
#include "check/reading_check.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

using namespace read_code;

// Output bytes read between two looks at the waiting input, so that the
// canonical bytes queued stay few.
constexpr size_t output_slice = 16 * 1024;

// The unit at a position of one side, as the words for a difference see it.
struct UnitKind {
    bool present = false;  // the side has a unit there
    bool is_tag = false;
    uint8_t code = 0;      // the tag, when it is one
    bool header_byte = false;
};

UnitKind unit_at(const ReadStream& stream, const PostScriptReading& reading, uint64_t position)
{
    UnitKind kind;
    if (position >= stream.position()) return kind;
    kind.present = true;
    const uint8_t byte = *stream.at(position);
    // Inside an escape the byte before is the escape: a byte of a token.
    const bool inside_escape = position > 0 && *stream.at(position - 1) == escape;
    kind.is_tag = !inside_escape && is_tag(byte);
    kind.code = byte;
    kind.header_byte = !kind.is_tag && reading.in_header(position);
    return kind;
}

bool is_data(const UnitKind& unit)
{
    return unit.is_tag && unit.code >= data_hex && unit.code <= line_end;
}

bool is_stream(const UnitKind& unit)
{
    return unit.is_tag && unit.code >= held_count && unit.code <= image_end;
}

// A reason of a scan error that a counted stream's count gives.
bool is_stream_error(const ReadStream& stream, uint64_t position)
{
    if (position + 1 >= stream.position()) return false;
    const uint8_t reason = *stream.at(position + 1);
    return reason == bad_count || reason == bad_stream_end || reason == end_in_body;
}

// A scan error of the given reason.
bool is_error_of(const ReadStream& stream, uint64_t position, uint8_t reason)
{
    return position + 1 < stream.position() && *stream.at(position + 1) == reason;
}

// The data kind of a turn's tag, for the input to do what the output did.
bool kind_of_turn(uint8_t tag_code, DataKind& kind)
{
    switch (tag_code) {
    case data_hex: kind = DataKind::hex; return true;
    case data_hex_filter: kind = DataKind::hex_filter; return true;
    case data_ascii85: kind = DataKind::ascii85; return true;
    case data_lines: kind = DataKind::lines; return true;
    default: return false;
    }
}

// The conversion's word that it wrote a counted stream here.
bool is_stream_mark(DataKind kind)
{
    return kind == DataKind::stream_count || kind == DataKind::stream_content ||
           kind == DataKind::stream_ascii85 || kind == DataKind::stream_hex;
}

bool is_header(const UnitKind& unit)
{
    return unit.header_byte || (unit.is_tag && unit.code == header);
}

} // namespace

void ReadingCheck::input(const char* bytes, size_t count)
{
    if (differs() || finished_) return;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes);
    input_header_.look(data, count);
    settle_header();
    size_t done = 0;
    // Read straight from the caller's block while nothing older waits.
    if (input_waiting() == 0) done = read_input_from(data, count);
    if (done < count && !differs()) {
        if (input_start_ > 0 && input_start_ * 2 >= input_bytes_.size()) {
            input_bytes_.erase(input_bytes_.begin(), input_bytes_.begin() + static_cast<std::ptrdiff_t>(input_start_));
            input_start_ = 0;
        }
        input_bytes_.insert(input_bytes_.end(), data + done, data + count);
    }
    note_held();
}

ReadingCheck::ReadingCheck(size_t line_length, AlikeRuns alike) : lines_(line_length), alike_(alike) {}

void ReadingCheck::output(const char* bytes, size_t count)
{
    if (differs() || finished_) return;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes);
    for (size_t done = 0; done < count && !differs(); done += output_slice) {
        const size_t slice = std::min(count - done, output_slice);
        if (!lines_.found()) lines_.take(data + done, slice);
        read_output(data + done, slice);
        after_output();
        read_input();
    }
}

void ReadingCheck::data_begins(uint64_t output_offset, DataKind kind)
{
    add_mark({output_offset, true, kind});
}

void ReadingCheck::data_ends(uint64_t output_offset, DataKind kind)
{
    add_mark({output_offset, false, kind});
}

// A mark for a place already read comes too late: the data there has been
// read as code, so nothing can be said of it but that it differs.
void ReadingCheck::add_mark(Mark mark)
{
    if (differs() || finished_) return;
    const uint64_t last = first_mark_ < marks_.size() ? marks_.back().offset : 0;
    if (mark.offset < output_offset_ || mark.offset < last) {
        verdict_ = {false, input_stream_.line(), output_stream_.line(), "a data mark came after its place"};
        return;
    }
    marks_.push_back(mark);
}

// Reads in runs up to the next mark (and to the first byte of a line too
// long, whose place in the reading is noted); at a mark that waits for the
// end of a string or of data, a step at a time as the mark asks.
void ReadingCheck::read_output(const uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (done < count && !differs()) {
        note_long_line();
        if (first_mark_ < marks_.size() && marks_[first_mark_].offset <= output_offset_) {
            apply_marks();
            if (first_mark_ < marks_.size() && marks_[first_mark_].offset <= output_offset_) {
                if (output_reading_.step(bytes[done], output_stream_) == PostScriptReading::Step::taken) {
                    ++done;
                    ++output_offset_;
                }
                continue;
            }
        }
        size_t run = count - done;
        if (first_mark_ < marks_.size())
            run = static_cast<size_t>(std::min<uint64_t>(run, marks_[first_mark_].offset - output_offset_));
        if (long_line_at_ == UINT64_MAX && lines_.found() && lines_.over_at() > output_offset_)
            run = static_cast<size_t>(std::min<uint64_t>(run, lines_.over_at() - output_offset_));
        size_t stopped = 0;
        const size_t alike = pass_alike(bytes + done, run, stopped);
        if (alike > 0) {
            done += alike;
            output_offset_ += alike;
            continue;
        }
        const size_t taken =
            output_reading_.read(bytes + done, output_piece(bytes + done, run, stopped), output_stream_);
        done += taken;
        output_offset_ += taken;
        // The input follows where it is behind and both may stand alike
        // now (a reading ahead may have run on inside a string).
        if (input_waiting() == 0 || !output_reading_.may_begin_alike() ||
            output_position_of(input_stream_.position()) > output_stream_.position())
            continue;
        after_output();
        read_input();
    }
    note_long_line();
}

// Where both readings stand alike and plain, every unit matched, the bytes
// that the waiting input and the output hold alike are passed by both.
size_t ReadingCheck::pass_alike(const uint8_t* bytes, size_t count, size_t& stopped)
{
    if (alike_ != AlikeRuns::passed || input_waiting() == 0 || !header_settled_ || differs()) return 0;
    if (input_stream_.position() != matched_ || output_stream_.position() != output_position_of(matched_)) return 0;
    AlikeScan::From from = AlikeScan::From::code;
    if (!output_reading_.alike_from(input_reading_, from)) return 0;
    const AlikeRun run = PostScriptReading::alike_run(bytes, count, input_bytes_.data() + input_start_,
                                                      input_waiting(), output_reading_, input_reading_, from);
    stopped = run.stopped;
    if (run.mine == 0) return 0;
    output_reading_.pass_alike(output_stream_, run.line_ends);
    input_reading_.pass_alike(input_stream_, run.line_ends);
    input_start_ += run.theirs;
    compare();
    return run.mine;
}

// How much of the output to read before the next look for an alike run:
// while input waits to be compared, to the blank or line end behind the
// byte where the last look stopped; else all.
size_t ReadingCheck::output_piece(const uint8_t* bytes, size_t count, size_t from) const
{
    if (alike_ != AlikeRuns::passed || input_waiting() == 0) return count;
    for (size_t i = from; i < count; ++i)
        if (bytes[i] == ' ' || bytes[i] == '\n') return i + 1;
    return count;
}

// Where the output's reading stands at the first byte of a line over the
// line length: the difference the input meets there, unless it meets one
// before.
void ReadingCheck::note_long_line()
{
    if (long_line_at_ == UINT64_MAX && lines_.found() && lines_.over_at() <= output_offset_)
        long_line_at_ = output_stream_.position();
}

// The marks due at the output's place: a begin where the reading stands
// between tokens, an end of lines at a line's start.
// A stretch that begins where the output ends holds nothing: the file ends
// right behind the code that would read the data (with no line end, its
// last token is not even ended, and the input's reading has no place to
// turn at).
void ReadingCheck::drop_stretches_at_end()
{
    while (marks_.size() > first_mark_ && marks_.back().begins && marks_.back().offset == output_offset_)
        marks_.pop_back();
}

void ReadingCheck::apply_marks()
{
    while (first_mark_ < marks_.size() && marks_[first_mark_].offset <= output_offset_) {
        const Mark mark = marks_[first_mark_];
        if (!mark.begins && (mark.kind == DataKind::hex || mark.kind == DataKind::hex_filter)) {
            // Hex data ends here, where the conversion ended it; where the
            // reading has ended it already by its own rule, it is met.
            ++first_mark_;
            if (output_reading_.in_hex_data()) output_reading_.end_hex_data(output_stream_);
            continue;
        }
        if (is_stream_mark(mark.kind)) {
            // Checked where it stands: the output's own reading must have
            // found the count or the body there, else the two differ there.
            ++first_mark_;
            const bool there = mark.kind == DataKind::stream_count ? output_reading_.stands_at_count()
                                                                   : output_reading_.stands_at_body(mark.kind);
            if (!there) output_reading_.wrong_mark(output_stream_);
            continue;
        }
        if (output_reading_.in_open_token()) output_reading_.end_open_token(output_stream_);
        if (!output_reading_.at_turn()) return;
        ++first_mark_;
        if (mark.begins) {
            if (output_reading_.in_lines()) output_reading_.end_lines(output_stream_);
            output_reading_.begin_data(mark.kind, output_stream_);
        } else if (output_reading_.in_lines()) {
            output_reading_.end_lines(output_stream_);
        }
    }
    if (first_mark_ == marks_.size()) {
        marks_.clear();
        first_mark_ = 0;
    }
}

// What the output read tells the input reading: where the output's header
// line ended (the input's may go on; the rest of it is left out).
void ReadingCheck::after_output()
{
    settle_header();
    if (output_reading_.header_end() != UINT64_MAX) input_reading_.drop_header_from(output_reading_.header_end());
    compare();
}

// A "%!PS" comment is the header line only where the input begins with
// one: then the output must begin with one too (a prefix of the input's).
// Where the input does not, a "%!PS" comment at the start of the output is
// an ordinary comment: its units are left out once its end is known.
void ReadingCheck::settle_header()
{
    using Found = PostScriptReading::HeaderLook::Found;
    if (header_settled_ || input_header_.found() == Found::unknown) return;
    if (input_header_.found() == Found::header) {
        header_settled_ = true;
        return;
    }
    if (!output_done_ && !output_reading_.header_decided()) return;
    if (output_reading_.has_header()) {
        if (output_reading_.header_end() == UINT64_MAX) return;
        skip_ = output_reading_.header_end() + 1;
    }
    header_settled_ = true;
}

// How far the input may be read: as far as the output's units are known.
uint64_t ReadingCheck::input_limit() const
{
    if (!header_settled_) return 0;
    return output_done_ ? UINT64_MAX : output_stream_.position() - skip_;
}

// Reads input bytes as far as the output allows: never past a place where
// the output's next unit is not yet known, and at a turn where the output
// has a data tag, doing what the output did.
size_t ReadingCheck::read_input_from(const uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (done < count && !differs()) {
        const uint64_t limit = input_limit();
        uint64_t stop = output_stream_.next_turn(output_position_of(input_stream_.position()));
        stop = stop == UINT64_MAX || stop - skip_ >= limit ? UINT64_MAX : stop - skip_;
        const size_t taken = input_reading_.read(bytes + done, count - done, input_stream_, stop, limit);
        done += taken;
        const uint64_t here = input_stream_.position();
        if (here >= stop && (input_reading_.at_turn() || input_reading_.in_hex_data())) {
            // At the turn, or past it inside a token (the next is looked up).
            if (here == stop) turn_input();
            compare();
            continue;
        }
        compare();
        if (taken == 0 || here >= limit) break;
    }
    return done;
}

void ReadingCheck::read_input()
{
    if (input_waiting() > 0) input_start_ += read_input_from(input_bytes_.data() + input_start_, input_waiting());
    if (input_start_ == input_bytes_.size()) {
        input_bytes_.clear();
        input_start_ = 0;
    }
    note_held();
}

// At a turn the input reading does what the output did at the same place:
// the output's unit there says whether data begins or lines or hex data
// end (hex data where the conversion ended it: what follows is read as
// code on both sides). Once done
// (or found to be nothing), that turn is passed; true when something was
// done. Two turns may stand at one place (lines end, other data begins):
// each is taken before the next byte, as the output took them.
bool ReadingCheck::turn_input()
{
    const uint64_t here = output_position_of(input_stream_.position());
    if (here >= output_stream_.position()) return false;
    const uint8_t next = *output_stream_.at(here);
    output_stream_.next_turn(here + 1);
    DataKind kind = DataKind::lines;
    if (kind_of_turn(next, kind)) input_reading_.begin_data(kind, input_stream_);
    else if (next == data_end && input_reading_.in_lines()) input_reading_.end_lines(input_stream_);
    else if (next == data_end && input_reading_.in_hex_data()) input_reading_.end_hex_data(input_stream_);
    else return false;
    return true;
}

// Compares what both sides have read beyond the matched place.
void ReadingCheck::compare()
{
    if (differs()) return;
    const uint64_t end = std::min(input_stream_.position(), output_stream_.position() - skip_);
    uint64_t differs_at = end;
    if (end > matched_) {
        const size_t count = static_cast<size_t>(end - matched_);
        const uint8_t* in = input_stream_.at(matched_);
        const uint8_t* out = output_stream_.at(output_position_of(matched_));
        if (std::memcmp(in, out, count) != 0)
            differs_at = matched_ + static_cast<uint64_t>(std::mismatch(in, in + count, out).first - in);
    }
    if (long_line_met(differs_at, differs_at < end)) return;
    if (differs_at < end) {
        found(differs_at, what_differs(differs_at));
        return;
    }
    matched_ = end;
    input_stream_.release(matched_);
    output_stream_.release(output_position_of(matched_));
}

// The input has met the output up to `up_to` (a difference there, or all
// it has read): where the place of a line over the line length lies before
// (or at the difference, or at the end of both), the long line is the
// difference, at the input's line there.
bool ReadingCheck::long_line_met(uint64_t up_to, bool differs_there)
{
    if (long_line_at_ == UINT64_MAX) return false;
    const uint64_t at = long_line_at_ - std::min(long_line_at_, skip_);
    if (at > up_to || (at == up_to && !differs_there && !all_read_)) return false;
    verdict_ = {false, input_stream_.line_reaching(at), lines_.line(), "an output line longer than the line length",
                input_reading_.failed_at() <= at};
    return true;
}

const char* ReadingCheck::what_differs(uint64_t position) const
{
    const UnitKind in = unit_at(input_stream_, input_reading_, position);
    const UnitKind out = unit_at(output_stream_, output_reading_, output_position_of(position));
    const auto is = [](const UnitKind& unit, uint8_t code) { return unit.is_tag && unit.code == code; };
    if (!in.present || !out.present || is(in, end_of_file) || is(out, end_of_file))
        return "one file ends before the other";
    if ((is(in, error) && is_stream_error(input_stream_, position)) ||
        (is(out, error) && is_stream_error(output_stream_, output_position_of(position))))
        return "a counted stream's count does not end at its endstream";
    if ((is(in, error) && is_error_of(input_stream_, position, subfile_end_string)) ||
        (is(out, error) && is_error_of(output_stream_, output_position_of(position), subfile_end_string)))
        return "data read through /SubFileDecode to an end string";
    if (is(in, error) || is(out, error)) return "one file cannot be read on from here";
    if (is(out, wrong_mark)) return "a counted stream is not where the conversion wrote one";
    if (is(in, hex_comment) || is(out, hex_comment)) return "hex digits of a comment inside hex data";
    if (is_stream(in) || is_stream(out)) return "a counted stream";
    if (is_data(in) || is_data(out)) return "in-file data";
    if (is_header(in) || is_header(out) || is(in, header_end) || is(out, header_end)) return "the header line";
    if (!in.is_tag && !out.is_tag) return "a byte of a token";
    return "a token";
}

void ReadingCheck::found(uint64_t position, const char* what)
{
    // A side that has no unit there has ended: the line at its end.
    const auto line = [](const ReadStream& stream, uint64_t at) {
        return at < stream.position() ? stream.line_at(at) : stream.line();
    };
    verdict_ = {false, line(input_stream_, position), line(output_stream_, output_position_of(position)), what,
                input_reading_.failed_at() <= position};
}

Verdict ReadingCheck::finish()
{
    if (finished_) return verdict_;
    finished_ = true;
    if (!differs()) {
        drop_stretches_at_end();
        apply_marks();
        output_reading_.finish(output_stream_);
        output_done_ = true;
        input_header_.file_ends();
        after_output();
        read_input();
    }
    if (!differs()) {
        // The output may have ended a stretch and begun the next there.
        while (input_reading_.at_turn() && turn_input()) {}
        input_reading_.finish(input_stream_);
        all_read_ = true;
        compare();
    }
    if (!differs() && output_position_of(input_stream_.position()) != output_stream_.position())
        found(matched_, "one file ends before the other");
    return verdict_;
}

size_t ReadingCheck::held() const
{
    return input_stream_.held(matched_) + output_stream_.held(output_position_of(matched_)) + input_waiting();
}

void ReadingCheck::note_held()
{
    const size_t now = held();
    if (now > held_peak_) held_peak_ = now;
}
