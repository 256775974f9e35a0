// The line scanner: rewrites the first line of the buffered data in place
// and keeps paren_level and in_comment up to date.
#include "engine/line_scanner.h"

#include "engine/settings.h"

uint16_t header_start = no_header;

namespace {

const char CTRL_D = 0x04;
const char TAB = '\t';
const char LF = '\n';
const char CR = '\r';

// Ends the line at the CR just taken. A CR that is the last byte buffered
// looks one byte ahead: an LF there is taken over, any other byte goes back
// for the next fill.
void end_at_cr(Buffer& buf, File& in)
{
    if (buf.at_end()) {
        int b = in.read_byte();
        if (b >= 0 && b != LF) in.put_back(static_cast<char>(b));
        buf.append_char(LF);
    } else if (buf.cur() != LF) {
        buf.insert_char(LF);
    }
    buf.advance();
}

// Ends the line at the LF just taken: a lone LF gets a CR before it, while
// LF CR stays as it is.
void end_at_lf(Buffer& buf)
{
    if (buf.cur() != CR) {
        buf.retreat();
        buf.insert_char(CR);
        buf.advance();
    }
    buf.advance();
}

// The number of characters from the cursor up to the next one that is c1 or
// c2, or up to the end of the Buffer.
uint16_t run_until(Buffer& buf, char c1, char c2)
{
    const char* t = buf.str();
    uint16_t i = buf.pos();
    while (i < buf.length() && t[i] != c1 && t[i] != c2) ++i;
    return static_cast<uint16_t>(i - buf.pos());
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

// A header comment stays as it is, up to its line end, which is handled as
// any other; when the buffered data ends first, the rest of the line is
// removed by the next pass.
void take_header(Buffer& buf, File& in)
{
    while (!buf.at_end()) {
        char c = buf.getc();
        if (c == CR) {
            end_at_cr(buf, in);
            return;
        }
        if (c == LF) {
            end_at_lf(buf);
            return;
        }
    }
    in_comment = 1;
}

// Removes a comment from its '%' (under the cursor) up to its line end, in
// one erase. A CR ends the line without looking ahead into the input; when
// the buffered data ends first, the comment runs on into the next pass.
void remove_comment(Buffer& buf)
{
    in_comment = 1;
    buf.erase(run_until(buf, CR, LF));
    if (buf.at_end()) return;
    in_comment = 0;
    if (buf.getc() == CR) {
        if (buf.cur() != LF) buf.insert_char(LF);
        buf.advance();
    } else {
        end_at_lf(buf);
    }
}

// The characters that some rule may apply to, and the NUL that ends the
// Buffer's text; every other character is passed over as it is.
struct RuleChars {
    bool listed[256] = {};
    RuleChars()
    {
        for (unsigned char c : {'\0', CTRL_D, CR, LF, '%', '(', ')', TAB}) listed[c] = true;
    }
};
const RuleChars rule_chars;

// Moves the cursor onto the next character that a rule may apply to, or to
// the end of the Buffer.
void pass_plain(Buffer& buf)
{
    const char* t = buf.str();
    uint16_t i = buf.pos();
    while (!rule_chars.listed[static_cast<unsigned char>(t[i])]) ++i;
    buf.set_pos(i);
}

bool is_octal(char c)
{
    return c >= '0' && c <= '7';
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

// The data ran out before a line end. When more input follows and the piece
// will be written whole, an escape cut short at its end waits for the next
// pass, which then sees it whole together with the character it escapes.
void end_with_data(Buffer& buf, File& in)
{
    if (!in.good() || buf.length() >= line_length) return;
    buf.set_pos(cut_short_escape(buf));
}

bool is_header_after(const Buffer& buf, uint16_t p)
{
    const char* t = buf.str();
    return t[p] == '!' && t[p + 1] == 'P' && t[p + 2] == 'S';
}

}  // namespace

bool is_escaped(const String& buf, uint16_t i)
{
    const char* t = buf.str();
    uint16_t j = i;
    while (j > 0 && t[j - 1] == '\\') --j;
    return (i - j) % 2 == 1;
}

void scan_line(Buffer& buf, File& in)
{
    header_start = no_header;
    for (;;) {
        pass_plain(buf);
        if (buf.at_end()) {
            end_with_data(buf, in);
            return;
        }
        char c = buf.getc();
        switch (c) {
        case CTRL_D:
            if (strip_ctrl_d != 0) remove_ctrl_d(buf);
            break;
        case CR:
            end_at_cr(buf, in);
            return;
        case LF:
            end_at_lf(buf);
            return;
        case '%':
            if (paren_level != 0) break;
            if (is_header_after(buf, buf.pos())) {
                header_start = static_cast<uint16_t>(buf.pos() - 1);
                take_header(buf, in);
            } else {
                buf.retreat();
                remove_comment(buf);
            }
            return;
        case '(':
            if (!is_escaped(buf, static_cast<uint16_t>(buf.pos() - 1))) ++paren_level;
            break;
        case ')':
            if (!is_escaped(buf, static_cast<uint16_t>(buf.pos() - 1))) --paren_level;
            break;
        case TAB:
            buf[static_cast<uint16_t>(buf.pos() - 1)] = ' ';
            break;
        default:
            break;
        }
    }
}
