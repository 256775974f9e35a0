// The line scanner: rewrites the first line of the buffered data in place
// and keeps its ScanState (paren_level, in_comment, in_ascii85, in_hex,
// keep_comments) up to date.
#include "engine/convert/line_scanner.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/core/fast_path.h"
#include "engine/core/postscript_chars.h"

namespace {

// The character under the cursor, read without taking a way to write it,
// so that the Buffer's next edit need not look through its text for a NUL.
char under_cursor(const Buffer& buf)
{
    return buf[buf.pos()];
}

// What passing a character does to the level: +1 for '(', -1 for ')', 0
// for a plain character; rule_here for a character that some other rule may
// apply to, for the NUL that ends the Buffer's text and for the backslash,
// which decides whether the character behind it is escaped. The bytes of
// the scanner's WatchSet count in bits of their own above the level's, for
// free in the same sum.
constexpr int64_t rule_here = 2;
constexpr int level_bits = 20;  // more than a Buffer's 16-bit length
constexpr uint64_t level_mask = (uint64_t{1} << level_bits) - 1;

// The step of watched byte k: one in its count's bits.
constexpr int64_t watch_step(int k)
{
    return int64_t{1} << (level_bits * (k + 1));
}

// The steps of the bytes that every scan knows: those of the rules and the
// parentheses, made once; with seven_bit every byte outside printable ASCII
// is a rule's too (in a string it is written as an escape, elsewhere it
// stays only as a blank).
struct RuleSteps {
    int64_t step[256] = {};
    constexpr explicit RuleSteps(bool seven_bit)
    {
        for (int c = 0; c < 256; ++c)
            if (is_pass_rule_byte(static_cast<unsigned char>(c)) ||
                (seven_bit && !is_printable_ascii(static_cast<char>(c))))
                step[c] = rule_here;
        step[static_cast<unsigned char>('(')] = 1;
        step[static_cast<unsigned char>(')')] = -1;
    }
};
constexpr RuleSteps rule_steps{false};
constexpr RuleSteps seven_bit_rule_steps{true};

// A scanner's steps: the rules' and the parentheses', and its watched
// bytes where neither is theirs. Made for each file: a copy, not a pass
// over every byte's rules.
void make_steps(int64_t (&step)[256], WatchSet watch, bool seven_bit)
{
    const RuleSteps& rules = seven_bit ? seven_bit_rule_steps : rule_steps;
    std::memcpy(step, rules.step, sizeof step);
    for (int k = 0; k < 2; ++k) {
        const auto w = static_cast<unsigned char>(watch.bytes[k]);
        if (w != '\0' && rules.step[w] == 0) step[w] = watch_step(k);
    }
}

// The level's change that a sum holds in its low bits, as a signed number.
int32_t level_change(uint64_t sum)
{
    const int shift = 32 - level_bits;
    return static_cast<int32_t>(static_cast<uint32_t>(sum) << shift) >> shift;
}

// Which watched bytes the counts of a sum (its level's change taken out)
// hold: bit k for byte k.
uint8_t watched_in(uint64_t counts)
{
    uint8_t bits = 0;
    if ((counts & (level_mask << level_bits)) != 0) bits |= 1;
    if ((counts >> (2 * level_bits)) != 0) bits |= 2;
    return bits;
}

// Where an escape that the buffered data cuts short begins: a backslash
// that escapes, with the octal digits that follow it so far; the end of the
// Buffer when the data does not end inside an escape.
uint16_t cut_short_escape(const Buffer& buf)
{
    const char* t = buf.str();
    uint16_t i = buf.length();
    while (buf.length() - i < 2 && i > 0 && is_octal(t[i - 1])) --i;
    if (i > 0 && t[i - 1] == '\\' && !is_escaped(buf, static_cast<uint16_t>(i - 1)))
        return static_cast<uint16_t>(i - 1);
    return buf.length();
}

// Moves the cursor past the hexadecimal digits, blanks and form feeds
// under it, which no rule changes.
void skip_hex(Buffer& buf)
{
    const char* const t = std::as_const(buf).str();
    uint16_t i = buf.pos();
    while (i < buf.length() && (is_hex_digit(t[i]) || t[i] == ' ' || t[i] == FF)) ++i;
    buf.seek(i);
}

// Moves the cursor past the characters of ASCII85 data under it that no
// rule changes: the digits of groups, 'z', blanks, form feeds and NULs;
// it stops at a tab, a Control-D, a line end, a '~' and any byte that
// ASCII85 data cannot hold.
void skip_ascii85(Buffer& buf)
{
    const char* const t = std::as_const(buf).str();
    uint16_t i = buf.pos();
    const uint16_t n = buf.length();
#if defined(__SSE2__)
    while (n - i >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        // Signed compares: bytes from 128 up are negative, outside the range.
        __m128i plain = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(' ')),
                                      _mm_cmplt_epi8(x, _mm_set1_epi8('u' + 1)));
        plain = _mm_or_si128(plain, _mm_cmpeq_epi8(x, _mm_set1_epi8('z')));
        plain = _mm_or_si128(plain, _mm_cmpeq_epi8(x, _mm_set1_epi8(' ')));
        plain = _mm_or_si128(plain, _mm_cmpeq_epi8(x, _mm_set1_epi8(FF)));
        plain = _mm_or_si128(plain, _mm_cmpeq_epi8(x, _mm_setzero_si128()));
        const unsigned bits = ~static_cast<unsigned>(_mm_movemask_epi8(plain)) & 0xFFFFu;
        if (bits != 0) {
            buf.seek(static_cast<uint16_t>(i + __builtin_ctz(bits)));
            return;
        }
        i = static_cast<uint16_t>(i + 16);
    }
