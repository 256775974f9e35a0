// The bytes of a counted stream, converted line by line: line ends to
// CR LF, breaks where the data allows one, the inline images of PDF
// content followed to their ASCII85 end.
#include "engine/convert/counted_stream.h"

#include <cstring>
#include <string_view>

#include "engine/core/postscript_chars.h"
#include "engine/marks/mark_watch.h"

namespace {

// Whether a reader in code stands between tokens behind c: a word, a
// literal's slash and an angle may go on in the next byte.
bool leaves_no_token_begun(char c)
{
    return !is_word_char(c) && c != '/' && c != '<' && c != '>';
}

// The bytes that content may hold as they are: printable ASCII and white
// space. Anything else is binary, which no rule may touch.
bool is_text(unsigned char c) { return (c >= 0x20 && c < 0x7F) || is_white(static_cast<char>(c)); }

// Whether a line end may go between two bytes of code: between two
// tokens, but not behind a '/' nor inside "<<", "<~" or ">>". (No NUL
// reaches a stream's body: a byte that is no word's is white space or a
// delimiter.)
inline bool may_break_between(char prev, char c)
{
    const bool token_edge = !is_word_char(c) || !is_word_char(prev);
    const bool joined = prev == '/' || (prev == '<' && (c == '<' || c == '~')) ||
                        (prev == '>' && c == '>');
    return token_edge && !joined;
}

bool is_printable(char c) { return c >= ' ' && c < 0x7F; }

// The end of the run from k on of printable bytes that change nothing
// inside a string (no backslash, no parenthesis) or a hexadecimal string
// (no '>').
size_t run_end(const char* p, size_t k, size_t end, bool string)
{
    if (string) {
        while (k < end && is_printable(p[k]) && p[k] != '\\' && p[k] != '(' && p[k] != ')') ++k;
    } else {
        while (k < end && is_printable(p[k]) && p[k] != '>') ++k;
    }
    return k;
}

// Where a byte of a code walk stands: code, the byte behind a '<' of code
// (the second of "<<", or the first of a hexadecimal string), a string, a
// hexadecimal string; with the depth of a string's parentheses.
enum class WalkIn : uint8_t { code, double_angle, hex_begins, string, hex };
struct WalkPlace {
    WalkIn in = WalkIn::code;
    int depth = 0;
};

// Takes c = p[k] (of n bytes held) behind prev into where the walk stands,
// and says whether a line may break before it and whether it stands in a
// string. False where the walk must end before c: an escape, a comment,
// an ASCII85 string, or a '<' whose next byte is not held.
[[gnu::always_inline]] inline bool walk_step(WalkPlace& w, const char* p, size_t k, size_t n, char prev,
                                             bool& place, bool& in_string)
{
    const char c = p[k];
    place = true;
    in_string = false;
    switch (w.in) {
    case WalkIn::string:
        if (c == '\\') return false;
        if (c == '(') ++w.depth;
        if (c == ')' && --w.depth == 0) w.in = WalkIn::code;
        in_string = true;
        break;
    case WalkIn::double_angle:
        place = false;
        w.in = WalkIn::code;
        break;
    case WalkIn::hex_begins:
    case WalkIn::hex: w.in = c == '>' ? WalkIn::code : WalkIn::hex; break;
    case WalkIn::code:
        if (c == '%') return false;
        place = may_break_between(prev, c);
        if (c == '(') {
            w.in = WalkIn::string;
            w.depth = 1;
        } else if (c == '<') {
            if (k + 1 >= n || p[k + 1] == '~') return false;
            w.in = p[k + 1] == '<' ? WalkIn::double_angle : WalkIn::hex_begins;
        }
        break;
    }
    return true;
}

}  // namespace

CountedStreamBody::CountedStreamBody(StreamKind kind, uint16_t line_length, bool seven_bit)
    : kind(kind), room(static_cast<uint16_t>(line_length - 2)), seven_bit(seven_bit),
      r(fresh_reading())
{
}

CountedStreamBody::CountedStreamBody(StreamKind kind, uint16_t line_length, bool seven_bit,
                                     const Reading& reading)
    : kind(kind), room(static_cast<uint16_t>(line_length - 2)), seven_bit(seven_bit), r(reading)
{
    line_start_plain = reads_plain_code();
    if (!line_start_plain) start_reading = r;
}

