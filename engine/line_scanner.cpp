// The line scanner: rewrites the first line of the buffered data in place
// and keeps paren_level, in_comment and in_ascii85 up to date.
#include "engine/line_scanner.h"

#include <cstdint>
#include <utility>

#include "engine/postscript_chars.h"

namespace {

// The character under the cursor, read without taking a way to write it,
// so that the Buffer's next edit need not look through its text for a NUL.
char under_cursor(const Buffer& buf)
{
    return buf[buf.pos()];
}

// The Control-D just taken and any that follow it leave the Buffer in one
// erase.
void remove_ctrl_d(Buffer& buf)
{
    buf.retreat();
    const char* t = buf.str();
    uint16_t n = 0;
    while (buf.pos() + n < buf.length() && t[buf.pos() + n] == CTRL_D) ++n;
    buf.erase(n);
}

// What passing a character does to the level: +1 for '(', -1 for ')', 0
// for a plain character; rule_here for a character that some other rule may
// apply to, for the NUL that ends the Buffer's text and for the backslash,
// which decides whether the character behind it is escaped.
constexpr int8_t rule_here = 2;
struct LevelSteps {
    int8_t step[256] = {};
    LevelSteps()
    {
        for (unsigned char c : {'\0', CTRL_D, CR, LF, '%', TAB, '<', '~', '\\'}) step[c] = rule_here;
        step[static_cast<unsigned char>('(')] = 1;
        step[static_cast<unsigned char>(')')] = -1;
    }
};
const LevelSteps level_steps;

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

// One scan: the Buffer it rewrites, the input behind it for the looks
// ahead, the file's state that the rules carry from pass to pass, and the
// settings they read.
class Scan {
public:
    Scan(Buffer& buf, ByteSource& in, ConversionState& state, const Settings& settings)
        : buf(buf), in(in), state(state), marks(state.scan_marks), settings(settings),
          near_level_limit(could_overflow(state.paren_level, buf.length()))
    {
    }

    void run();

private:
    bool strips_ctrl_d() const { return settings.strip_ctrl_d != 0; }
    int next_input_byte();
    void end_at_cr();
    bool cr_lf_follows();
    void end_at_lf();
    void take_header();
    void remove_comment();
    void pass_plain();
    uint16_t cut_short_pair() const;
    void end_with_data();
    bool take_ascii85();
    bool count_open();
    bool count_close();
    bool overflow();