#endif
    while (i < n) {
        const char c = t[i];
        if (c == TAB || c == CR || c == LF || !is_ascii85_byte(c)) break;
        ++i;
    }
    buf.seek(i);
}

// Whether the '<' that ends the data stands alone: a run of them pairs off
// into "<<" from its start, so a '<' that ends an even run closes one.
bool ends_with_lone_angle(const Buffer& buf)
{
    const char* t = buf.str();
    uint16_t i = buf.length();
    while (i > 0 && t[i - 1] == '<') --i;
    return (buf.length() - i) % 2 == 1;
}

// Whether n characters could take the level past what 16 bits hold. A
// scan passes at most the characters of the Buffer and the few line end
// bytes that it puts in.
bool could_overflow(int level, int n)
{
    const int reach = n + 4;
    return level > INT16_MAX - reach || level < INT16_MIN + reach;
}

bool is_header_after(const Buffer& buf, uint16_t p)
{
    const char* t = buf.str();
    return t[p] == '!' && t[p + 1] == 'P' && t[p + 2] == 'S';
}

// Whether the text at index at begins with word.
bool begins_with(const Buffer& buf, uint16_t at, const char* word)
{
    const size_t n = std::strlen(word);
    return buf.length() >= at + n && std::memcmp(buf.str() + at, word, n) == 0;
}

// Whether the header line at index at says that the file is an EPS: its
// second word begins with EPSF (%!PS-Adobe-3.0 EPSF-3.0).
bool says_epsf(const Buffer& buf, uint16_t at)
{
    const char* t = buf.str();
    uint16_t i = at;
    while (i < buf.length() && t[i] != ' ' && !ends_comment(t[i])) ++i;
    while (i < buf.length() && t[i] == ' ') ++i;
    return begins_with(buf, i, "EPSF");
}

// Whether the piece in the Buffer ended with its line end.
bool ends_line(const Buffer& buf)
{
    const uint16_t pos = buf.pos();
    return pos > 0 && (buf[pos - 1] == CR || buf[pos - 1] == LF);
}

// Whether the scan took all the buffered data and no byte of the input
// follows: then the piece's line gets nothing more.
bool ends_input(const Buffer& buf, ByteSource& in)
{
    if (buf.pos() != buf.length()) return false;
    if (!in.good()) return true;
    uint16_t n = 1;
    in.peek_bytes(n);
    return n == 0;
}

// One scan: the Buffer it rewrites, the input behind it for the looks
// ahead, the scanner's state that the rules carry from pass to pass and the
// marks of the piece, which it writes, and the data finder's state and the
// settings, which it reads.
class Scan {
public:
    Scan(Buffer& buf, ByteSource& in, ScanState& state, ScanMarks& marks, const DataState& data,
         const Settings& settings, const int64_t* step)
        : buf(buf), in(in), state(state), marks(marks), data(data), settings(settings),
          step(step), near_level_limit(could_overflow(state.paren_level, buf.length()))
    {
    }

    void begin_piece();
    void run();
    // Which watched bytes the scan passed.
    uint8_t watched() const { return watched_in(counts); }
    CommentEnd continue_comment();

private:
    bool resume_data();
    bool take_rule(char c);
    bool in_string() const;
    void drop_left_out();
    void erase_left_out();
    bool take_control(char c);
    bool write_escape(const char* tail);
    bool take_octal(char c);
    void part_or_drop(uint16_t at);
    int byte_behind();
    int next_input_byte();
    void end_at_cr();
    bool cr_lf_follows();
    void end_at_lf();
    void take_comment();
    bool is_dsc_line(uint16_t at) const;
    void keep_dsc_comment(uint16_t at);
    void take_header(bool dsc = false);
    bool keeps_byte(char c, bool dsc);
    void remove_comment(bool continued);
    void end_comment_line(bool continued);
    void pass_plain();
    bool take_other_byte(char c);
    void push_stretch(uint16_t from, uint16_t to, bool hex, int16_t where);
    void blank_form_feeds(uint16_t from, uint16_t to, bool hex);
    uint16_t cut_short_pair() const;
    void end_with_data();
    void data_ended();
    bool take_angle();
    bool take_ascii85();
    bool take_hex();
    void keep_comment_in_data();
    void keep_comment_that_stops_data();
    bool take_tilde();
    bool count_open();
    bool count_close();
    bool overflow();
    void mark_brace(char c);
    void note_code_line();
    bool ascii85_end_in_comment() const;