CountedStreamBody::Reading CountedStreamBody::fresh_reading() const
{
    Reading fresh;
    fresh.data = kind == StreamKind::content ? Data::none : Data::ascii85;
    return fresh;
}

// Whether what the body has read is what a fresh body stands in: content's
// code, no inline image under way.
bool CountedStreamBody::reads_plain_code() const
{
    return kind == StreamKind::content && r.data == Data::none &&
           r.tokens.where() == Lexical::code && !r.tokens.after_angle() && !r.in_image &&
           !r.image_data_next;
}

GiveUp CountedStreamBody::take(unsigned char b)
{
    const char c = static_cast<char>(b);
    if (c == LF && r.after_cr) {
        r.after_cr = false;
        return GiveUp::none;
    }
    r.after_cr = c == CR;
    if (!is_text(b)) return GiveUp::counted_binary;
    GiveUp why = GiveUp::none;
    if (kind == StreamKind::hex)
        why = take_hex(c);
    else if (r.data != Data::none)
        why = take_ascii85(c);
    else
        why = take_content(c);
    if (why != GiveUp::none) return why;
    return after_piece();
}

GiveUp CountedStreamBody::take_run(const char* p, size_t n, size_t& at)
{
    size_t i = 0;
    while (i < n) {
        GiveUp why = GiveUp::none;
        CodeWalk walk;
        // The LF of a CR LF whose CR ended a line is take()'s to pass over,
        // and so is the byte behind output grown too long, which gives the
        // stream up there.
        const bool pieces = !(r.after_cr && p[i] == LF) && out.size() <= max_counted_stream;
        if (pieces && code_pieces()) walk = walk_code(p + i, n - i, n - i);
        size_t k = walk.length + walk.line_end;
        if (k > 0)
            why = take_code_piece(p + i, n - i, walk, k);
        else if (pieces && (k = plain_ascii85(p + i, n - i)) > 0)
            why = take_ascii85_piece(p + i, k);
        if (why == GiveUp::none && k == 0) {
            k = 1;
            why = take(static_cast<unsigned char>(p[i]));
        }
        if (why != GiveUp::none) {
            // A piece gives up only at its last byte, where the line grew
            // beyond its room or the output too long.
            at = i + k - 1;
            return why;
        }
        i += k;
    }
    at = n;
    return GiveUp::none;
}

// Where plain content may go a piece at a time (walk_code): in code,
// outside inline images, the angle's next byte and a binary image.
bool CountedStreamBody::code_pieces() const
{
    return kind == StreamKind::content && r.data == Data::none &&
           r.tokens.where() == Lexical::code && !r.tokens.after_angle() && !r.in_image &&
           !r.image_data_next && !r.binary_image;
}

