// The bytes of a counted stream, converted line by line: line ends to
// CR LF, breaks where the data allows one, the inline images of PDF
// content followed to their ASCII85 end.
#include "engine/convert/counted_stream.h"

#include <string_view>

#include "engine/core/postscript_chars.h"
#include "engine/marks/mark_watch.h"

namespace {

// The bytes that content may hold as they are: printable ASCII and white
// space. Anything else is binary, which no rule may touch.
bool is_text(unsigned char c) { return (c >= 0x20 && c < 0x7F) || is_white(static_cast<char>(c)); }

}  // namespace

CountedStreamBody::CountedStreamBody(StreamKind kind, uint16_t line_length)
    : kind(kind), room(static_cast<uint16_t>(line_length - 2)),
      mode(kind == StreamKind::content ? Mode::code : Mode::a85_data)
{
}

GiveUp CountedStreamBody::take(unsigned char b)
{
    const char c = static_cast<char>(b);
    if (c == LF && after_cr) {
        after_cr = false;
        return GiveUp::none;
    }
    after_cr = c == CR;
    if (!is_text(b)) return GiveUp::counted_binary;
    GiveUp why = GiveUp::none;
    if (kind == StreamKind::hex)
        why = take_hex(c);
    else if (mode == Mode::a85_data || mode == Mode::after_a85)
        why = take_ascii85(c);
    else
        why = take_content(c);
    if (why != GiveUp::none) return why;
    if (out.size() > max_counted_stream) return GiveUp::counted_too_long;
    return fit();
}

GiveUp CountedStreamBody::finish()
{
    out += line;
    line.clear();
    return out.size() > max_counted_stream ? GiveUp::counted_too_long : GiveUp::none;
}

// ASCII85 data, of the whole stream or of an inline image: a line end may
// go anywhere but inside its "~>".
GiveUp CountedStreamBody::take_ascii85(char c)
{
    if (c == CR || c == LF) {
        end_line();
        return GiveUp::none;
    }
    if (mode == Mode::after_a85) {
        if (!is_white(c)) return GiveUp::counted_binary;
        push(' ', true);
        return GiveUp::none;
    }
    if (tilde) {
        tilde = false;
        if (c != '>') return GiveUp::counted_binary;
        push(c, false);
        mode = kind == StreamKind::content ? Mode::code : Mode::after_a85;
        return GiveUp::none;
    }
    if (c == '~') {
        tilde = true;
        push(c, true);
        return GiveUp::none;
    }
    if (is_white(c)) {
        push(' ', true);
        return GiveUp::none;
    }
    if (!is_ascii85_digit(c)) return GiveUp::counted_binary;
    push(c, true);
    return GiveUp::none;
}

GiveUp CountedStreamBody::take_hex(char c)
{
    if (c == CR || c == LF) {
        end_line();
        return GiveUp::none;
    }
    if (is_white(c)) {
        push(' ', true);
        return GiveUp::none;
    }
    if (mode == Mode::after_a85 || !(is_hex_digit(c) || c == '>')) return GiveUp::counted_binary;
    if (c == '>') mode = Mode::after_a85;
    push(c, true);
    return GiveUp::none;
}