    Buffer& buf;
    ByteSource& in;
    ScanState& state;
    ScanMarks& marks;
    const DataState& data;
    const Settings& settings;
    const int64_t* const step;
    // The counts of the watched bytes passed, in the bits above the level's.
    uint64_t counts = 0;
    // Whether the parentheses of the Buffer could take paren_level past
    // what 16 bits hold.
    const bool near_level_limit;
};

// Inside a string literal, where a tab and a Control-D are written as
// escapes; not in ASCII85 or hexadecimal data.
bool Scan::in_string() const
{
    return state.paren_level > 0 && (state.in_ascii85 | state.in_hex) == 0;
}

// The run of Control-D characters under the cursor that leave the text
// (outside strings, unless they stay) goes as part_or_drop decides, so that
// a rule that looks at the next character sees the neighbour that the
// output will have: none, or the blank that parts the byte just taken from
// the one behind the run ("~^Db" reads as the two names ~ and b). The
// cursor stays where the run began.
void Scan::drop_left_out()
{
    if (!settings.leaves_out(under_cursor(buf))) return;
    marks.left_out_ahead = true;
    const uint16_t at = buf.pos();
    buf.advance();
    part_or_drop(at);
    if (buf.pos() > at) buf.retreat();
}

// Removes the Control-D characters under the cursor that leave the text.
void Scan::erase_left_out()
{
    while (settings.leaves_out(under_cursor(buf))) {
        buf.erase(1);
        marks.left_out_ahead = true;
    }
}

// The tab or Control-D c just taken in code or in a string. Outside strings
// a tab becomes a blank and a Control-D leaves or becomes one (unless it
// stays; see part_or_drop). Inside a string each is written as its escape,
// \t or \004, so that the string keeps its bytes and no such byte reaches
// the output; behind a backslash that escapes it (PostScript reads the pair
// as the byte alone) the backslash begins the escape. The escape is longer than the byte: once the
// piece has reached line_length bytes it is broken before the byte anyway,
// so the scan ends there, and the rest brings it again. Returns whether the
// scan goes on.
bool Scan::take_control(char c)
{
    const auto at = static_cast<uint16_t>(buf.pos() - 1);
    const bool ctrl_d = c == CTRL_D;
    if (ctrl_d && !settings.leaves_out(c)) return true;
    if (!in_string()) {
        if (!ctrl_d) {
            buf[at] = ' ';
            return true;
        }
        part_or_drop(at);
        return true;
    }
    return write_escape(ctrl_d ? "004" : "t");
}

// Writes the byte just taken inside a string as the escape whose text
// behind the backslash is tail; behind a backslash that escapes the byte
// the backslash begins the escape. Returns whether the scan goes on (see
// take_control).
bool Scan::write_escape(const char* tail)
{
    const auto at = static_cast<uint16_t>(buf.pos() - 1);
    if (at >= settings.line_length) {
        buf.retreat();
        return false;
    }
    if (is_escaped(buf, at)) {
        buf[at] = tail[0];
        ++tail;
    } else {
        buf[at] = '\\';
    }
    const auto n = static_cast<uint16_t>(std::strlen(tail));
    buf.insert(tail);
    buf.seek(static_cast<uint16_t>(buf.pos() + n));
    return true;
}

// The Control-D at index at in code, and those that follow it. An
// interpreter reads them as white space: where the bytes on either side
// would join into one token without them ("a^Db", "1^D2", "/^Dx"), the run
// becomes one blank, which is no longer than the Control-D was. Everywhere
// else it leaves, as the common ones at the start or end of a job do
// ("^D%!PS", a last "^D"): next to white space, a line end, a delimiter, the
// start of the piece (which follows a line end) or the end of the input.
// The byte behind the run may still be in the input; the look ahead makes
// the decision the same however the input is cut into pieces.
void Scan::part_or_drop(uint16_t at)
{
    erase_left_out();
    const int after = byte_behind();
    if (at > 0 && after >= 0 &&
        joins_token(std::as_const(buf)[static_cast<uint16_t>(at - 1)], static_cast<char>(after))) {
        buf[at] = ' ';
        return;
    }
    buf.retreat();
    buf.erase(1);
}

// The byte under the cursor, or at the end of the Buffer the next one of
// the input past the Control-D characters that leave it (handed back for the
// next fill); -1 at the end of the input.
int Scan::byte_behind()
{
    if (!buf.at_end()) return static_cast<unsigned char>(under_cursor(buf));
    const int b = next_input_byte();
    if (b >= 0) in.put_back(static_cast<char>(b));
    return b;
}

// The next byte of the input for a look ahead, past the Control-D
// characters that leave it outside strings: a character rule must see the
// neighbours that the output will have.
int Scan::next_input_byte()
{
    int b = in.read_byte();
    if (in_string()) return b;
    while (b >= 0 && settings.leaves_out(static_cast<char>(b))) {
        b = in.read_byte();
        marks.left_out_ahead = true;
    }
    return b;
}

