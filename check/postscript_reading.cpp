// What a PostScript interpreter reads from one file, byte by byte.
#include "check/postscript_reading.h"

namespace {

using namespace read_code;

bool is_white(uint8_t c)
{
    // Control-D too: Ghostscript reads it as white space.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0 || c == 4;
}

bool is_delimiter(uint8_t c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

// Ghostscript reads these bytes as the start of a binary token.
bool is_binary(uint8_t c) { return c >= 128 && c <= 159; }

bool is_regular(uint8_t c) { return !is_white(c) && !is_delimiter(c) && !is_binary(c); }

int hex_value(uint8_t c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_hex_white(uint8_t c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0;
}

} // namespace

PostScriptReading::Step PostScriptReading::step(uint8_t byte, std::vector<ReadUnit>& units)
{
    Step done = Step::taken;
    switch (state_) {
    case State::idle: done = read_idle(byte, units); break;
    case State::regular: done = read_regular(byte, units); break;
    case State::comment: done = read_comment(byte); break;
    case State::header_test: done = read_header_test(byte, units); break;
    case State::header: done = read_header(byte, units); break;
    case State::slash: done = read_slash(byte, units); break;
    case State::string: done = read_string(byte, units); break;
    case State::string_escape: done = read_escape(byte, units); break;
    case State::string_octal: done = read_octal(byte, units); break;
    case State::string_after_cr: done = take_lf_after_cr(byte, State::string); break;
    case State::string_escape_cr: done = take_lf_after_cr(byte, State::string); break;
    case State::less: done = read_less(byte, units); break;
    case State::greater:
        if (byte == '>') {
            put(dict_close, units);
            state_ = State::idle;
        } else {
            fail(unmatched_close, units);
            done = Step::again;
        }
        break;
    case State::hex_string: done = read_hex_string(byte, units); break;
    case State::ascii85_string:
    case State::ascii85_data: done = read_ascii85(byte, units); break;
    case State::ascii85_string_tilde:
    case State::ascii85_data_tilde: done = read_ascii85_tilde(byte, units); break;
    case State::hex_data: done = read_hex_data(byte, units); break;
    case State::lines: done = read_lines(byte, units); break;
    case State::lines_after_cr: done = take_lf_after_cr(byte, State::lines); break;
    case State::raw: put(byte, units); break;
    }
    if (done == Step::taken) count_line(byte);
    return done;
}

void PostScriptReading::count_line(uint8_t byte)
{
    if (byte == '\r') {
        ++line_;
        after_cr_ = true;
        return;
    }
    if (byte == '\n' && !after_cr_) ++line_;
    after_cr_ = false;
}

PostScriptReading::Step PostScriptReading::read_idle(uint8_t byte, std::vector<ReadUnit>& units)
{
    if (is_white(byte)) return Step::taken;
    const bool first = at_start_;
    at_start_ = false;
    switch (byte) {
    case '%':
        header_matched_ = 0;
        state_ = first ? State::header_test : State::comment;
        return Step::taken;
    case '(': put(string, units); depth_ = 1; state_ = State::string; return Step::taken;
    case ')': fail(unmatched_close, units); return Step::taken;
    case '<': state_ = State::less; return Step::taken;
    case '>': state_ = State::greater; return Step::taken;
    case '[': put(array_open, units); return Step::taken;
    case ']': put(array_close, units); return Step::taken;
    case '{': put(proc_open, units); return Step::taken;
    case '}': put(proc_close, units); return Step::taken;
    case '/': state_ = State::slash; return Step::taken;
    default: break;
    }
    if (is_binary(byte)) {
        // A binary token: its bytes mean what they are, so from here on
        // both files must hold the same bytes.
        put(raw, units);
        state_ = State::raw;
        return Step::again;
    }
    put(regular, units);
    put(byte, units);
    state_ = State::regular;
    return Step::taken;
}

PostScriptReading::Step PostScriptReading::read_regular(uint8_t byte, std::vector<ReadUnit>& units)
{
    if (is_regular(byte)) {
        put(byte, units);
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

PostScriptReading::Step PostScriptReading::read_header_test(uint8_t byte, std::vector<ReadUnit>& units)
{
    static constexpr char rest[] = "!PS";
    if (byte != static_cast<uint8_t>(rest[header_matched_])) {
        state_ = State::comment;
        return Step::again;
    }
    if (++header_matched_ == 3) {
        put(header, units);
        state_ = State::header;
    }
    return Step::taken;
}

PostScriptReading::Step PostScriptReading::read_header(uint8_t byte, std::vector<ReadUnit>& units)
{
    if (byte == '\r' || byte == '\n' || byte == '\f') {
        put(header_end, units);
        state_ = State::idle;
    } else {
        put(header_byte + byte, units);
    }
    return Step::taken;
}

PostScriptReading::Step PostScriptReading::read_slash(uint8_t byte, std::vector<ReadUnit>& units)
{
    state_ = State::regular;
    if (byte == '/') {
        put(immediate, units);
        return Step::taken;
    }
    put(literal, units);
    return Step::again;
}

PostScriptReading::Step PostScriptReading::read_string(uint8_t byte, std::vector<ReadUnit>& units)
{
    switch (byte) {
    case '(': ++depth_; put(byte, units); break;
    case ')':
        if (--depth_ == 0) {
            state_ = State::idle;
        } else {
            put(byte, units);
        }
        break;
    case '\\': state_ = State::string_escape; break;
    case '\r': put('\n', units); state_ = State::string_after_cr; break;
    default: put(byte, units); break;
    }
    return Step::taken;
}

PostScriptReading::Step PostScriptReading::read_escape(uint8_t byte, std::vector<ReadUnit>& units)
{
    state_ = State::string;
    switch (byte) {
    case 'n': put('\n', units); break;
    case 'r': put('\r', units); break;
    case 't': put('\t', units); break;
    case 'b': put('\b', units); break;
    case 'f': put('\f', units); break;
    case '\r': state_ = State::string_escape_cr; break; // backslash + line end: nothing
    case '\n': break;
    default:
        if (byte >= '0' && byte <= '7') {
            octal_ = byte - '0';
            octal_digits_ = 1;
            state_ = State::string_octal;
        } else {
            put(byte, units); // \\ \( \) and any unknown escape: the byte itself
        }
        break;
    }
    return Step::taken;
}

PostScriptReading::Step PostScriptReading::read_octal(uint8_t byte, std::vector<ReadUnit>& units)
{
    if (byte >= '0' && byte <= '7' && octal_digits_ < 3) {
        octal_ = octal_ * 8 + (byte - '0');
        if (++octal_digits_ < 3) return Step::taken;
        put(octal_ & 0xFF, units);
        state_ = State::string;
        return Step::taken;
    }
    put(octal_ & 0xFF, units);
    state_ = State::string;
    return Step::again;
}

PostScriptReading::Step PostScriptReading::take_lf_after_cr(uint8_t byte, State next)
{
    state_ = next;
    return byte == '\n' ? Step::taken : Step::again;
}

PostScriptReading::Step PostScriptReading::read_less(uint8_t byte, std::vector<ReadUnit>& units)
{
    if (byte == '<') {
        put(dict_open, units);
        state_ = State::idle;
        return Step::taken;
    }
    put(string, units);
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

PostScriptReading::Step PostScriptReading::read_hex_string(uint8_t byte, std::vector<ReadUnit>& units)
{
    if (is_hex_white(byte)) return Step::taken;
    if (byte == '>') {
        if (high_nibble_ >= 0) put(static_cast<uint16_t>(high_nibble_ << 4), units);
        state_ = State::idle;
        return Step::taken;
    }
    const int value = hex_value(byte);
    if (value < 0) {
        fail(bad_hex, units);
        return Step::again;
    }
    if (high_nibble_ < 0) {
        high_nibble_ = static_cast<int16_t>(value);
    } else {
        put(static_cast<uint16_t>(high_nibble_ << 4 | value), units);
        high_nibble_ = -1;
    }
    return Step::taken;
}

PostScriptReading::Step PostScriptReading::read_ascii85(uint8_t byte, std::vector<ReadUnit>& units)
{
    const bool data = state_ == State::ascii85_data;
    if (is_hex_white(byte)) return Step::taken;
    if (byte == '~') {
        state_ = data ? State::ascii85_data_tilde : State::ascii85_string_tilde;
        return Step::taken;
    }
    if (byte == 'z' && group_count_ == 0) {
        for (int i = 0; i < 4; ++i) put(0, units);
        return Step::taken;
    }
    if (byte < '!' || byte > 'u') {
        fail(bad_ascii85, units);
        return Step::again;
    }
    group_ = group_ * 85 + (byte - '!');
    if (++group_count_ == 5) ascii85_group_done(units);
    return Step::taken;
}

// A group of five digits is whole: puts its four bytes, or the error when
// its value does not fit.
void PostScriptReading::ascii85_group_done(std::vector<ReadUnit>& units)
{
    if (group_ > 0xFFFFFFFFu) {
        fail(bad_ascii85, units);
        return;
    }
    for (int shift = 24; shift >= 0; shift -= 8) put((group_ >> shift) & 0xFF, units);
    group_ = 0;
    group_count_ = 0;
}

PostScriptReading::Step PostScriptReading::read_ascii85_tilde(uint8_t byte, std::vector<ReadUnit>& units)
{
    if (is_hex_white(byte)) return Step::taken;
    if (byte != '>' || group_count_ == 1) {
        fail(bad_ascii85, units);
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
            fail(bad_ascii85, units);
            return Step::taken;
        }
        for (uint8_t i = 0; i < bytes; ++i) put((group_ >> (24 - 8 * i)) & 0xFF, units);
        group_ = 0;
        group_count_ = 0;
    }
    if (state_ == State::ascii85_data_tilde) put(data_end, units);
    state_ = State::idle;
    return Step::taken;
}

PostScriptReading::Step PostScriptReading::read_hex_data(uint8_t byte, std::vector<ReadUnit>& units)
{
    if (is_hex_white(byte)) return Step::taken;
    const int value = hex_value(byte);
    if (value >= 0) {
        put(static_cast<uint16_t>(value), units);
        return Step::taken;
    }
    state_ = State::idle;
    if (byte == '>') {
        put(hex_end_marker, units);
        put(data_end, units);
        return Step::taken;
    }
    put(data_end, units);
    return Step::again;
}

PostScriptReading::Step PostScriptReading::read_lines(uint8_t byte, std::vector<ReadUnit>& units)
{
    line_start_ = false;
    if (byte == '\r') {
        put(line_end, units);
        state_ = State::lines_after_cr;
        line_start_ = true;
    } else if (byte == '\n') {
        put(line_end, units);
        line_start_ = true;
    } else {
        put(byte, units);
    }
    return Step::taken;
}

void PostScriptReading::fail(uint16_t reason, std::vector<ReadUnit>& units)
{
    // The interpreter stops at a scan error; what follows is compared as it
    // is, for nothing tells what it would mean.
    put(error, units);
    put(reason, units);
    put(raw, units);
    state_ = State::raw;
}

bool PostScriptReading::at_turn() const
{
    return state_ == State::idle || (state_ == State::lines && line_start_);
}

bool PostScriptReading::in_open_token() const
{
    return state_ == State::regular || state_ == State::comment || state_ == State::slash;
}

void PostScriptReading::end_open_token()
{
    if (state_ == State::slash) return; // "/" alone: left to read as it comes
    state_ = State::idle;
}

bool PostScriptReading::in_lines() const
{
    return state_ == State::lines || state_ == State::lines_after_cr;
}

bool PostScriptReading::in_self_ending_data() const
{
    return state_ == State::hex_data || state_ == State::ascii85_data ||
           state_ == State::ascii85_data_tilde;
}

void PostScriptReading::begin_data(DataKind kind, std::vector<ReadUnit>& units)
{
    put(data_tag(kind), units);
    at_start_ = false;
    group_ = 0;
    group_count_ = 0;
    switch (kind) {
    case DataKind::hex: state_ = State::hex_data; break;
    case DataKind::ascii85: state_ = State::ascii85_data; break;
    case DataKind::lines: state_ = State::lines; line_start_ = true; break;
    }
}

void PostScriptReading::end_lines(std::vector<ReadUnit>& units)
{
    put(data_end, units);
    state_ = State::idle;
}

void PostScriptReading::finish(std::vector<ReadUnit>& units)
{
    switch (state_) {
    case State::header: put(header_end, units); break;
    case State::slash: put(literal, units); break;
    case State::string_octal:
        put(octal_ & 0xFF, units);
        fail(end_in_string, units);
        break;
    case State::string: case State::string_escape: case State::string_after_cr:
    case State::string_escape_cr: case State::less: case State::hex_string:
    case State::ascii85_string: case State::ascii85_string_tilde:
        fail(end_in_string, units);
        break;
    case State::greater: fail(unmatched_close, units); break;
    case State::hex_data: put(data_end, units); break;
    case State::ascii85_data: case State::ascii85_data_tilde: fail(end_in_data, units); break;
    default: break;
    }
    put(end_of_file, units);
}