// PDF content, which the program runs as PostScript: strings, hexadecimal
// strings, comments and the words BI ... ID that begin an inline image.
GiveUp CountedStreamBody::take_content(char c)
{
    const char prev = line.empty() ? ' ' : line.back();
    switch (mode) {
    case Mode::comment:
        if (c == CR || c == LF || c == FF) {
            mode = Mode::code;
            end_line();
        } else {
            push(c == TAB ? ' ' : c, false);
        }
        return GiveUp::none;
    case Mode::string:
        if (c == CR || c == LF) {
            end_line();
            escape = 0;
            return GiveUp::none;
        }
        if (escape == 1) {
            // A tab behind a backslash stands for itself: written as \t.
            escape = is_octal(c) ? 2 : 0;
            push(c == TAB ? 't' : c, false, true);
            return GiveUp::none;
        }
        if (escape >= 2 && is_octal(c)) {
            escape = escape == 3 ? 0 : 3;
            push(c, false, true);
            return GiveUp::none;
        }
        escape = 0;
        if (c == TAB) {
            // The string keeps its byte: written as an escape.
            push('\\', true, true);
            push('t', false, true);
            return GiveUp::none;
        }
        push(c, true, true);
        if (c == '\\')
            escape = 1;
        else if (c == '(')
            ++string_depth;
        else if (c == ')' && --string_depth == 0)
            mode = Mode::code;
        return GiveUp::none;
    case Mode::hex_string:
        if (c == CR || c == LF) {
            end_line();
            return GiveUp::none;
        }
        if (hex_fresh) {
            // "<<" begins a dictionary, "<~" an ASCII85 string.
            hex_fresh = false;
            if (c == '<' || c == '~') {
                mode = c == '<' ? Mode::code : Mode::a85_string;
                tilde = false;
                push(c, false);
                return GiveUp::none;
            }
        }
        if (c == '>') mode = Mode::code;
        push(is_white(c) ? ' ' : c, true);
        return GiveUp::none;
    case Mode::a85_string:
        if (c == CR || c == LF) {
            end_line();
            return GiveUp::none;
        }
        if (tilde && c == '>') mode = Mode::code;
        tilde = c == '~';
        push(c == TAB ? ' ' : c, false);
        return GiveUp::none;
    default: break;
    }
    // Code.
    if (is_white(c) || is_delimiter(c)) {
        end_word();
        if (image_data_next) {
            image_data_next = false;
            if (!is_white(c)) return GiveUp::counted_binary;
            if (c == CR || c == LF)
                end_line();
            else
                push(' ', true);
            mode = Mode::a85_data;
            tilde = false;
            return GiveUp::none;
        }
    }
    if (c == CR || c == LF) {
        end_line();
        return GiveUp::none;
    }
    const bool token_edge = is_white(c) || is_delimiter(c) || is_white(prev) || is_delimiter(prev);
    const bool joined = prev == '/' || (prev == '<' && (c == '<' || c == '~')) ||
                        (prev == '>' && c == '>');
    const bool may_break = token_edge && !joined && !line.empty();
    switch (c) {
    case '%': mode = Mode::comment; break;
    case '(':
        mode = Mode::string;
        string_depth = 1;
        escape = 0;
        break;
    case '<':
        mode = Mode::hex_string;
        hex_fresh = true;
        break;
    case '/': word = "/"; break;
    case '[':
        if (std::string_view(expects) != "F") expects = "";
        break;
    default:
        if (!is_white(c) && !is_delimiter(c)) word.push_back(c);
        break;
    }
    push(c == TAB || c == FF ? ' ' : c, may_break);
    return GiveUp::none;
}

// A word of content has ended: BI begins an inline image, whose /F must
// begin with ASCII85 for its data behind ID to be text.
void CountedStreamBody::end_word()
{
    if (word.empty()) return;
    const std::string w = std::move(word);
    word.clear();
    if (w == "BI") {
        in_image = true;
        image_a85 = false;
        expects = "";
        return;
    }
    if (!in_image) return;
    if (std::string_view(expects) == "F") {
        image_a85 = w == "/A85" || w == "/ASCII85Decode";
        expects = "";
    } else if (w == "/F" || w == "/Filter") {
        expects = "F";
    } else if (w == "ID") {
        in_image = false;
        if (image_a85) image_data_next = true;
        else binary_image = true;
    }
}

void CountedStreamBody::push(char c, bool break_before, bool in_string)
{
    if (break_before && !line.empty() && !in_string) plain_place = static_cast<uint16_t>(line.size());
    if (break_before && !line.empty()) {
        earlier_place = place;
        earlier_in_string = place_in_string;
        place = static_cast<uint16_t>(line.size());
        place_in_string = in_string;
    }
    line.push_back(c);
}

// A line longer than its room is broken at the last place that leaves
// its first part within the room: between tokens where there is one, else
// inside a string.
GiveUp CountedStreamBody::fit()
{
    if (binary_image) return GiveUp::counted_binary;
    while (line.size() > room) {
        uint16_t at = 0;
        bool in_string = false;
        if (plain_place > 0 && plain_place <= room) {
            at = plain_place;
        } else if (place > 0 && place + (place_in_string ? 1 : 0) <= room) {
            at = place;
            in_string = place_in_string;
        } else if (earlier_place > 0 && earlier_place + (earlier_in_string ? 1 : 0) <= room) {
            at = earlier_place;
            in_string = earlier_in_string;
        }
        if (at == 0) return GiveUp::no_break_place;
        out.append(line, 0, at);
        if (in_string) out.push_back('\\');
        out += "\r\n";
        ++line_count;
        line.erase(0, at);
        place = earlier_place = plain_place = 0;
    }
    return GiveUp::none;
}

void CountedStreamBody::end_line()
{
    out += line;
    out += "\r\n";
    ++line_count;
    line.clear();
    place = earlier_place = plain_place = 0;
}