// Ends the line at the CR just taken. A CR that is the last byte buffered
// looks one byte ahead: an LF there is taken over, any other byte goes back
// for the next fill.
void Scan::end_at_cr()
{
    if (!in_string()) drop_left_out();
    if (buf.at_end()) {
        int b = next_input_byte();
        if (b >= 0 && b != LF) in.put_back(static_cast<char>(b));
        buf.append_char(LF);
    } else if (under_cursor(buf) != LF) {
        buf.insert_char(LF);
    }
    buf.advance();
}

// Whether the CR under the cursor begins a CR LF pair, looking one byte
// ahead into the input when the CR is the last byte buffered (the byte goes
// back for the next fill).
bool Scan::cr_lf_follows()
{
    auto next = static_cast<uint16_t>(buf.pos() + 1);
    if (!in_string())
        while (next < buf.length() && settings.leaves_out(std::as_const(buf)[next])) ++next;
    if (next < buf.length()) return std::as_const(buf)[next] == LF;
    int b = next_input_byte();
    if (b < 0) return false;
    in.put_back(static_cast<char>(b));
    return b == LF;
}

// Ends the line at the LF just taken: a lone LF gets a CR before it, while
// LF CR stays as it is. An LF before CR LF is a lone one, as an interpreter
// reads it: LF CR LF is two line ends, not LF CR and a stray LF.
void Scan::end_at_lf()
{
    if (!in_string()) drop_left_out();
    if (under_cursor(buf) != CR || cr_lf_follows()) {
        buf.retreat();
        buf.insert_char(CR);
        buf.advance();
    }
    buf.advance();
}

// The '%' just taken, outside strings, begins a comment: a header comment
// (%!PS...) and one on a line that the program may read back itself stay;
// any other goes, unless it may hide the end of ASCII85 data.
void Scan::take_comment()
{
    const auto at = static_cast<uint16_t>(buf.pos() - 1);
    drop_left_out();
    if (is_header_after(buf, buf.pos())) {
        marks.header = at;
        if (state.file_start != 0 && at == 0 && says_epsf(buf, at)) {
            marks.header_break = CommentBreak::whole;
            state.eps_header = 1;
        }
        take_header();
    } else if (state.keep_comments != 0) {
        marks.kept_comment = at;
        take_header();
    } else if (is_dsc_line(at)) {
        keep_dsc_comment(at);
    } else {
        buf.retreat();
        if (ascii85_end_in_comment()) {
            marks.foreign_ascii85_end = true;
            return;
        }
        marks.removed_comment = true;
        remove_comment(false);
    }
}

// Whether the comment at index at is a DSC comment that stays: a line that
// begins with "%%", with --keep-dsc, or among the header comments of an
// EPS file.
bool Scan::is_dsc_line(uint16_t at) const
{
    return at == 0 && state.line_start != 0 && under_cursor(buf) == '%' &&
           (settings.keep_dsc || state.eps_header != 0);
}

// A DSC comment stays, its tabs made blanks. A %%BoundingBox is never
// broken: Ghostscript's -dEPSCrop, like the other programs that place an
// EPS, reads no "%%+" continuation of it. %%EndComments ends the header
// comments of an EPS file.
void Scan::keep_dsc_comment(uint16_t at)
{
    marks.header = at;
    marks.header_break =
        begins_with(buf, at, "%%BoundingBox:") ? CommentBreak::whole : CommentBreak::continued;
    if (begins_with(buf, at, "%%EndComments")) state.eps_header = 0;
    take_header(true);
}

// A comment inside hex data that readhexstring reads: it stays as it is,
// to its line end, and the data goes on behind it.
void Scan::keep_comment_in_data()
{
    marks.kept_comment = buf.pos();
    buf.advance();
    take_header();
}

// A '%' inside data read through /ASCIIHexDecode: the decoder stops there
// with an error, and the interpreter reads the comment as code's. Taken
// out, it would let the decoder read on into the code behind it, so the
// comment stays as it is, to its line end; the data has ended.
void Scan::keep_comment_that_stops_data()
{
    state.in_hex = 0;
    data_ended();
    marks.hex_filter_stop = true;
    keep_comment_in_data();
}

// A header comment stays as it is, up to its line end, which is handled as
// any other; when the buffered data ends first, the rest of the line is
// removed by the next pass. A form feed ends the comment for an
// interpreter, and so becomes its line end. A DSC comment's tabs become
// blanks. With --seven-bit a byte that no blank may stand for stops the
// scan there.
void Scan::take_header(bool dsc)
{
    while (!buf.at_end()) {
        char c = buf.getc();
        if (settings.leaves_out(c)) {
            buf.retreat();
            buf.erase(1);
            continue;
        }
        if (!keeps_byte(c, dsc)) {
            buf.retreat();
            marks.not_seven_bit_kept = true;
            return;
        }
        if (c == CR || c == FF) {
            buf[static_cast<uint16_t>(buf.pos() - 1)] = CR;
            end_at_cr();
            return;
        }
        if (c == LF) {
            end_at_lf();
            return;
        }
    }
    state.in_comment = 1;
}