    Buffer& buf;
    ByteSource& in;
    ConversionState& state;
    ScanMarks& marks;
    const Settings& settings;
    // Whether the parentheses of the Buffer could take paren_level past
    // what 16 bits hold.
    const bool near_level_limit;
};

// The next byte of the input for a look ahead, past the Control-D
// characters that are removed anyway: a character rule must see the
// neighbours that the output will have.
int Scan::next_input_byte()
{
    int b = in.read_byte();
    while (b == CTRL_D && strips_ctrl_d()) b = in.read_byte();
    return b;
}

// Ends the line at the CR just taken. A CR that is the last byte buffered
// looks one byte ahead: an LF there is taken over, any other byte goes back
// for the next fill.
void Scan::end_at_cr()
{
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
    const uint16_t next = static_cast<uint16_t>(buf.pos() + 1);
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
    if (under_cursor(buf) != CR || cr_lf_follows()) {
        buf.retreat();
        buf.insert_char(CR);
        buf.advance();
    }
    buf.advance();
}

// A header comment stays as it is, up to its line end, which is handled as
// any other; when the buffered data ends first, the rest of the line is
// removed by the next pass. Its Control-D characters go like all others: a
// printer ends the job at one, wherever it stands. A form feed ends the
// comment for an interpreter, and so becomes its line end.
void Scan::take_header()
{
    while (!buf.at_end()) {
        char c = buf.getc();
        if (c == CTRL_D && strips_ctrl_d()) {
            remove_ctrl_d(buf);
        } else if (c == CR || c == FF) {
            buf[static_cast<uint16_t>(buf.pos() - 1)] = CR;
            end_at_cr();
            return;
        } else if (c == LF) {
            end_at_lf();
            return;
        }
    }
    state.in_comment = 1;
}

// Removes a comment from its '%' (under the cursor) up to its line end, in
// one erase. A CR ends the line without looking ahead into the input; when
// the buffered data ends first, the comment runs on into the next pass. A
// form feed ends a comment for an interpreter, and so becomes its line end,
// as a CR would. An LF CR pair that ends a comment goes out as CR LF: a
// line that was only a comment would otherwise put LF CR straight behind
// the previous line's LF CR, and LF CR LF CR reads as three line ends
// when the output is converted again.
void Scan::remove_comment()
{
    state.in_comment = 1;
    buf.erase(comment_length(buf.str(), buf.pos(), buf.length()));
    if (buf.at_end()) return;
    state.in_comment = 0;
    if (buf.cur() == FF) buf.cur() = CR;
    if (buf.getc() == CR) {
        if (buf.cur() != LF) buf.insert_char(LF);
        buf.advance();
    } else if (under_cursor(buf) == CR && !cr_lf_follows()) {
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
    const int8_t* const step = level_steps.step;
    int level = state.paren_level;
    // Near the limits of 16 bits each parenthesis is left to the rules,
    // which stop the scan before the level overflows.
    if (near_level_limit) {
        while (step[static_cast<unsigned char>(*p)] == 0) ++p;
        buf.seek(static_cast<uint16_t>(p - t));
        return;
    }
    // Four characters a round, so that the pointer and the level are
    // stepped once for the four.
    for (;; p += 4) {
        const int8_t a = step[static_cast<unsigned char>(p[0])];
        if (a == rule_here) break;
        const int8_t b = step[static_cast<unsigned char>(p[1])];
        if (b == rule_here) { level += a; p += 1; break; }
        const int8_t c = step[static_cast<unsigned char>(p[2])];
        if (c == rule_here) { level += a + b; p += 2; break; }
        const int8_t d = step[static_cast<unsigned char>(p[3])];
        if (d == rule_here) { level += a + b + c; p += 3; break; }
        level += a + b + c + d;
    }
    state.paren_level = static_cast<int16_t>(level);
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

// Takes the data of an ASCII85 string from the cursor up to its "~>": no
// comment, parenthesis or backslash means anything there. Line ends,
// Control-D characters and tabs are handled as anywhere else. Returns true
// when the string ended and the scan goes on, false when the scan ended
// (at a line end or with the data) inside the string.
bool Scan::take_ascii85()
{
    const uint16_t from = buf.pos();
    for (;;) {
        if (buf.at_end()) {
            marks.ascii85.push_back({from, buf.length()});
            end_with_data();
            return false;
        }
        char c = buf.getc();
        if (c == CTRL_D && strips_ctrl_d()) {
            remove_ctrl_d(buf);
        } else if (c == TAB) {
            buf[static_cast<uint16_t>(buf.pos() - 1)] = ' ';
        } else if (c == CR || c == LF) {
            marks.ascii85.push_back({from, static_cast<uint16_t>(buf.pos() - 1)});
            if (c == CR)
                end_at_cr();
            else
                end_at_lf();
            return false;
        } else if (c == '~' && under_cursor(buf) == '>') {
            marks.ascii85.push_back({from, static_cast<uint16_t>(buf.pos() - 1)});
            buf.advance();
            state.in_ascii85 = 0;
            return true;
        }
    }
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

void Scan::run()
{
    if (state.in_ascii85 != 0 && !take_ascii85()) return;
    for (;;) {
        pass_plain();
        if (buf.at_end()) {
            end_with_data();
            return;
        }
        char c = buf.getc();
        if (c == '(') {
            if (!count_open()) return;
            continue;
        }
        if (c == ')') {
            if (!count_close()) return;
            continue;
        }
        switch (c) {
        case CTRL_D:
            if (strips_ctrl_d()) remove_ctrl_d(buf);
            break;
        case CR:
            end_at_cr();
            return;
        case LF:
            end_at_lf();
            return;
        case '%':
            if (state.paren_level != 0) break;
            if (is_header_after(buf, buf.pos())) {
                marks.header = static_cast<uint16_t>(buf.pos() - 1);
                take_header();
            } else {
                buf.retreat();
                remove_comment();
            }
            return;
        case TAB:
            buf[static_cast<uint16_t>(buf.pos() - 1)] = ' ';
            break;
        case '<':
            if (state.paren_level > 0) break;
            // "<<" begins a dictionary: its second '<' begins no "<~".
            if (under_cursor(buf) == '<') {
                buf.advance();
                break;
            }
            if (under_cursor(buf) != '~') break;
            buf.advance();
            state.in_ascii85 = 1;
            if (!take_ascii85()) return;
            break;
        case '~':
            // Outside strings "~>" is no PostScript code: it ends ASCII85
            // data that the program reads from its own file, whose '%' and
            // parentheses the rules above took for code. A '~' alone, as in
            // a name, is harmless.
            if (state.paren_level != 0 || under_cursor(buf) != '>') break;
            marks.foreign_ascii85_end = true;
            return;
        default:
            break;
        }
    }
}

}  // namespace

void scan_line(Buffer& buf, ByteSource& in, ConversionState& state, const Settings& settings)
{
    state.scan_marks.clear();
    scan_on(buf, in, state, settings);
}

void scan_on(Buffer& buf, ByteSource& in, ConversionState& state, const Settings& settings)
{
    Scan(buf, in, state, settings).run();
}