namespace {

// Feeds the count bytes of the stream to body: first those in buf, which
// leave it, then those of the input.
GiveUp read_stream(Buffer& buf, ByteSource& in, uint32_t count, CountedStreamBody& body)
{
    uint32_t left = count;
    const uint16_t here = static_cast<uint16_t>(left < buf.length() ? left : buf.length());
    for (uint16_t i = 0; i < here; ++i) {
        const GiveUp why = body.take(static_cast<unsigned char>(buf.str()[i]));
        if (why != GiveUp::none) return why;
    }
    if (here > 0) {
        buf.rewind();
        buf.erase(here);
    }
    left -= here;
    while (left > 0) {
        uint16_t got = static_cast<uint16_t>(left < 4096 ? left : 4096);
        const char* run = in.peek_bytes(got);
        if (got == 0) return in.good() || in.eof() ? GiveUp::byte_counted : GiveUp::read_error;
        for (uint16_t i = 0; i < got; ++i) {
            if (run[i] == '\0') return GiveUp::nul_byte;
            const GiveUp why = body.take(static_cast<unsigned char>(run[i]));
            if (why != GiveUp::none) return why;
        }
        in.skip_bytes(got);
        left -= got;
    }
    return body.finish();
}

// Whether the count ended the stream where the file says it ends: a line
// end, the stream's last byte or the next, and then endstream.
GiveUp check_stream_end(Buffer& buf, ByteSource& in, bool ended_line)
{
    constexpr uint16_t look = 12;
    // A few bytes, taken one at a time: the passes' fill stays theirs.
    while (buf.length() < look && in.good()) {
        const int b = in.read_byte();
        if (b < 0) break;
        if (b == 0) {
            in.put_back('\0');
            return GiveUp::nul_byte;
        }
        buf.append_char(static_cast<char>(b));
    }
    if (!in.good() && !in.eof()) return GiveUp::read_error;
    buf.rewind();
    const std::string_view rest(buf.str(), buf.length());
    size_t at = 0;
    if (rest.substr(0, 2) == "\r\n")
        at = 2;
    else if (!rest.empty() && (rest[0] == CR || rest[0] == LF))
        at = 1;
    else if (!ended_line)
        return GiveUp::byte_counted;
    if (rest.substr(at, 9) != "endstream") return GiveUp::byte_counted;
    const size_t after = at + 9;
    if (after < rest.size() && !is_white(rest[after]) && !is_delimiter(rest[after]))
        return GiveUp::byte_counted;
    return GiveUp::none;
}

// The part with the new count: its digits and the blanks behind them are
// replaced by the number, padded with blanks to their width where it fits
// in them. The line may not grow beyond the line length.
bool recount(std::string& part, const CountedStreamStart& start, size_t length,
             uint16_t line_length)
{
    const std::string number = std::to_string(length);
    size_t width = start.digits;
    while (start.digits_at + width < part.size() && part[start.digits_at + width] == ' ') ++width;
    std::string field = number;
    if (field.size() < width) field.append(width - field.size(), ' ');
    part.replace(start.digits_at, width, field);
    return part.size() <= line_length;
}

DataMarkKind mark_kind(StreamKind kind)
{
    switch (kind) {
    case StreamKind::ascii85: return DataMarkKind::stream_ascii85;
    case StreamKind::hex: return DataMarkKind::stream_hex;
    case StreamKind::content: break;
    }
    return DataMarkKind::stream_content;
}

void write_all(ByteSink& out, const std::string& bytes)
{
    for (size_t at = 0; at < bytes.size() && out.good();) {
        const size_t n = bytes.size() - at < 0xFFFF ? bytes.size() - at : 0xFFFF;
        out.write_bytes(bytes.data() + at, static_cast<uint16_t>(n));
        at += n;
    }
}

}  // namespace

StreamWritten write_counted_stream(Buffer& buf, ByteSource& in, ByteSink& out,
                                   const CountedStreamStart& start, const Settings& settings,
                                   uint32_t& line_count, MarkWatch* watch)
{
    std::string part(buf.str(), buf.pos());
    buf.rewind();
    buf.erase(static_cast<uint16_t>(part.size()));
    CountedStreamBody body(start.kind, settings.line_length);
    GiveUp why = read_stream(buf, in, start.count, body);
    if (why == GiveUp::none) why = check_stream_end(buf, in, body.ended_line());
    if (why == GiveUp::none && !recount(part, start, body.bytes().size(), settings.line_length))
        why = GiveUp::byte_counted;
    if (why != GiveUp::none) return StreamWritten{why, false};
    if (watch != nullptr)
        watch->counted_stream(part.size(), start.digits_at, body.bytes().size(), mark_kind(start.kind));
    write_all(out, part);
    write_all(out, body.bytes());
    line_count += 1 + body.lines();
    return StreamWritten{GiveUp::none, !out.good()};
}
