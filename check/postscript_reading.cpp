// What a PostScript interpreter reads from one file: a byte-step state
// machine, with runs for the common states that do just what its steps do.
#include "check/postscript_reading.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "check/alike_scan.h"
#include "check/postscript_bytes.h"

namespace {

using namespace read_code;
using namespace postscript_bytes;

// How the runs see a byte.
enum Class : uint8_t {
    other,      // left to a step
    white,
    name,       // a regular character
    bracket,    // [ ] { }: a tag of its own
};

// Bytes a string run copies as they are: all but ( ) \ CR LF and the bytes
// that need an escape.
bool is_plain_in_string(uint8_t c)
{
    return c != '(' && c != ')' && c != '\\' && c != '\r' && c != '\n' && !needs_escape(c);
}

struct Tables {
    std::array<uint8_t, 256> kind{};
    std::array<uint8_t, 256> bracket_tag{};
    std::array<bool, 256> plain_in_string{};
    std::array<bool, 256> ends_comment{};
    Tables()
    {
        for (int i = 0; i < 256; ++i) {
            const auto c = static_cast<uint8_t>(i);
            kind[i] = is_white(c) ? white : is_regular(c) ? name : other;
            plain_in_string[i] = is_plain_in_string(c);
            ends_comment[i] = c == '\r' || c == '\n' || c == '\f';
        }
        const std::array<std::pair<char, uint8_t>, 4> brackets = {
            {{'[', array_open}, {']', array_close}, {'{', proc_open}, {'}', proc_close}}};
        for (const auto& [c, tag_code] : brackets) {
            kind[static_cast<uint8_t>(c)] = bracket;
            bracket_tag[static_cast<uint8_t>(c)] = tag_code;
        }
    }
};

const Tables tables;

// The most canonical bytes one step of one byte can write (an ASCII85 group
// of escaped bytes), times the steps one byte can take, with room to spare.
constexpr size_t room_per_byte = 16;
constexpr size_t room_spare = 64;
// Bytes read between two looks at the limit; few enough that the room
// they ask for (16 KiB) keeps a small file's streams small.
constexpr size_t piece = 1024;

} // namespace

void PostScriptReading::open(ReadStream& out, size_t room)
{
    out_ = &out;
    w_ = out.reserve(room);
}

void PostScriptReading::close()
{
    out_->commit(w_);
    out_ = nullptr;
    w_ = nullptr;
}

size_t PostScriptReading::read(const uint8_t* bytes, size_t count, ReadStream& out, uint64_t stop,
                               uint64_t limit)
{
    const uint8_t* p = bytes;
    const uint8_t* const end = bytes + count;
    while (p < end) {
        if (body_ != Body::none) [[unlikely]] {
            // A counted stream's body, a step at a time to its count; what
            // follows it in the runs.
            p = read_body(p, end, out, stop, limit);
            if (body_ != Body::none) break;
            continue;
        }
        const uint8_t* const piece_end = p + std::min<size_t>(static_cast<size_t>(end - p), piece);
        open(out, static_cast<size_t>(piece_end - p) * room_per_byte + room_spare);
        p = read_piece(p, piece_end, stop, limit);
        const bool full = position() >= limit;
        close();
        if (body_ != Body::none) continue;
        if (p < piece_end || full) break;
    }
    return static_cast<size_t>(p - bytes);
}

PostScriptReading::Step PostScriptReading::step(uint8_t byte, ReadStream& out)
{
    open(out, room_per_byte + room_spare);
    const Step done = body_ != Body::none ? body_step(byte) : step_byte(byte);
    close();
    return done;
}

[[gnu::noinline]] const uint8_t* PostScriptReading::read_body(const uint8_t* p, const uint8_t* end, ReadStream& out,
                                            uint64_t stop, uint64_t limit)
{
    while (p < end && body_ != Body::none) {
        const uint8_t* const piece_end = p + std::min<size_t>(static_cast<size_t>(end - p), piece);
        open(out, static_cast<size_t>(piece_end - p) * room_per_byte + room_spare);
        bool stopped = false;
        while (p < piece_end && body_ != Body::none) {
            if (position() >= limit || (at_turn() && position() >= stop)) {
                stopped = true;
                break;
            }
            if (content_runs_apply()) p = read_content_run(p, piece_end, stop, limit);
            else if (body_step(*p) == Step::taken) ++p;
        }
        close();
        if (stopped) break;
    }
    return p;
}

// Content goes by in the runs of code where no name ID can end there: up to
// the next 'I', never while a name that began with one is open, never by a
// line end's LF that belongs to the byte before the body.
bool PostScriptReading::content_runs_apply() const
{
    return body_ == Body::content && !skip_lf_ && !(state_ == State::regular && id_match_ != 3);
}

// A stretch of content read as code is outside, counted down from the
// body's count; it stops before its next 'I' (stepped, for the name ID).
const uint8_t* PostScriptReading::read_content_run(const uint8_t* p, const uint8_t* end, uint64_t stop,
                                                   uint64_t limit)
{
    const size_t most = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(end - p), body_left_));
    const void* const i = std::memchr(p, 'I', most);
    const uint8_t* const run_end = i != nullptr ? static_cast<const uint8_t*>(i) : p + most;
    if (run_end == p) return body_step(*p) == Step::taken ? p + 1 : p;
    fresh_body_ = false;
    const uint8_t* const after = read_piece(p, run_end, stop, limit);
    id_match_ = 3;
    body_left_ -= static_cast<uint64_t>(after - p);
    if (body_left_ == 0) end_body();
    return after;
}

