// The line scanner: rewrites the first line of the buffered data in place
// and keeps paren_level, in_comment, in_ascii85 and in_hex up to date.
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
// which decides whether the character behind it is escaped. 'f' and 'u'
// count in bits of their own above the level's, for free in the same sum:
// a piece in which neither passes cannot name currentfile, and the data
// finder need not look for it there.
constexpr int64_t rule_here = 2;
constexpr int level_bits = 20;  // more than a Buffer's 16-bit length
constexpr uint64_t level_mask = (uint64_t{1} << level_bits) - 1;
constexpr int64_t f_passed = int64_t{1} << level_bits;
constexpr int64_t u_passed = int64_t{1} << (2 * level_bits);

// The level's change that a sum holds in its low bits, as a signed number.
int32_t level_change(uint64_t sum)
{
    const int shift = 32 - level_bits;
    return static_cast<int32_t>(static_cast<uint32_t>(sum) << shift) >> shift;
}

// Which of 'f' and 'u' the sums of a scan counted. Their total holds the
// level's change over the piece, which a Buffer's length bounds, below the
// counts.
uint8_t letters_in(uint64_t total)
{
    const int64_t change = level_change(total);
    const uint64_t counts = total - static_cast<uint64_t>(change);
    uint8_t letters = 0;
    if ((counts & (level_mask << level_bits)) != 0) letters |= ScanMarks::f_letter;
    if ((counts >> (2 * level_bits)) != 0) letters |= ScanMarks::u_letter;
    return letters;
}
struct LevelSteps {
    int64_t step[256] = {};
    LevelSteps()
    {
        for (unsigned char c : {'\0', CTRL_D, CR, LF, '%', TAB, '<', '~', '\\', '{', '}'})
            step[c] = rule_here;
        step[static_cast<unsigned char>('(')] = 1;
        step[static_cast<unsigned char>(')')] = -1;
        step[static_cast<unsigned char>('f')] = f_passed;
        step[static_cast<unsigned char>('u')] = u_passed;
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

// Moves the cursor past the hexadecimal digits, blanks and form feeds
// under it, which no rule changes.
void skip_hex(Buffer& buf)
{
    const char* const t = std::as_const(buf).str();
    uint16_t i = buf.pos();
    while (i < buf.length() && (is_hex_digit(t[i]) || t[i] == ' ' || t[i] == FF)) ++i;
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
    // The letters that the scan passed in code, for the marks.
    uint8_t letters() const { return letters_in(passed); }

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
    void data_ended();
    bool take_ascii85();
    bool count_open();
    bool count_close();
    bool overflow();
    bool take_hex();
    void mark_brace(char c);
    void note_code_line();
    bool ascii85_end_in_comment() const;

    Buffer& buf;
    ByteSource& in;
    ConversionState& state;
    ScanMarks& marks;
    const Settings& settings;
    // Whether the parentheses of the Buffer could take paren_level past
    // what 16 bits hold.
    const bool near_level_limit;
    uint64_t passed = 0;  // the total of pass_plain's sums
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
    const int64_t* const step = level_steps.step;
    // Near the limits of 16 bits each parenthesis is left to the rules,
    // which stop the scan before the level overflows. The letters are then
    // taken as passed, so that the data finder looks at the piece.
    if (near_level_limit) {
        passed += static_cast<uint64_t>(f_passed + u_passed);
        for (;;) {
            const int64_t here = step[static_cast<unsigned char>(*p)];
            if (here != 0 && here != f_passed && here != u_passed) break;
            ++p;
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
    // The level's change sits in the low bits as a signed number, the
    // counts of 'f' and 'u' above them: the low 16 bits are the change as
    // the 16-bit level takes it.
    passed += static_cast<uint64_t>(sum);
    state.paren_level = static_cast<int16_t>(state.paren_level + static_cast<int16_t>(sum));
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
    state.keep_comments = state.lines_after_data;
}

// Takes ASCII85 data from the cursor up to its "~>", that of a string
// (<~ ... ~>) or that which the program reads from its own file, as
// in_ascii85 says: no comment, parenthesis or backslash means anything
// there. Line ends, Control-D characters and tabs are handled as anywhere
// else. Returns true when the data ended and the scan goes on, false when
// the scan ended (at a line end or with the buffered data) inside it.
bool Scan::take_ascii85()
{
    const uint16_t from = buf.pos();
    const int16_t where = state.in_ascii85;
    for (;;) {
        if (buf.at_end()) {
            marks.data.push_back({from, buf.length(), false, where});
            end_with_data();
            return false;
        }
        char c = buf.getc();
        if (c == CTRL_D && strips_ctrl_d()) {
            remove_ctrl_d(buf);
        } else if (c == TAB) {
            buf[static_cast<uint16_t>(buf.pos() - 1)] = ' ';
        } else if (c == CR || c == LF) {
            marks.data.push_back({from, static_cast<uint16_t>(buf.pos() - 1), false, where});
            if (c == CR)
                end_at_cr();
            else
                end_at_lf();
            return false;
        } else if (c == '~' && under_cursor(buf) == '>') {
            marks.data.push_back({from, static_cast<uint16_t>(buf.pos() - 1), false, where});
            buf.advance();
            state.in_ascii85 = 0;
            if (where == in_file_data) data_ended();
            return true;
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
            marks.data.push_back({from, buf.length(), true, where});
            end_with_data();
            return false;
        }
        skip_hex(buf);
        if (buf.at_end()) continue;
        const char c = under_cursor(buf);
        if (c == TAB) {
            buf.cur() = ' ';
            buf.advance();
        } else if (c == CR || c == LF) {
            marks.data.push_back({from, buf.pos(), true, where});
            buf.advance();
            if (c == CR)
                end_at_cr();
            else
                end_at_lf();
            return false;
        } else {
            marks.data.push_back({from, buf.pos(), true, where});
            state.in_hex = 0;
            if (where == in_literal && c == '>') buf.advance();
            if (where == in_file_data) data_ended();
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

// A brace of the code, for the data finder, which follows procedures.
void Scan::mark_brace(char c)
{
    if (state.paren_level > 0) return;
    const auto at = static_cast<uint16_t>(buf.pos() - 1);
    marks.braces.push_back({at, static_cast<int8_t>(c == '{' ? 1 : -1)});
    marks.seen |= ScanMarks::brace_seen;
}

// Comments stay behind data that the program reads lines after, up to the
// first line that begins with something else than a comment.
void Scan::note_code_line()
{
    const char* t = std::as_const(buf).str();
    uint16_t i = buf.pos();
    while (i < buf.length() && (t[i] == ' ' || t[i] == TAB || t[i] == FF)) ++i;
    if (i < buf.length() && t[i] != '%' && t[i] != CR && t[i] != LF) state.keep_comments = 0;
}

// The comment under the cursor holds "~>" in a file that reads ASCII85
// data itself: it may be that data, which its removal would cut short.
bool Scan::ascii85_end_in_comment() const
{
    if (state.reads_ascii85 == 0) return false;
    const char* t = std::as_const(buf).str();
    const uint16_t n = comment_length(t, buf.pos(), buf.length());
    for (uint16_t i = buf.pos(); i + 1 < buf.pos() + n; ++i)
        if (t[i] == '~' && t[i + 1] == '>') return true;
    return false;
}

void Scan::run()
{
    if ((state.in_ascii85 | state.in_hex | state.keep_comments) != 0) {
        if (state.in_ascii85 != 0 && !take_ascii85()) return;
        if (state.in_hex != 0 && !take_hex()) return;
        if (state.keep_comments != 0) note_code_line();
    }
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
            } else if (state.keep_comments != 0) {
                // A line that the program may read back itself stays.
                marks.kept_comment = static_cast<uint16_t>(buf.pos() - 1);
                take_header();
            } else {
                buf.retreat();
                if (ascii85_end_in_comment()) {
                    marks.foreign_ascii85_end = true;
                    return;
                }
                remove_comment();
            }
            return;
        case '{':
        case '}':
            mark_brace(c);
            break;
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
            if (under_cursor(buf) != '~') {
                // A hexadecimal string, unless the buffered data ends with
                // its '<' and what follows is still to be read.
                if (buf.at_end()) break;
                state.in_hex = in_literal;
                if (!take_hex()) return;
                break;
            }
            buf.advance();
            state.in_ascii85 = in_literal;
            if (!take_ascii85()) return;
            break;
        case '~':
            // Outside strings "~>" is no PostScript code: it ends ASCII85
            // data that the program reads from its own file, whose '%' and
            // parentheses the rules above took for code. A '~' alone, as in
            // a name, is harmless. In a file that makes an ASCII85 filter on
            // itself, a "~>" even where the count of parentheses says string
            // gives such data away.
            if ((state.paren_level != 0 && state.reads_ascii85 == 0) || under_cursor(buf) != '>')
                break;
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
    state.scan_marks.start = {state.paren_level, state.in_ascii85, state.in_hex};
    scan_on(buf, in, state, settings);
}

void scan_on(Buffer& buf, ByteSource& in, ConversionState& state, const Settings& settings)
{
    Scan scan(buf, in, state, settings);
    scan.run();
    state.scan_marks.seen |= scan.letters();
}