// Whether the byte c just taken in a comment that stays may stand in the
// output: a tab of a DSC comment becomes a blank; with --seven-bit nothing
// but printable ASCII and the comment's line end may stay.
bool Scan::keeps_byte(char c, bool dsc)
{
    if (c == TAB && dsc) {
        buf[static_cast<uint16_t>(buf.pos() - 1)] = ' ';
        return true;
    }
    return !settings.seven_bit || is_printable_ascii(c) || ends_comment(c);
}

// Removes a comment from the cursor (its '%', or, continued, the start of
// the Buffer where it runs on from the previous pass) up to its line end,
// in one erase; when the buffered data ends first, the comment runs on into
// the next pass.
void Scan::remove_comment(bool continued)
{
    state.in_comment = 1;
    buf.erase(comment_length(buf.str(), buf.pos(), buf.length()));
    if (buf.at_end()) return;
    state.in_comment = 0;
    end_comment_line(continued);
}

// The line end of a removed comment, under the cursor. A CR ends the line
// without looking ahead into the input. A form feed ends a comment for an
// interpreter, and so becomes its line end, as a CR would. An LF CR pair
// goes out as CR LF: a line that was only a comment would otherwise put LF
// CR straight behind the previous line's LF CR, and LF CR LF CR reads as
// three line ends when the output is converted again. Where the CR of LF
// CR begins a CR LF, the LF is a lone one; a comment continued from the
// previous pass does not look: its LF CR always goes out as CR LF (either
// way the line ends are the same for an interpreter).
void Scan::end_comment_line(bool continued)
{
    if (buf.cur() == FF) buf.cur() = CR;
    if (buf.getc() == CR) {
        drop_left_out();
        if (buf.cur() != LF) buf.insert_char(LF);
        buf.advance();
    } else if ((drop_left_out(), under_cursor(buf) == CR) && (continued || !cr_lf_follows())) {
        buf[static_cast<uint16_t>(buf.pos() - 1)] = CR;
        buf.cur() = LF;
        buf.advance();
    } else {
        end_at_lf();
    }
}

// Moves the cursor onto the next character that a rule other than the
// count of parentheses may apply to, or to the end of the Buffer, counting
// the parentheses passed. A character behind a backslash is left to the
// rules, which know whether it is escaped.
void Scan::pass_plain()
{
    const char* const t = std::as_const(buf).str();
    const char* p = t + buf.pos();
    if (p > t && p[-1] == '\\') return;
    // Near the limits of 16 bits each parenthesis is left to the rules,
    // which stop the scan before the level overflows.
    if (near_level_limit) {
        for (;; ++p) {
            const int64_t s = step[static_cast<unsigned char>(*p)];
            if (s != 0 && s < watch_step(0)) break;
            counts |= static_cast<uint64_t>(s);
        }
        buf.seek(static_cast<uint16_t>(p - t));
        return;
    }
    int64_t sum = 0;
    // Four characters a round, so that the pointer and the sum are
    // stepped once for the four.
    for (;; p += 4) {
        const int64_t a = step[static_cast<unsigned char>(p[0])];
        if (a == rule_here) break;
        const int64_t b = step[static_cast<unsigned char>(p[1])];
        if (b == rule_here) { sum += a; p += 1; break; }
        const int64_t c = step[static_cast<unsigned char>(p[2])];
        if (c == rule_here) { sum += a + b; p += 2; break; }
        const int64_t d = step[static_cast<unsigned char>(p[3])];
        if (d == rule_here) { sum += a + b + c; p += 3; break; }
        sum += a + b + c + d;
    }
    const int32_t change = level_change(static_cast<uint64_t>(sum));
    state.paren_level = static_cast<int16_t>(state.paren_level + change);
    counts |= static_cast<uint64_t>(sum) - static_cast<uint64_t>(static_cast<int64_t>(change));
    buf.seek(static_cast<uint16_t>(p - t));
}

// Where a pair of characters that the buffered data cuts short begins: an
// escape, the "<" of an ASCII85 string's "<~", the "~" of its "~>" or of a
// "~>" in PostScript code; the end of the Buffer when there is none.
uint16_t Scan::cut_short_pair() const
{
    const uint16_t end = buf.length();
    const char last = end > 0 ? std::as_const(buf).str()[end - 1] : '\0';
    if (state.in_ascii85 != 0) return last == '~' ? static_cast<uint16_t>(end - 1) : end;
    if (state.in_hex != 0) return end;
    if (last == '<' && state.paren_level <= 0 && ends_with_lone_angle(buf))
        return static_cast<uint16_t>(end - 1);
    if (last == '~' && state.paren_level == 0) return static_cast<uint16_t>(end - 1);
    return cut_short_escape(buf);
}

// The data ran out before a line end. When more input follows and the piece
// is too short to be broken, a pair cut short at its end stays behind the
// cursor, so that the scan goes on from it, whole, once the conversion has
// topped the Buffer up.
void Scan::end_with_data()
{
    if (!in.good() || buf.length() >= settings.line_length) return;
    buf.seek(cut_short_pair());
}