// Content from code on, as take_content() would push it byte by byte: code
// (a place where may_break_between() says), strings in parentheses without
// escapes (a place before each byte, with a backslash), hexadecimal
// strings (a place before each byte) and "<<" (none between its two).
// The walk stops at a byte no text holds or that some rule rewrites (a
// tab, a form feed), a comment, an escape, an ASCII85 string, a '<' whose
// next byte the span does not hold (n bytes), and where the line is one
// byte beyond its room, or at stop; it takes the line end behind it in
// code, a string or a hexadecimal string. It keeps the last two places, as
// push() would.
CountedStreamBody::CodeWalk CountedStreamBody::walk_code(const char* p, size_t n, size_t stop) const
{
    const size_t most = room + 1u - line.size();
    const size_t end = stop < most ? stop : most;
    const auto at = [&](size_t k) { return static_cast<uint16_t>(line.size() + k); };
    CodeWalk walk;
    WalkPlace w;
    char prev = line.empty() ? ' ' : line.back();
    size_t k = 0;
    while (k < end) {
        const char c = p[k];
        if (!is_printable(c)) break;
        // Runs that hold no rule's byte: inside strings every byte is a
        // place, of which the last two count; the rest of a word has none.
        if (w.in == WalkIn::string || w.in == WalkIn::hex) {
            const size_t j = run_end(p, k, end, w.in == WalkIn::string);
            if (j > k) {
                for (size_t x = j - k > 2 ? j - 2 : k; x < j; ++x)
                    walk.note(at(x), true, w.in == WalkIn::string);
                prev = p[j - 1];
                k = j;
                continue;
            }
        } else if (w.in == WalkIn::code && is_word_char(c) && is_word_char(prev)) {
            while (k < end && is_printable(p[k]) && is_word_char(p[k])) ++k;
            prev = p[k - 1];
            continue;
        }
        bool place = true;
        bool in_string = false;
        if (!walk_step(w, p, k, n, prev, place, in_string)) break;
        walk.note(at(k), place, in_string);
        prev = c;
        ++k;
        if (w.in == WalkIn::code && leaves_no_token_begun(c)) walk.clean = k;
    }
    // A line end in code or a string ends the line there as the byte
    // would, and inside a hexadecimal string too, where the reader passes it.
    if (k < end && (p[k] == CR || p[k] == LF) && w.in != WalkIn::double_angle && w.in != WalkIn::hex_begins)
        walk.line_end = p[k] == CR && k + 1 < n && p[k + 1] == LF ? 2 : 1;
    walk.in_code = w.in == WalkIn::code;
    return walk.ended(k);
}

// The same for ASCII85 data under way (the stream's, or an inline
// image's): its characters without '~', each a place to break before.
size_t CountedStreamBody::plain_ascii85(const char* p, size_t n) const
{
    if (kind == StreamKind::hex || r.data != Data::ascii85 || r.tilde) return 0;
    const size_t most = room + 1u - line.size();
    size_t k = 0;
    while (k < n && k < most && p[k] != '~' && is_ascii85_digit(p[k])) ++k;
    return k;
}

// The n bytes of content that walk took: read by the token reader in one
// span (its words say what an inline image holds, as byte by byte), pushed
// with the places to break at that each byte would have given. A word that
// begins an inline image (BI) ends the piece where it ends: n becomes the
// bytes taken, and the image goes byte by byte.
GiveUp CountedStreamBody::take_code_piece(const char* p, size_t avail, CodeWalk walk, size_t& n)
{
    if (!reader_may_pass(p, walk)) {
        uint16_t i = reader_may_pass_to(p, walk);
        Token token;
        while (r.tokens.next(p, i, static_cast<uint16_t>(n), token)) {
            note_token(token);
            if (r.in_image) {
                n = i;
                walk = walk_code(p, avail, n);
                break;
            }
        }
    }
    if (walk.plain_at > 0) plain_place = walk.plain_at;
    for (int k = 0; k < walk.places; ++k) note_place(walk.at[k], walk.in_string[k]);
    line.append(p, walk.length);
    n = walk.length + walk.line_end;
    if (walk.line_end == 0) {
        if (walk.length > 0) r.after_cr = false;
        return after_piece();
    }
    end_line();
    r.after_cr = p[n - 1] == CR;
    if (out.size() <= max_counted_stream) return GiveUp::none;
    // Grown too long at the line end's first byte, where take() would stop.
    n = walk.length + 1;
    return GiveUp::counted_too_long;
}

// Whether the token reader may pass the piece unread: it stands between
// tokens, the piece ends in code with its line end or a byte that leaves
// no token begun (which the reader would come back to the same way) and
// holds no BI, whose word begins an inline image.
bool CountedStreamBody::reader_may_pass(const char* p, const CodeWalk& walk) const
{
    if (!r.tokens.between_tokens() || !walk.in_code || walk.length == 0) return false;
    if (walk.line_end == 0 && !leaves_no_token_begun(p[walk.length - 1])) return false;
    return std::string_view(p, walk.length).find("BI") == std::string_view::npos;
}

// Where it may not pass the whole piece, the bytes it may pass unread: those
// up to the walk's last place in code where no token was begun, when they
// hold no BI; the reader reads on from there.
uint16_t CountedStreamBody::reader_may_pass_to(const char* p, const CodeWalk& walk) const
{
    if (!r.tokens.between_tokens() || walk.clean == 0) return 0;
    if (std::string_view(p, walk.clean).find("BI") != std::string_view::npos) return 0;
    return static_cast<uint16_t>(walk.clean);
}