// One byte of a body: the LF that completes the line end before it is no
// byte of it; every byte taken counts down to its end.
PostScriptReading::Step PostScriptReading::body_step(uint8_t byte)
{
    if (skip_lf_) {
        skip_lf_ = false;
        if (byte == '\n') {
            count_line(byte);
            return Step::taken;
        }
    }
    fresh_body_ = false;
    if (body_ == Body::tail && state_ == State::idle && !is_white(byte)) fail(end_in_body);
    const State before = state_;
    const Step done = step_byte(byte);
    if (body_ == Body::content) note_content_step(before, byte, done);
    if (done == Step::taken && --body_left_ == 0) end_body();
    return done;
}

// In content, the name ID ends an inline image's dictionary: its ASCII85
// data begins behind the byte that ends the name.
void PostScriptReading::note_content_step(State before, uint8_t byte, Step done)
{
    if (state_ == State::regular) {
        if (before != State::regular) id_match_ = before == State::idle && byte == 'I' ? 1 : 3;
        else if (done == Step::taken) id_match_ = id_match_ == 1 && byte == 'D' ? 2 : 3;
        return;
    }
    if (before != State::regular || state_ != State::idle || id_match_ != 2) return;
    id_match_ = 3;
    put_tag(image_data);
    in_image_ = true;
    group_ = 0;
    group_count_ = 0;
    state_ = State::ascii85_data;
}

// The runs below do what a sequence of steps would do, byte for byte; all
// that they do not know is left to step_byte.
const uint8_t* PostScriptReading::read_piece(const uint8_t* p, const uint8_t* end, uint64_t stop,
                                             uint64_t limit)
{
    const Body body = body_;
    while (p < end) {
        switch (state_) {
        case State::idle:
            p = read_white(p, end, stop, limit);
            if (p == end || state_ != State::idle) continue;
            if (position() >= stop || position() >= limit) return p;
            {
                const uint8_t c = *p;
                const uint8_t kind = tables.kind[c];
                if (kind == name) {
                    at_start_ = false;
                    after_cr_ = false;
                    *w_++ = regular;
                    if (body_ == Body::none && watch_.watches_name(c)) [[unlikely]]
                        watch_name(Watched::name);
                    else
                        state_ = State::regular;
                    *w_++ = c;
                    ++p;
                    continue;
                }
                if (kind == bracket) {
                    at_start_ = false;
                    after_cr_ = false;
                    if (body_ == Body::none) note_brace(c);
                    *w_++ = tables.bracket_tag[c];
                    ++p;
                    continue;
                }
            }
            break;
        case State::regular: p = read_name(p, end); continue;
        case State::comment: p = read_comment_run(p, end); continue;
        case State::string: p = read_string_run(p, end); continue;
        default: break;
        }
        if (p == end) break;
        // A step waits at the limit even inside a token: a header byte
        // there must not be written before the other header's end is known.
        // Hex data stops at a turn too: the other file's data may end there.
        if (position() >= limit || ((at_turn() || in_hex_data()) && position() >= stop)) return p;
        if (step_byte(*p) == Step::taken) ++p;
        // A counted stream's body begins: read() reads it.
        if (body_ != body) [[unlikely]] return p;
    }
    return p;
}

// White space between tokens, a turn before each byte.
const uint8_t* PostScriptReading::read_white(const uint8_t* p, const uint8_t* end, uint64_t stop,
                                             uint64_t limit)
{
    const uint64_t here = position();
    if (here >= stop || here >= limit) return p;
    while (p < end && tables.kind[*p] == white) count_line(*p++);
    return p;
}

// A name or number goes on; the white space that ends it is part of it.
const uint8_t* PostScriptReading::read_name(const uint8_t* p, const uint8_t* end)
{
    const uint8_t* const from = p;
    while (p < end && tables.kind[*p] == name) *w_++ = *p++;
    if (p != from) after_cr_ = false;
    if (p == end) return p;
    state_ = State::idle;
    if (tables.kind[*p] == white) count_line(*p++);
    return p;
}

const uint8_t* PostScriptReading::read_comment_run(const uint8_t* p, const uint8_t* end)
{
    const uint8_t* const from = p;
    while (p < end && !tables.ends_comment[*p]) ++p;
    if (p != from) after_cr_ = false;
    if (p == end) return p;
    state_ = State::idle;
    count_line(*p++);
    return p;
}