// In-file data has ended: when the program reads lines back behind it, the
// comments that follow stay, up to the first line that begins with code.
// (A split before this end scans it again; the data finder clears
// lines_after_data once the end is written.)
void Scan::data_ended()
{
    state.keep_comments = data.lines_after_data;
}

// A '<' just taken in code: "<<" begins a dictionary, whose second '<'
// begins nothing; "<~" an ASCII85 string; any other a hexadecimal string,
// unless the buffered data ends with the '<' and what follows is still to
// be read. Returns whether the scan goes on.
bool Scan::take_angle()
{
    if (state.paren_level > 0) return true;
    drop_left_out();
    if (under_cursor(buf) == '<') {
        buf.advance();
        return true;
    }
    if (under_cursor(buf) != '~') {
        if (buf.at_end()) return true;
        state.in_hex = in_literal;
        return take_hex();
    }
    buf.advance();
    state.in_ascii85 = in_literal;
    return take_ascii85();
}

// Takes ASCII85 data from the cursor up to its "~>", that of a string
// (<~ ... ~>) or that which the program reads from its own file, as
// in_ascii85 says: no comment, parenthesis or backslash means anything
// there. Line ends and tabs are handled as anywhere else. A '~' in a string
// that no '>' follows at once stops the scan (one at the end of the buffered
// data waits for what follows it): interpreters stop there with
// an error, or (Ghostscript, for a line end between) end the string, and
// either way what follows may be code. Returns true when
// the data ended and the scan goes on, false when the scan ended (at a line
// end or with the buffered data) inside it.
bool Scan::take_ascii85()
{
    const uint16_t from = buf.pos();
    const int16_t where = state.in_ascii85;
    for (;;) {
        skip_ascii85(buf);
        if (buf.at_end()) {
            push_stretch(from, buf.length(), false, where);
            end_with_data();
            return false;
        }
        char c = buf.getc();
        if ((c == TAB || settings.leaves_out(c)) && data.keeps_line)
            marks.kept_line_changed = true;
        if (c == TAB) {
            buf[static_cast<uint16_t>(buf.pos() - 1)] = ' ';
        } else if (settings.leaves_out(c)) {
            buf.retreat();
            buf.erase(1);
        } else if (c == CR || c == LF) {
            push_stretch(from, static_cast<uint16_t>(buf.pos() - 1), false, where);
            if (c == CR)
                end_at_cr();
            else
                end_at_lf();
            return false;
        } else if (c == '~' && (drop_left_out(), under_cursor(buf) == '>')) {
            push_stretch(from, static_cast<uint16_t>(buf.pos() - 1), false, where);
            buf.advance();
            state.in_ascii85 = 0;
            if (where == in_file_data) data_ended();
            return true;
        } else if (c == '~' && where == in_literal && !buf.at_end()) {
            buf.retreat();
            marks.not_ascii85 = true;
            return false;
        } else if (c != '~' && c != CTRL_D && !is_ascii85_byte(c) && !data.keeps_line) {
            buf.retreat();
            marks.not_ascii85 = true;
            return false;
        } else if (data.keeps_line && settings.seven_bit && !is_printable_ascii(c)) {
            buf.retreat();
            marks.not_seven_bit_kept = true;
            return false;
        }
    }
}

// Takes hexadecimal data from the cursor: that of a string (< ... >), up
// to its '>', or that which the program reads from its own file, up to the
// first character that is neither a digit nor white space, as in_hex says.
// Both are what the rules for code would leave them (tabs become blanks,
// line ends CR LF); the stretch tells the splitter that a plain line end
// may go anywhere in them. Returns true when the data ended and the scan
// goes on with the character behind it, false when the scan ended inside.
bool Scan::take_hex()
{
    const uint16_t from = buf.pos();
    const int16_t where = state.in_hex;
    for (;;) {
        if (buf.at_end()) {
            push_stretch(from, buf.length(), true, where);
            end_with_data();
            return false;
        }
        skip_hex(buf);
        if (buf.at_end()) continue;
        const char c = under_cursor(buf);
        if (c == TAB) {
            buf.cur() = ' ';
            buf.advance();
        } else if (settings.leaves_out(c)) {
            buf.erase(1);
        } else if (c == CR || c == LF) {
            push_stretch(from, buf.pos(), true, where);
            buf.advance();
            if (c == CR)
                end_at_cr();
            else
                end_at_lf();
            return false;
        } else if (c == '%' && where == in_file_data && data.hex_comments) {
            push_stretch(from, buf.pos(), true, where);
            keep_comment_in_data();
            return false;
        } else if (c == '%' && where == in_file_data) {
            push_stretch(from, buf.pos(), true, where);
            keep_comment_that_stops_data();
            return false;
        } else {
            push_stretch(from, buf.pos(), true, where);
            state.in_hex = 0;
            if (where == in_literal && c == '>') buf.advance();
            if (where == in_file_data) data_ended();
            return true;
        }
    }
}