// n ASCII85 characters: each may have a line end before it.
GiveUp CountedStreamBody::take_ascii85_piece(const char* p, size_t n)
{
    r.after_cr = false;
    for (size_t k = n > 2 ? n - 2 : 0; k < n; ++k) {
        const auto at = static_cast<uint16_t>(line.size() + k);
        if (at > 0) note_place(at, false);
    }
    line.append(p, n);
    return after_piece();
}

// Most bytes leave the line within its room: fit() has nothing to do.
GiveUp CountedStreamBody::after_piece()
{
    if (out.size() > max_counted_stream) return GiveUp::counted_too_long;
    return line.size() > room || r.binary_image ? fit() : GiveUp::none;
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
    if (r.data == Data::ended) {
        if (!is_white(c)) return GiveUp::counted_binary;
        push(' ', true);
        return GiveUp::none;
    }
    if (r.tilde) {
        r.tilde = false;
        if (c != '>') return GiveUp::counted_binary;
        push(c, false);
        r.data = kind == StreamKind::content ? Data::none : Data::ended;
        return GiveUp::none;
    }
    if (c == '~') {
        r.tilde = true;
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
    if (r.data == Data::ended || !(is_hex_digit(c) || c == '>')) return GiveUp::counted_binary;
    if (c == '>') r.data = Data::ended;
    push(c, true);
    return GiveUp::none;
}

// PDF content, which the program runs as PostScript: the token reader says
// where each byte stands. Comments, strings and hexadecimal and ASCII85
// strings keep their bytes; the words BI ... ID begin an inline image.
GiveUp CountedStreamBody::take_content(char c)
{
    switch (r.tokens.where()) {
    case Lexical::comment: take_comment_byte(c); break;
    case Lexical::string: take_string_byte(c); break;
    case Lexical::hex_string: take_hex_string_byte(c); break;
    case Lexical::ascii85_string: take_ascii85_string_byte(c); break;
    case Lexical::code:
        if (!r.tokens.after_angle()) return take_code_byte(c);
        take_after_angle(c);
        break;
    }
    return GiveUp::none;
}

// Hands c to the token reader; the words it ends say what an inline image
// holds.
void CountedStreamBody::read_token_byte(char c)
{
    // Inside a hexadecimal string only its '>' changes where the reader stands.
    if (r.tokens.where() == Lexical::hex_string && c != '>') return;
    uint16_t i = 0;
    Token token;
    while (r.tokens.next(&c, i, 1, token)) note_token(token);
}

void CountedStreamBody::take_comment_byte(char c)
{
    read_token_byte(c);
    if (ends_comment(c))
        end_line();
    else
        push(c == TAB ? ' ' : c, false);
}

// A byte of a string: no cut parts an escape, and a tab keeps its byte,
// written as an escape (behind a backslash, as \t); so does a form feed
// with --seven-bit (\014).
void CountedStreamBody::take_string_byte(char c)
{
    const uint8_t escape = r.tokens.escape();
    read_token_byte(c);
    const bool escaped = c == TAB || (c == FF && seven_bit);
    if (c == CR || c == LF) {
        end_line();
    } else if (escape == 1) {
        if (escaped)
            push_escape_tail(c);
        else
            push(c, false, true);
    } else if (escape >= 2 && is_octal(c)) {
        push(c, false, true);
    } else if (escaped) {
        push('\\', true, true);
        push_escape_tail(c);
    } else {
        push(c, true, true);
    }
}

// The bytes of the escape of c (a tab, or a form feed) behind its
// backslash, which no break parts.
void CountedStreamBody::push_escape_tail(char c)
{
    for (const char t : std::string_view(c == TAB ? "t" : "014")) push(t, false, true);
}

void CountedStreamBody::take_hex_string_byte(char c)
{
    if (c == CR || c == LF) {
        end_line();
        return;
    }
    read_token_byte(c);
    push(is_white(c) ? ' ' : c, true);
}

// A line end inside an ASCII85 string breaks the line, and reaches no
// reader: a "~" before it still pairs with a ">" behind it.
void CountedStreamBody::take_ascii85_string_byte(char c)
{
    if (c == CR || c == LF) {
        end_line();
        return;
    }
    read_token_byte(c);
    push(c == TAB || (c == FF && seven_bit) ? ' ' : c, false);
}

// The byte behind a '<' of code: "<<" and "<~" stay whole; any other
// begins a hexadecimal string. A line end between them reaches no reader.
void CountedStreamBody::take_after_angle(char c)
{
    if (c == CR || c == LF) {
        end_line();
        return;
    }
    read_token_byte(c);
    if (c == '<' || c == '~')
        push(c, false);
    else
        push(is_white(c) ? ' ' : c, true);
}

// A byte of code: a line end may go between two tokens, but never behind
// a '/' nor inside "<<", "<~" or ">>". The white space behind the ID of an
// ASCII85 inline image begins its data.
GiveUp CountedStreamBody::take_code_byte(char c)
{
    const char prev = line.empty() ? ' ' : line.back();
    read_token_byte(c);
    if (r.image_data_next) return begin_image_data(c);
    if (c == CR || c == LF) {
        end_line();
        return GiveUp::none;
    }
    push(c == TAB || c == FF ? ' ' : c, may_break_between(prev, c) && !line.empty());
    return GiveUp::none;
}

GiveUp CountedStreamBody::begin_image_data(char c)
{
    r.image_data_next = false;
    if (!is_white(c)) return GiveUp::counted_binary;
    if (c == CR || c == LF)
        end_line();
    else
        push(' ', true);
    r.data = Data::ascii85;
    r.tilde = false;
    return GiveUp::none;
}

// A token of content: BI begins an inline image, whose /F must begin with
// ASCII85 for its data behind ID to be text. An immediate name //F is
// taken as the literal / and then /F.
void CountedStreamBody::note_token(const Token& token)
{
    switch (token.kind) {
    case TokenKind::other:
        if (token.text == "[" && std::string_view(r.expects) != "F") r.expects = "";
        return;
    case TokenKind::immediate:
        note_word(TokenKind::literal, "");
        note_word(TokenKind::literal, token.text);
        return;
    case TokenKind::name:
    case TokenKind::number:
    case TokenKind::literal: note_word(token.kind, token.text); return;
    default: return;
    }
}

void CountedStreamBody::note_word(TokenKind kind, std::string_view text)
{
    const bool literal = kind == TokenKind::literal;
    if (!literal && text == "BI") {
        r.in_image = true;
        r.image_a85 = false;
        r.expects = "";
        return;
    }
    if (!r.in_image) return;
    if (std::string_view(r.expects) == "F") {
        r.image_a85 = literal && (text == "A85" || text == "ASCII85Decode");
        r.expects = "";
    } else if (literal && (text == "F" || text == "Filter")) {
        r.expects = "F";
    } else if (!literal && text == "ID") {
        r.in_image = false;
        if (r.image_a85)
            r.image_data_next = true;
        else
            r.binary_image = true;
    }
}

void CountedStreamBody::push(char c, bool break_before, bool in_string)
{
    if (break_before && !line.empty()) note_place(static_cast<uint16_t>(line.size()), in_string);
    line.push_back(c);
}

// A line end may go at index at of line (with a backslash in a string).
void CountedStreamBody::note_place(uint16_t at, bool in_string)
{
    if (!in_string) plain_place = at;
    earlier_place = place;
    earlier_in_string = place_in_string;
    place = at;
    place_in_string = in_string;
}

// A line longer than its room is broken at the last place that leaves
// its first part within the room: between tokens where there is one, else
// inside a string.
GiveUp CountedStreamBody::fit()
{
    if (r.binary_image) return GiveUp::counted_binary;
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
        // The places behind the break stand in the rest of the line: a
        // rest that is still too long is broken at one of them.
        place = behind(place, at);
        earlier_place = behind(earlier_place, at);
        plain_place = behind(plain_place, at);
    }
    return GiveUp::none;
}