const uint8_t* PostScriptReading::read_string_run(const uint8_t* p, const uint8_t* end)
{
    const uint8_t* const from = p;
    while (p < end && tables.plain_in_string[*p]) *w_++ = *p++;
    if (p != from) after_cr_ = false;
    if (p == end) return p;
    if (*p == '\\' && end - p >= 2) {
        // The escapes that stand for one byte, without a state between.
        static constexpr std::array<std::pair<char, char>, 8> simple = {
            {{'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'b', '\b'}, {'f', '\f'}, {'\\', '\\'}, {'(', '('}, {')', ')'}}};
        for (const auto& [letter, meant] : simple) {
            if (p[1] == static_cast<uint8_t>(letter)) {
                *w_++ = static_cast<uint8_t>(meant);
                after_cr_ = false;
                return p + 2;
            }
        }
    }
    if (step_byte(*p) == Step::taken) ++p;
    return p;
}

PostScriptReading::Step PostScriptReading::step_byte(uint8_t byte)
{
    Step done = Step::taken;
    switch (state_) {
    case State::idle: done = read_idle(byte); break;
    case State::regular: done = read_regular(byte); break;
    case State::comment: done = read_comment(byte); break;
    case State::header_test: done = read_header_test(byte); break;
    case State::header: done = read_header(byte); break;
    case State::slash: done = read_slash(byte); break;
    case State::string: done = read_string(byte); break;
    case State::string_escape: done = read_escape(byte); break;
    case State::string_octal: done = read_octal(byte); break;
    case State::string_after_cr: done = take_lf_after_cr(byte, State::string); break;
    case State::string_escape_cr: done = take_lf_after_cr(byte, State::string); break;
    case State::less: done = read_less(byte); break;
    case State::greater:
        if (byte == '>') {
            put_tag(dict_close);
            state_ = State::idle;
            // The top-level dictionary that holds a count has closed: a
            // stream's body may follow behind the next name.
            if (body_ == Body::none && !watch_.in_procedure() && watch_.dictionary_closes() && count_held_)
                state_ = State::after_count_dict;
        } else {
            fail(unmatched_close);
            done = Step::again;
        }
        break;
    case State::hex_string: done = read_hex_string(byte); break;
    case State::ascii85_string:
    case State::ascii85_data: done = read_ascii85(byte); break;
    case State::ascii85_string_tilde:
    case State::ascii85_data_tilde: done = read_ascii85_tilde(byte); break;
    case State::hex_data: done = read_hex_data(byte); break;
    case State::lines: done = read_lines(byte); break;
    case State::lines_after_cr: done = take_lf_after_cr(byte, State::lines); break;
    case State::raw: case State::stream_bytes: put_byte(byte); break;
    case State::watched: done = read_watched(byte); break;
    case State::immediate_start: done = read_immediate_start(byte); break;
    case State::count_wait: done = read_count_wait(byte); break;
    case State::count: done = read_count(byte); break;
    case State::after_count_dict: done = read_after_count_dict(byte); break;
    case State::filter_wait: done = read_filter_wait(byte); break;
    case State::after_subfile: done = read_after_subfile(byte); break;
    case State::stream_gap: done = read_stream_gap(byte); break;
    case State::stream_gap_cr: done = take_lf_after_cr(byte, State::stream_endword); break;
    case State::stream_endword: done = read_stream_endword(byte); break;
    case State::hex_data_comment: done = read_hex_comment(byte); break;
    }
    if (done == Step::taken) count_line(byte);
    return done;
}

void PostScriptReading::put_tag(uint8_t tag_code)
{
    if (is_data_tag(tag_code)) out_->turn_at(position());
    *w_++ = tag_code;
}

PostScriptReading::Step PostScriptReading::read_idle(uint8_t byte)
{
    if (is_white(byte)) return Step::taken;
    const bool first = at_start_;
    at_start_ = false;
    switch (byte) {
    case '%':
        header_matched_ = 0;
        state_ = first ? State::header_test : State::comment;
        return Step::taken;
    case '(': put_tag(string); depth_ = 1; state_ = State::string; return Step::taken;
    case ')': fail(unmatched_close); return Step::taken;
    case '<': state_ = State::less; return Step::taken;
    case '>': state_ = State::greater; return Step::taken;
    case '[': put_tag(array_open); return Step::taken;
    case ']': put_tag(array_close); return Step::taken;
    case '{': if (body_ == Body::none) note_brace(byte); put_tag(proc_open); return Step::taken;
    case '}': if (body_ == Body::none) note_brace(byte); put_tag(proc_close); return Step::taken;
    case '/': state_ = State::slash; return Step::taken;
    default: break;
    }
    if (is_binary(byte)) {
        // A binary token: its bytes mean what they are, so from here on
        // both files must hold the same bytes.
        put_tag(raw);
        state_ = State::raw;
        return Step::again;
    }
    put_tag(regular);
    if (body_ == Body::none && watch_.watches_name(byte)) watch_name(Watched::name);
    else state_ = State::regular;
    put_byte(byte);
    return Step::taken;
}

PostScriptReading::Step PostScriptReading::read_regular(uint8_t byte)
{
    if (is_regular(byte)) {
        put_byte(byte);
        return Step::taken;
    }
    state_ = State::idle;
    // The white space that ends a name is part of it, as the interpreter
    // reads it: data read behind the name begins after it.
    return is_white(byte) ? Step::taken : Step::again;
}

PostScriptReading::Step PostScriptReading::read_comment(uint8_t byte)
{
    if (byte == '\r' || byte == '\n' || byte == '\f') state_ = State::idle;
    return Step::taken;
}

PostScriptReading::Step PostScriptReading::read_header_test(uint8_t byte)
{
    static constexpr char rest[] = "!PS";
    if (byte != static_cast<uint8_t>(rest[header_matched_])) {
        state_ = State::comment;
        return Step::again;
    }
    if (++header_matched_ == 3) {
        header_begin_ = position();
        put_tag(header);
        state_ = State::header;
    }
    return Step::taken;
}

PostScriptReading::Step PostScriptReading::read_header(uint8_t byte)
{
    if (byte == '\r' || byte == '\n' || byte == '\f') {
        header_end_ = position();
        put_tag(read_code::header_end);
        state_ = State::idle;
    } else if (position() < header_limit_ && byte != 0x04) {
        // A header is a comment to the interpreter: Norvo makes a tab in it
        // a blank and leaves Control-D characters out, which the reading
        // of either file does alike.
        put_byte(byte == '\t' ? ' ' : byte);
    }
    return Step::taken;
}

PostScriptReading::Step PostScriptReading::read_slash(uint8_t byte)
{
    state_ = State::regular;
    if (byte == '/') {
        put_tag(immediate);
        if (body_ == Body::none) state_ = State::immediate_start;
        return Step::taken;
    }
    const EndString before = end_string_before();
    put_tag(literal);
    if (body_ == Body::none && watch_.watches_literal(byte)) {
        watch_name(Watched::literal);
        literal_after_ = before;
    }
    return Step::again;
}

PostScriptReading::Step PostScriptReading::read_string(uint8_t byte)
{
    switch (byte) {
    case '(': ++depth_; put_byte(byte); break;
    case ')':
        if (--depth_ == 0) {
            state_ = State::idle;
        } else {
            put_byte(byte);
        }
        break;
    case '\\': state_ = State::string_escape; break;
    case '\r': put_byte('\n'); state_ = State::string_after_cr; break;
    default: put_byte(byte); break;
    }
    return Step::taken;
}

PostScriptReading::Step PostScriptReading::read_escape(uint8_t byte)
{
    state_ = State::string;
    switch (byte) {
    case 'n': put_byte('\n'); break;
    case 'r': put_byte('\r'); break;
    case 't': put_byte('\t'); break;
    case 'b': put_byte('\b'); break;
    case 'f': put_byte('\f'); break;
    case '\r': state_ = State::string_escape_cr; break; // backslash + line end: nothing
    case '\n': break;
    default:
        if (byte >= '0' && byte <= '7') {
            octal_ = byte - '0';
            octal_digits_ = 1;
            state_ = State::string_octal;
        } else {
            put_byte(byte); // \\ \( \) and any unknown escape: the byte itself
        }
        break;
    }
    return Step::taken;
}

PostScriptReading::Step PostScriptReading::read_octal(uint8_t byte)
{
    if (byte >= '0' && byte <= '7' && octal_digits_ < 3) {
        octal_ = octal_ * 8 + (byte - '0');
        if (++octal_digits_ < 3) return Step::taken;
        put_byte(static_cast<uint8_t>(octal_ & 0xFF));
        state_ = State::string;
        return Step::taken;
    }
    put_byte(static_cast<uint8_t>(octal_ & 0xFF));
    state_ = State::string;
    return Step::again;
}

PostScriptReading::Step PostScriptReading::take_lf_after_cr(uint8_t byte, State next)
{
    state_ = next;
    return byte == '\n' ? Step::taken : Step::again;
}

PostScriptReading::Step PostScriptReading::read_less(uint8_t byte)
{
    if (byte == '<') {
        put_tag(dict_open);
        state_ = State::idle;
        if (body_ == Body::none && !watch_.in_procedure()) watch_.dictionary_opens();
        return Step::taken;
    }
    put_tag(string);
    group_ = 0;
    group_count_ = 0;
    high_nibble_ = -1;
    if (byte == '~') {
        state_ = State::ascii85_string;
        return Step::taken;
    }
    state_ = State::hex_string;
    return Step::again;
}

PostScriptReading::Step PostScriptReading::read_hex_string(uint8_t byte)
{
    if (is_hex_white(byte)) return Step::taken;
    if (byte == '>') {
        if (high_nibble_ >= 0) put_byte(static_cast<uint8_t>(high_nibble_ << 4));
        state_ = State::idle;
        return Step::taken;
    }
    const int value = hex_value(byte);
    if (value < 0) {
        fail(bad_hex);
        return Step::again;
    }
    if (high_nibble_ < 0) {
        high_nibble_ = static_cast<int16_t>(value);
    } else {
        put_byte(static_cast<uint8_t>(high_nibble_ << 4 | value));
        high_nibble_ = -1;
    }
    return Step::taken;
}

PostScriptReading::Step PostScriptReading::read_ascii85(uint8_t byte)
{
    const bool data = state_ == State::ascii85_data;
    if (is_hex_white(byte)) return Step::taken;
    if (byte == '~') {
        state_ = data ? State::ascii85_data_tilde : State::ascii85_string_tilde;
        return Step::taken;
    }
    if (byte == 'z' && group_count_ == 0) {
        for (int i = 0; i < 4; ++i) put_byte(0);
        return Step::taken;
    }
    if (byte < '!' || byte > 'u') {
        fail(bad_ascii85);
        return Step::again;
    }
    group_ = group_ * 85 + (byte - '!');
    if (++group_count_ == 5) ascii85_group_done();
    return Step::taken;
}

// A group of five digits is whole: puts its four bytes, or the error when
// its value does not fit.
void PostScriptReading::ascii85_group_done()
{
    if (group_ > 0xFFFFFFFFu) {
        fail(bad_ascii85);
        return;
    }
    for (int shift = 24; shift >= 0; shift -= 8) put_byte(static_cast<uint8_t>((group_ >> shift) & 0xFF));
    group_ = 0;
    group_count_ = 0;
}

PostScriptReading::Step PostScriptReading::read_ascii85_tilde(uint8_t byte)
{
    if (is_hex_white(byte)) return Step::taken;
    if (byte != '>' || group_count_ == 1) {
        fail(bad_ascii85);
        return Step::again;
    }
    if (group_count_ > 1) {
        // The last group is short: padded with 'u', it gives one byte less
        // than it has digits.
        const uint8_t bytes = group_count_ - 1;
        while (group_count_ < 5) {
            group_ = group_ * 85 + ('u' - '!');
            ++group_count_;
        }
        if (group_ > 0xFFFFFFFFu) {
            fail(bad_ascii85);
            return Step::taken;
        }
        for (uint8_t i = 0; i < bytes; ++i) put_byte(static_cast<uint8_t>((group_ >> (24 - 8 * i)) & 0xFF));
        group_ = 0;
        group_count_ = 0;
    }
    if (state_ == State::ascii85_data_tilde) put_tag(in_image_ ? image_end : data_end);
    in_image_ = false;
    if (body_ == Body::ascii85) body_ = Body::tail;
    state_ = State::idle;
    return Step::taken;
}

PostScriptReading::Step PostScriptReading::read_hex_data(uint8_t byte)
{
    // A Control-D is no end either: readhexstring passes over it, and the
    // conversion takes it out.
    if (is_hex_white(byte) || (byte == 0x04 && body_ == Body::none)) return Step::taken;
    const int value = hex_value(byte);
    if (value >= 0) {
        put_byte(static_cast<uint8_t>(value));
        return Step::taken;
    }
    if (byte == '%' && body_ == Body::none) {
        // The conversion takes the comment out and the data goes on behind
        // it; readhexstring reads every hex digit in it.
        state_ = State::hex_data_comment;
        comment_digits_ = false;
        return Step::taken;
    }
    state_ = State::idle;
    if (body_ == Body::hex) body_ = Body::tail;
    if (byte == '>' && hex_filter_) {
        put_tag(hex_end_marker);
        put_tag(data_end);
        return Step::taken;
    }
    put_tag(data_end);
    return Step::again;
}

PostScriptReading::Step PostScriptReading::read_lines(uint8_t byte)
{
    line_start_ = false;
    if (byte == '\r') {
        put_tag(line_end);
        state_ = State::lines_after_cr;
        line_start_ = true;
    } else if (byte == '\n') {
        put_tag(line_end);
        line_start_ = true;
    } else {
        put_byte(byte);
    }
    return Step::taken;
}

// A comment inside hex data, to its line end: its hex digits are data,
// marked as a comment's, for a conversion that leaves the comment out
// would lose them.
PostScriptReading::Step PostScriptReading::read_hex_comment(uint8_t byte)
{
    if (byte == '\r' || byte == '\n' || byte == '\f') {
        state_ = State::hex_data;
        return Step::taken;
    }
    const int value = hex_value(byte);
    if (value < 0) return Step::taken;
    if (!comment_digits_) put_tag(hex_comment);
    comment_digits_ = true;
    put_byte(static_cast<uint8_t>(value));
    return Step::taken;
}

// The value of /Length in a dictionary at the top level: a plain number is
// held as the count of a stream that may follow the dictionary.
PostScriptReading::Step PostScriptReading::read_count_wait(uint8_t byte)
{
    if (is_white(byte)) return Step::taken;
    state_ = State::idle;
    if (byte >= '0' && byte <= '9') {
        state_ = State::count;
        count_ = 0;
        count_digits_ = 0;
    }
    return Step::again;
}

// The count's digits, held: a plain number ends like a name. One that goes
// on (a fraction, a radix, more digits than any count) is a number like
// any other, its digits written as they came.
PostScriptReading::Step PostScriptReading::read_count(uint8_t byte)
{
    if (byte >= '0' && byte <= '9' && count_digits_ < count_text_.size()) {
        count_ = count_ * 10 + (byte - '0');
        count_text_[count_digits_++] = byte;
        return Step::taken;
    }
    if (is_regular(byte)) {
        put_tag(regular);
        for (uint8_t i = 0; i < count_digits_; ++i) put_byte(count_text_[i]);
        state_ = State::regular;
        return Step::again;
    }
    end_count();
    return is_white(byte) ? Step::taken : Step::again;
}

void PostScriptReading::end_count()
{
    put_tag(held_count);
    count_held_ = true;
    state_ = State::idle;
}

// A count held that no stream took: its digits, where that became known
// (alike on both sides, so that a count changed outside a stream differs).
void PostScriptReading::write_count_digits()
{
    if (!count_held_) return;
    count_held_ = false;
    put_tag(count_digits);
    for (uint8_t i = 0; i < count_digits_; ++i) put_byte(count_text_[i]);
}

// Behind the ">>" of a dictionary that holds a count: a name that may
// read its stream is watched; anything else takes no count.
PostScriptReading::Step PostScriptReading::read_after_count_dict(uint8_t byte)
{
    if (is_white(byte)) return Step::taken;
    state_ = State::idle;
    if (is_regular(byte) && watch_.watches_name(byte)) watched_after_dict_ = true;
    else write_count_digits();
    return Step::again;
}

// The value of /Filter: a name, or the first name of an array.
PostScriptReading::Step PostScriptReading::read_filter_wait(uint8_t byte)
{
    if (is_white(byte)) return Step::taken;
    if (byte == '[' && !filter_array_) {
        filter_array_ = true;
        put_tag(array_open);
        return Step::taken;
    }
    state_ = State::idle;
    if (byte == '/') filter_value_ = true;
    else watch_.filter_named("?");
    return Step::again;
}

// A name that the stream watch asks for begins: its bytes are written as
// any name's, a step at a time, and told once it ends.
void PostScriptReading::watch_name(Watched kind)
{
    watched_ = kind;
    watched_from_ = position();
    state_ = State::watched;
}

PostScriptReading::Step PostScriptReading::read_watched(uint8_t byte)
{
    if (is_regular(byte)) {
        put_byte(byte);
        return Step::taken;
    }
    state_ = State::idle;
    // As for any name, the white space that ends it is part of it.
    const Step done = is_white(byte) ? Step::taken : Step::again;
    name_ended(done == Step::taken ? byte : 0);
    return done;
}

// Behind "/SubFileDecode": the next token, if a name, is watched for
// filter, which makes the procedure read by a count (behind "()") or to an
// end string.
PostScriptReading::Step PostScriptReading::read_after_subfile(uint8_t byte)
{
    if (is_white(byte)) return Step::taken;
    state_ = State::idle;
    if (!is_regular(byte)) return Step::again;
    put_tag(regular);
    watch_name(Watched::filter);
    put_byte(byte);
    return Step::taken;
}

// Behind "//": the name is watched where it may be a reader.
PostScriptReading::Step PostScriptReading::read_immediate_start(uint8_t byte)
{
    state_ = State::regular;
    if (is_regular(byte) && watch_.watches_name(byte)) watch_name(Watched::immediate);
    return Step::again;
}

// The canonical bytes of the name being watched (empty where it is longer
// than any name told).
std::string_view PostScriptReading::watched_name() const
{
    const uint64_t length = position() - watched_from_;
    if (length > StreamWatch::longest_name) return {};
    return {reinterpret_cast<const char*>(out_->at(watched_from_)), static_cast<size_t>(length)};
}

// A watched name has ended (by the white-space byte ended_by, taken with
// it, or 0). Run at the top level, a reader takes the count of the
// dictionary right before it, and its body begins behind that byte; with
// no count there the check cannot tell what it reads.
void PostScriptReading::name_ended(uint8_t ended_by)
{
    const std::string_view name = watched_name();
    if (watched_ == Watched::literal) {
        literal_ended(name);
        return;
    }
    if (watched_ == Watched::filter) {
        if (name == "filter" && literal_after_ == EndString::empty) watch_.counted_filter();
        else if (name == "filter") watch_.end_string_filter();
        return;
    }
    const bool after_dict = watched_after_dict_;
    watched_after_dict_ = false;
    const StreamWatch::Reader reader = watch_.name_read(name);
    const bool runs = watched_ == Watched::name;
    if (runs && reader == StreamWatch::Reader::counted && after_dict && count_held_) begin_body(ended_by);
    else if (runs && reader == StreamWatch::Reader::counted) fail(bad_count);
    else if (runs && reader == StreamWatch::Reader::to_end_string) fail(subfile_end_string);
    else if (after_dict) write_count_digits();
}

void PostScriptReading::literal_ended(std::string_view name)
{
    if (filter_value_) {
        filter_value_ = false;
        watch_.filter_named(name);
        return;
    }
    switch (watch_.literal_read(name)) {
    case StreamWatch::Key::subfile:
        // "~>" ends ASCII85 data that the conversion marks.
        if (literal_after_ != EndString::ascii85_end) state_ = State::after_subfile;
        break;
    case StreamWatch::Key::length:
        // A second /Length: the first value is only a number.
        write_count_digits();
        state_ = State::count_wait;
        break;
    case StreamWatch::Key::filter:
        filter_array_ = false;
        state_ = State::filter_wait;
        break;
    case StreamWatch::Key::other: break;
    }
}

// A '{' or '}' in code: a '{' right behind a literal name defines it.
void PostScriptReading::note_brace(uint8_t byte)
{
    if (byte == '{') watch_.procedure_opens(literal_before_brace());
    else if (byte == '}') watch_.procedure_closes();
}

// The literal name whose units end where the reading stands, if the last
// unit is one (the bytes behind the last tag, the tag a literal).
std::string_view PostScriptReading::literal_before_brace() const
{
    const uint64_t here = position();
    const uint64_t first = out_->first_held();
    uint64_t at = here;
    while (at > first && here - at <= StreamWatch::longest_name && !is_tag(*out_->at(at - 1))) --at;
    if (at == here || at == first || here - at > StreamWatch::longest_name || *out_->at(at - 1) != literal)
        return {};
    return {reinterpret_cast<const char*>(out_->at(at)), static_cast<size_t>(here - at)};
}

// The last unit as an end string: an empty string (its tag with nothing
// behind), the string "~>" (its tag and those two bytes), or anything else
// (another string, another token, a run passed alike).
PostScriptReading::EndString PostScriptReading::end_string_before() const
{
    const uint64_t here = position();
    const uint64_t first = out_->first_held();
    if (here > first && *out_->at(here - 1) == read_code::string) return EndString::empty;
    if (here >= first + 3 && *out_->at(here - 3) == read_code::string && *out_->at(here - 2) == '~' &&
        *out_->at(here - 1) == '>')
        return EndString::ascii85_end;
    return EndString::other;
}

// Behind a body: one line end at most, and then endstream. A body whose
// count ends between a CR and its LF is given up.
PostScriptReading::Step PostScriptReading::read_stream_gap(uint8_t byte)
{
    if (skip_lf_) {
        skip_lf_ = false;
        if (byte == '\n') return Step::taken;
    }
    fresh_body_ = false;
    if (byte == '\n' && after_cr_) {
        fail(bad_stream_end);
        return Step::again;
    }
    state_ = State::stream_endword;
    endword_matched_ = 0;
    if (byte == '\r') {
        put_tag(line_end);
        state_ = State::stream_gap_cr;
        return Step::taken;
    }
    if (byte == '\n') {
        put_tag(line_end);
        return Step::taken;
    }
    return Step::again;
}

PostScriptReading::Step PostScriptReading::read_stream_endword(uint8_t byte)
{
    static constexpr std::string_view word = "endstream";
    if (byte != static_cast<uint8_t>(word[endword_matched_])) {
        fail(bad_stream_end);
        return Step::again;
    }
    if (++endword_matched_ < word.size()) return Step::taken;
    put_tag(regular);
    for (const char c : word) *w_++ = static_cast<uint8_t>(c);
    state_ = State::regular;
    return Step::taken;
}

void PostScriptReading::fail(uint8_t reason)
{
    // The interpreter stops at a scan error; what follows is compared as it
    // is, for nothing tells what it would mean.
    if (failed_at_ == UINT64_MAX) failed_at_ = position();
    count_held_ = false;
    put_tag(error);
    put_byte(reason);
    put_tag(raw);
    state_ = State::raw;
}

// Between tokens, with nothing held or watched, and not between the CR
// and the LF of a line end: where a name, a string, a bracket or a line
// end read from here leaves no trace but its units.
bool PostScriptReading::stands_plain() const
{
    return state_ == State::idle && body_ == Body::none && !at_start_ && !after_cr_ && !count_held_ &&
           !watched_after_dict_ && !filter_value_ && failed_at_ == UINT64_MAX;
}

bool PostScriptReading::alike_from(const PostScriptReading& other, AlikeScan::From& from) const
{
    if (stands_plain() && other.stands_plain()) {
        from = AlikeScan::From::code;
        return true;
    }
    if (state_ != other.state_ || body_ != Body::none || other.body_ != Body::none || after_cr_ || other.after_cr_ ||
        failed_at_ != UINT64_MAX || other.failed_at_ != UINT64_MAX)
        return false;
    if (state_ == State::hex_data && hex_filter_ == other.hex_filter_) {
        from = AlikeScan::From::hex_data;
        return true;
    }
    if (state_ == State::ascii85_data && group_count_ == 0 && other.group_count_ == 0 && in_image_ == other.in_image_) {
        from = AlikeScan::From::ascii85_data;
        return true;
    }
    return false;
}

AlikeRun PostScriptReading::alike_run(const uint8_t* mine, size_t mine_count, const uint8_t* theirs,
                                      size_t theirs_count, const PostScriptReading& one,
                                      const PostScriptReading& other, AlikeScan::From from)
{
    return AlikeScan(one.watch_, other.watch_, from).run(mine, mine_count, theirs, theirs_count);
}

void PostScriptReading::pass_alike(ReadStream& out, uint32_t line_ends)
{
    open(out, room_spare);
    put_tag(alike);
    close();
    for (uint32_t k = 0; k < line_ends; ++k) out.line_ends(out.position());
    after_cr_ = false;
}

void PostScriptReading::HeaderLook::look(const uint8_t* bytes, size_t count)
{
    static constexpr char header_start[] = "%!PS";
    for (size_t i = 0; i < count && found_ == Found::unknown; ++i) {
        if (matched_ == 0 && is_white(bytes[i])) continue;
        if (bytes[i] != static_cast<uint8_t>(header_start[matched_])) found_ = Found::none;
        else if (++matched_ == 4) found_ = Found::header;
    }
}

bool PostScriptReading::at_turn() const
{
    return state_ == State::idle || state_ == State::after_count_dict || (state_ == State::lines && line_start_);
}

bool PostScriptReading::in_open_token() const
{
    return state_ == State::regular || state_ == State::comment || state_ == State::slash ||
           state_ == State::watched || state_ == State::count;
}

void PostScriptReading::end_open_token(ReadStream& out)
{
    if (state_ == State::slash) return; // "/" alone: left to read as it comes
    open(out, room_spare);
    const State was = state_;
    state_ = State::idle;
    if (was == State::watched) name_ended(0);
    else if (was == State::count) end_count();
    close();
}

bool PostScriptReading::in_lines() const
{
    return state_ == State::lines || state_ == State::lines_after_cr;
}

bool PostScriptReading::stands_at_body(DataKind kind) const
{
    if (!fresh_body_ || skip_lf_) return false;
    switch (kind) {
    case DataKind::stream_content: return body_kind_ == BodyKind::content;
    case DataKind::stream_ascii85: return body_kind_ == BodyKind::ascii85;
    case DataKind::stream_hex: return body_kind_ == BodyKind::hex;
    default: return false;
    }
}

void PostScriptReading::wrong_mark(ReadStream& out)
{
    open(out, room_spare);
    put_tag(read_code::wrong_mark);
    close();
}

void PostScriptReading::begin_data(DataKind kind, ReadStream& out)
{
    open(out, room_spare);
    write_count_digits();
    put_tag(data_tag(kind));
    at_start_ = false;
    group_ = 0;
    group_count_ = 0;
    switch (kind) {
    case DataKind::hex: state_ = State::hex_data; hex_filter_ = false; break;
    case DataKind::hex_filter: state_ = State::hex_data; hex_filter_ = true; break;
    case DataKind::ascii85: state_ = State::ascii85_data; break;
    // Lines read back behind a name that a CR ended: the LF behind it is
    // of the same line end, and no line of its own.
    case DataKind::lines: state_ = after_cr_ ? State::lines_after_cr : State::lines; line_start_ = true; break;
    default: break;
    }
    close();
}

// A reader has run behind the dictionary that holds the count: the body
// begins here, behind the byte that ended its name (a CR being one line
// end with the LF behind it), and is read by the dictionary's first filter.
void PostScriptReading::begin_body(uint8_t ended_by)
{
    count_held_ = false;
    skip_lf_ = ended_by == '\r';
    body_kind_ = watch_.body();
    put_tag(stream_body);
    *w_++ = static_cast<uint8_t>(body_kind_);
    body_left_ = count_;
    fresh_body_ = true;
    id_match_ = 3;
    in_image_ = false;
    group_ = 0;
    group_count_ = 0;
    switch (body_kind_) {
    case BodyKind::content: body_ = Body::content; state_ = State::idle; break;
    case BodyKind::ascii85: body_ = Body::ascii85; state_ = State::ascii85_data; break;
    case BodyKind::hex: body_ = Body::hex; state_ = State::hex_data; hex_filter_ = true; break;
    case BodyKind::bytes: body_ = Body::bytes; state_ = State::stream_bytes; break;
    }
    if (body_left_ == 0) end_body();
}

// The count has ended the body: what is open there ends as at the end of a
// file, and the line end and endstream behind it are looked for.
void PostScriptReading::end_body()
{
    body_ = Body::none;
    in_image_ = false;
    switch (state_) {
    case State::idle: case State::regular: case State::comment: case State::stream_bytes: state_ = State::idle; break;
    case State::slash: put_tag(literal); break;
    case State::hex_data: put_tag(data_end); break;
    case State::raw: return;
    case State::greater: fail(unmatched_close); return;
    default: fail(end_in_body); return;
    }
    put_tag(stream_end);
    state_ = State::stream_gap;
}

void PostScriptReading::end_hex_data(ReadStream& out)
{
    open(out, room_spare);
    put_tag(data_end);
    close();
    state_ = state_ == State::hex_data_comment ? State::comment : State::idle;
}

void PostScriptReading::end_lines(ReadStream& out)
{
    open(out, room_spare);
    put_tag(data_end);
    close();
    state_ = State::idle;
}

void PostScriptReading::finish(ReadStream& out)
{
    open(out, room_spare);
    if (state_ == State::watched) {
        state_ = State::idle;
        name_ended(0);
    }
    if (body_ != Body::none && state_ != State::raw) {
        body_ = Body::none;
        fail(end_in_body);
    }
    switch (state_) {
    case State::header:
        header_end_ = position();
        put_tag(read_code::header_end);
        break;
    case State::slash: put_tag(literal); break;
    case State::string_octal:
        put_byte(static_cast<uint8_t>(octal_ & 0xFF));
        fail(end_in_string);
        break;
    case State::string: case State::string_escape: case State::string_after_cr:
    case State::string_escape_cr: case State::less: case State::hex_string:
    case State::ascii85_string: case State::ascii85_string_tilde:
        fail(end_in_string);
        break;
    case State::greater: fail(unmatched_close); break;
    case State::hex_data: case State::hex_data_comment: put_tag(data_end); break;
    case State::ascii85_data: case State::ascii85_data_tilde: fail(end_in_data); break;
    case State::count: end_count(); break;
    case State::stream_gap: case State::stream_gap_cr: case State::stream_endword: fail(bad_stream_end); break;
    default: break;
    }
    write_count_digits();
    put_tag(end_of_file);
    close();
}