// A '~' just taken: outside strings "~>" is no PostScript code but the end
// of ASCII85 data that the program reads from its own file, whose '%' and
// parentheses the rules above took for code. A '~' alone, as in a name, is
// harmless. In a file that makes an ASCII85 filter on itself, a "~>" even
// where the count of parentheses says string gives such data away. Returns
// whether the scan goes on.
bool Scan::take_tilde()
{
    if (state.paren_level != 0 && data.reads_ascii85 == 0) return true;
    if (!in_string()) drop_left_out();
    if (under_cursor(buf) != '>') return true;
    marks.foreign_ascii85_end = true;
    return false;
}

// A '(' counts unless a backslash escapes it, which it does only inside a
// string: outside, "a\(b)" is the name a\ and the string (b). False when
// the count would overflow.
bool Scan::count_open()
{
    const uint16_t at = static_cast<uint16_t>(buf.pos() - 1);
    const bool escaped = is_escaped(buf, at);
    if (escaped && state.paren_level > 0) return true;
    if (state.paren_level == INT16_MAX) return overflow();
    if (escaped) marks.opens_behind_backslash.push_back(at);
    ++state.paren_level;
    return true;
}

// A ')' counts unless a backslash escapes it. False when the count would
// overflow.
bool Scan::count_close()
{
    if (is_escaped(buf, static_cast<uint16_t>(buf.pos() - 1))) return true;
    if (state.paren_level == INT16_MIN) return overflow();
    --state.paren_level;
    return true;
}

// Nesting that paren_level cannot count: the scan stops on the parenthesis
// and the file is given up.
bool Scan::overflow()
{
    buf.retreat();
    marks.nesting_overflow = true;
    return false;
}

// A brace of the code, for the data finder, which follows procedures.
void Scan::mark_brace(char c)
{
    if (state.paren_level > 0) return;
    const auto at = static_cast<uint16_t>(buf.pos() - 1);
    marks.braces.push_back({at, static_cast<int8_t>(c == '{' ? 1 : -1)});
}

// Comments stay behind data that the program reads lines after, up to the
// first line that begins with something else than a comment.
void Scan::note_code_line()
{
    const char* t = std::as_const(buf).str();
    uint16_t i = buf.pos();
    while (i < buf.length() && (t[i] == ' ' || t[i] == TAB || t[i] == FF || settings.leaves_out(t[i])))
        ++i;
    if (i < buf.length() && t[i] != '%' && t[i] != CR && t[i] != LF) state.keep_comments = 0;
}

// The comment under the cursor holds "~>" in a file that reads ASCII85
// data itself: it may be that data, which its removal would cut short.
bool Scan::ascii85_end_in_comment() const
{
    if (data.reads_ascii85 == 0) return false;
    const char* t = std::as_const(buf).str();
    const uint16_t n = comment_length(t, buf.pos(), buf.length());
    for (uint16_t i = buf.pos(); i + 1 < buf.pos() + n; ++i) {
        if (t[i] != '~') continue;
        uint16_t j = static_cast<uint16_t>(i + 1);
        while (j + 1 < buf.pos() + n && settings.leaves_out(t[j])) ++j;
        if (t[j] == '>') return true;
    }
    return false;
}

// The data that the previous piece left the scan inside goes on first, and
// behind in-file data the first line that begins with code ends the kept
// comments. Returns whether the scan goes on.
bool Scan::resume_data()
{
    if ((state.in_ascii85 | state.in_hex | state.keep_comments) == 0) return true;
    if (state.in_ascii85 != 0 && !take_ascii85()) return false;
    if (state.in_hex != 0 && !take_hex()) return false;
    if (state.keep_comments != 0) note_code_line();
    return true;
}

// The rule for the character c just taken, one that pass_plain stopped on.
// Returns whether the scan goes on: a line end, a comment, the end of data
// that the piece cut short and a reason to give the file up end it.
bool Scan::take_rule(char c)
{
    if (c == '(') return count_open();
    if (c == ')') return count_close();
    switch (c) {
    case CR: end_at_cr(); return false;
    case LF: end_at_lf(); return false;
    case '%':
        if (state.paren_level != 0) return true;
        take_comment();
        return false;
    case '{':
    case '}': mark_brace(c); return true;
    case TAB:
    case CTRL_D: return take_control(c);
    case '<': return take_angle();
    case '~': return take_tilde();
    default: return take_other_byte(c);
    }
}

// A byte from 128 to 159 begins a binary token where an interpreter reads
// code: the scan stops, and the file is given up. In strings it is a byte
// like any other, but with --seven-bit, where every byte outside printable
// ASCII comes here, it is written as an octal escape; outside strings a
// form feed, which is white space, becomes a blank, and any other such
// byte, which is part of a name, stops the scan.
bool Scan::take_other_byte(char c)
{
    if (is_binary_token_start(c) && state.paren_level <= 0) {
        buf.retreat();
        marks.binary_token = true;
        return false;
    }
    if (!settings.seven_bit || is_printable_ascii(c)) return true;
    if (in_string()) return take_octal(c);
    if (c == FF) {
        buf[static_cast<uint16_t>(buf.pos() - 1)] = ' ';
        return true;
    }
    buf.retreat();
    marks.not_seven_bit_code = true;
    return false;
}