// Where a place behind a break at index at stands in the line's rest; 0
// (none) for one before it.
uint16_t CountedStreamBody::behind(uint16_t place_at, uint16_t at)
{
    return place_at > at ? static_cast<uint16_t>(place_at - at) : 0;
}

// A line of the input has ended: what the next one begins in is noted for
// the split hint, a copy only where it is not plain code.
void CountedStreamBody::end_line()
{
    out += line;
    out += "\r\n";
    ++line_count;
    line.clear();
    place = earlier_place = plain_place = 0;
    // ASCII85 and hexadecimal streams break anywhere: no hint asks.
    if (kind != StreamKind::content) return;
    line_start_plain = reads_plain_code();
    if (!line_start_plain) start_reading = r;
}

namespace {

// The bytes of the input's line that the stream is reading: the tail of
// what was taken before the current run, kept behind each run as far as
// it follows the run's last line end.
class LineTail {
public:
    void after_run(const char* run, uint16_t n)
    {
        const uint16_t from = after_last_line_end(run, n);
        if (from > 0) tail.clear();
        tail.append(run + from, n - from);
    }
    // The line's bytes up to index at of run, the byte that stopped it.
    std::string up_to(const char* run, uint16_t at) const
    {
        const uint16_t from = after_last_line_end(run, at);
        return (from > 0 ? std::string() : tail) + std::string(run + from, at - from);
    }

private:
    static uint16_t after_last_line_end(const char* run, uint16_t n)
    {
        uint16_t i = n;
        while (i > 0 && run[i - 1] != CR && run[i - 1] != LF) --i;
        return i;
    }
    std::string tail;
};

// Where a stream's reading stopped short of its count: why, and the bytes
// of the input's line up to the byte that stopped it.
struct StreamStop {
    GiveUp why = GiveUp::none;
    std::string line;
};

// Feeds the count bytes of the stream to body: first those in buf, which
// leave it, then those of the input. Where a byte gives the file up, the
// reading stands at it (buf begins with it, or the input does), so that
// the message names its line.
// The reading stops at byte i of what buf holds, which then begins there.
[[gnu::noinline]] StreamStop stop_in_buffer(GiveUp why, const LineTail& tail, Buffer& buf, uint16_t i)
{
    StreamStop stop{why, tail.up_to(buf.str(), i)};
    buf.rewind();
    buf.erase(i);
    return stop;
}

// The reading stops at byte i of the run of the input, where it then stands.
[[gnu::noinline]] StreamStop stop_in_input(GiveUp why, const LineTail& tail, ByteSource& in,
                                           const char* run, uint16_t i)
{
    StreamStop stop{why, tail.up_to(run, i)};
    in.skip_bytes(i);
    return stop;
}

StreamStop read_stream(Buffer& buf, ByteSource& in, uint32_t count, CountedStreamBody& body)
{
    uint32_t left = count;
    LineTail tail;
    const uint16_t here = static_cast<uint16_t>(left < buf.length() ? left : buf.length());
    size_t at = 0;
    const GiveUp why = body.take_run(buf.str(), here, at);
    if (why != GiveUp::none) return stop_in_buffer(why, tail, buf, static_cast<uint16_t>(at));
    tail.after_run(buf.str(), here);
    if (here > 0) {
        buf.rewind();
        buf.erase(here);
    }
    left -= here;
    while (left > 0) {
        uint16_t got = static_cast<uint16_t>(left < 4096 ? left : 4096);
        const char* run = in.peek_bytes(got);
        if (got == 0) return {in.good() || in.eof() ? GiveUp::byte_counted : GiveUp::read_error, ""};
        // Up to a NUL, which no stream may hold, the bytes of the run go to
        // body as they are.
        const void* nul = std::memchr(run, '\0', got);
        const auto plain = static_cast<uint16_t>(nul == nullptr ? got : static_cast<const char*>(nul) - run);
        size_t at = 0;
        const GiveUp why = body.take_run(run, plain, at);
        if (why != GiveUp::none) return stop_in_input(why, tail, in, run, static_cast<uint16_t>(at));
        if (nul != nullptr) return stop_in_input(GiveUp::nul_byte, tail, in, run, plain);
        tail.after_run(run, got);
        in.skip_bytes(got);
        left -= got;
    }
    return {body.finish(), ""};
}

// The rest of the input's line from the reading place, up to its line end,
// which stays unread (the file is given up behind it).
std::string rest_of_line(Buffer& buf, ByteSource& in)
{
    std::string rest(buf.str(), buf.length());
    const size_t end = rest.find_first_of("\r\n");
    if (end != std::string::npos) return rest.substr(0, end);
    while (in.good() && rest.size() <= max_line_length) {
        uint16_t n = UINT16_MAX;
        const char* run = in.peek_bytes(n);
        if (n == 0) break;
        uint16_t k = 0;
        while (k < n && run[k] != CR && run[k] != LF) ++k;
        rest.append(run, k);
        in.skip_bytes(k);
        if (k < n) break;
    }
    return rest;
}

// The body that tries a line at other lengths: the stream's kind, its
// --seven-bit, and what the body had read where the line began.
struct TrialBody {
    StreamKind kind;
    bool seven_bit;
    CountedStreamBody::Reading start;
};

// Whether the body's rules break line at length.
bool body_breaks(const std::string& line, const TrialBody& body, uint16_t length)
{
    CountedStreamBody trial(body.kind, length, body.seven_bit, body.start);
    for (const char c : line)
        if (trial.take(static_cast<unsigned char>(c)) == GiveUp::no_break_place) return false;
    return true;
}

// The least line length at which the body breaks line: the lengths just
// above the one that failed one by one, then halving the range, as the
// split hint of the passes looks (a greater length breaks a line at least
// as well). 0 when none up to the longest does.
uint16_t least_body_length(const std::string& line, const TrialBody& body, uint16_t failed)
{
    const uint32_t one_by_one = 256;
    uint32_t low = failed;
    for (uint32_t length = low + 1; length <= max_line_length && length <= low + one_by_one; ++length)
        if (body_breaks(line, body, static_cast<uint16_t>(length)))
            return static_cast<uint16_t>(length);
    low += one_by_one;
    if (low >= max_line_length || !body_breaks(line, body, max_line_length)) return 0;
    uint32_t high = max_line_length;
    while (high - low > 1) {
        const uint32_t mid = low + (high - low) / 2;
        (body_breaks(line, body, static_cast<uint16_t>(mid)) ? high : low) = mid;
    }
    return static_cast<uint16_t>(high);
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

// A line of the stream that no break shortens: the output line in hand,
// and with hint the least line length that breaks the input's line.
StreamWritten unbroken_line(Buffer& buf, ByteSource& in, const CountedStreamBody& body,
                            const StreamStop& stop, const CountedStreamStart& start,
                            const Settings& settings, bool hint)
{
    StreamWritten w = StreamWritten::ended(GiveUp::no_break_place);
    w.unbroken = body.line_in_hand();
    if (!hint) return w;
    const std::string line = stop.line + rest_of_line(buf, in);
    const TrialBody trial{start.kind, settings.seven_bit, body.line_start()};
    w.least = least_body_length(line, trial, settings.line_length);
    return w;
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
                                   uint32_t& line_count, MarkWatch* watch, bool hint)
{
    std::string part(buf.str(), buf.pos());
    buf.rewind();
    buf.erase(static_cast<uint16_t>(part.size()));
    CountedStreamBody body(start.kind, settings.line_length, settings.seven_bit);
    StreamStop stop = read_stream(buf, in, start.count, body);
    if (stop.why == GiveUp::no_break_place) return unbroken_line(buf, in, body, stop, start, settings, hint);
    GiveUp why = stop.why;
    if (why == GiveUp::none) why = check_stream_end(buf, in, body.ended_line());
    if (why == GiveUp::none && !recount(part, start, body.bytes().size(), settings.line_length))
        why = GiveUp::byte_counted;
    if (why != GiveUp::none) return StreamWritten::ended(why);
    if (watch != nullptr)
        watch->counted_stream(part.size(), start.digits_at, body.bytes().size(), mark_kind(start.kind));
    write_all(out, part);
    write_all(out, body.bytes());
    line_count += 1 + body.lines();
    return StreamWritten::ended(GiveUp::none, !out.good());
}