// The byte c just taken in a string, written as its three-digit octal
// escape, which reads as the same byte.
bool Scan::take_octal(char c)
{
    const auto b = static_cast<unsigned char>(c);
    const char digits[4] = {static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                            static_cast<char>('0' + (b & 7)), '\0'};
    return write_escape(digits);
}

// A stretch of ASCII85 or hexadecimal data, for the splitter. Inline in
// the loops of data; what --seven-bit asks is kept out of them.
[[gnu::always_inline]] inline void Scan::push_stretch(uint16_t from, uint16_t to, bool hex,
                                                     int16_t where)
{
    marks.data.push_back({from, to, hex, where});
    if (settings.seven_bit) [[unlikely]]
        blank_form_feeds(from, to, hex);
}

// With --seven-bit the form feeds of a stretch of data, white space that
// the decoders skip, become blanks; but not in a line that the program
// reads back with readline, which must stay as it is.
[[gnu::noinline]] void Scan::blank_form_feeds(uint16_t from, uint16_t to, bool hex)
{
    char* t = buf.str();
    for (uint16_t i = from; i < to; ++i) {
        if (t[i] != FF) continue;
        if (!hex && data.keeps_line) {
            marks.not_seven_bit_kept = true;
            return;
        }
        t[i] = ' ';
    }
}

// What a piece that begins a line begins with: the rest of a DSC comment
// broken at a blank gets the "%%+" that continues it; the header comments
// of an EPS file end at the first line that is no DSC comment.
void Scan::begin_piece()
{
    if (state.continues_dsc != 0) {
        state.continues_dsc = 0;
        buf.insert("%%+");
    } else if (state.eps_header != 0 && state.line_start != 0 && !begins_with(buf, 0, "%%")) {
        state.eps_header = 0;
    }
}

void Scan::run()
{
    if (!resume_data()) return;
    for (;;) {
        pass_plain();
        if (buf.at_end()) {
            end_with_data();
            return;
        }
        if (!take_rule(buf.getc())) return;
    }
}

CommentEnd Scan::continue_comment()
{
    buf.rewind();
    if (ascii85_end_in_comment()) return CommentEnd::holds_ascii85_end;
    remove_comment(true);
    return state.in_comment != 0 ? CommentEnd::runs_on : CommentEnd::ended;
}

}  // namespace

LineScanner::LineScanner(WatchSet watch, bool seven_bit)
{
    make_steps(steps_, watch, seven_bit);
}

LineScanner::LineScanner(const ScanState& state, WatchSet watch, bool seven_bit) : state_(state)
{
    make_steps(steps_, watch, seven_bit);
}

void LineScanner::take_data_state(const DataState& data)
{
    // Most pieces are neither in nor behind in-file data.
    if (!data.in_ascii85_data && !data.in_hex_data &&
        ((state_.in_ascii85 | state_.in_hex) & in_file_data) == 0)
        return;
    if (data.in_ascii85_data)
        state_.in_ascii85 = in_file_data;
    else if (state_.in_ascii85 == in_file_data)
        state_.in_ascii85 = 0;
    if (data.in_hex_data)
        state_.in_hex = in_file_data;
    else if (state_.in_hex == in_file_data)
        state_.in_hex = 0;
}

void LineScanner::scan_line(Buffer& buf, ByteSource& in, const DataState& data,
                            const Settings& settings)
{
    take_data_state(data);
    marks_.clear();
    marks_.start = {state_.paren_level, state_.in_ascii85, state_.in_hex};
    if ((state_.continues_dsc | state_.eps_header) != 0)
        Scan(buf, in, state_, marks_, data, settings, steps_).begin_piece();
    scan_on(buf, in, data, settings);
    state_.file_start = 0;
}

void LineScanner::scan_on(Buffer& buf, ByteSource& in, const DataState& data,
                          const Settings& settings)
{
    Scan scan(buf, in, state_, marks_, data, settings, steps_);
    scan.run();
    marks_.watched |= scan.watched();
    // Only a DSC comment that stays asks where a line begins.
    if (settings.keep_dsc || state_.eps_header != 0) state_.line_start = ends_line(buf) ? 1 : 0;
}

void LineScanner::mark_input_end(const Buffer& buf, ByteSource& in)
{
    marks_.ends_input = ends_input(buf, in);
}

CommentEnd LineScanner::continue_comment(Buffer& buf, ByteSource& in, const DataState& data,
                                         const Settings& settings)
{
    const CommentEnd end = Scan(buf, in, state_, marks_, data, settings, steps_).continue_comment();
    state_.line_start = end == CommentEnd::ended ? 1 : 0;
    return end;
}

void LineScanner::rest_begins(const RestStart& rest)
{
    state_.paren_level = rest.paren_level;
    state_.in_comment = rest.in_comment;
    state_.in_ascii85 = rest.in_ascii85;
    state_.in_hex = rest.in_hex;
    if (rest.within_line != 0) state_.line_start = rest.continues_dsc;
    state_.continues_dsc = rest.continues_dsc;
}
