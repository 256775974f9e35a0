// The line splitter: a piece of line_length bytes or more is broken before
// its last blank, '/', '{' or '}', or, inside a string, cut where no escape
// is split (inside ASCII85 data, anywhere; inside hexadecimal data,
// anywhere as the last resort); otherwise the file cannot be converted.
#include "engine/line_splitter.h"

#include <iostream>

#include "engine/postscript_chars.h"

namespace {

// What the character at index i adds to the level: +1 for an unescaped
// '(' and for one that a backslash outside strings stands before, -1 for an
// unescaped ')'. A kept header comment and ASCII85 data count nothing (the
// scanner did not count them either).
int16_t paren_step(const Buffer& buf, uint16_t i, const ScanMarks& marks)
{
    char c = buf.str()[i];
    if (c != '(' && c != ')') return 0;
    if (marks.header != no_header && i >= marks.header) return 0;
    if (marks.is_ascii85_data(i)) return 0;
    if (is_escaped(buf, i)) return c == '(' && marks.opens_outside_string(i) ? 1 : 0;
    return c == '(' ? 1 : -1;
}

// A break before index i must not part the two slashes of //name, nor,
// inside a string, an escaped character from its backslash.
bool is_break_place(const Buffer& buf, uint16_t i, bool in_string)
{
    const char* t = buf.str();
    if (!is_break_char(t[i])) return false;
    if (t[i] == '/' && t[i - 1] == '/') return false;
    return !(in_string && is_escaped(buf, i));
}

// True when the place before index k lies between two digits of an octal
// escape: a backslash that escapes and one to three digits 0 to 7.
bool splits_octal_escape(const Buffer& buf, uint16_t k)
{
    const char* t = buf.str();
    if (!is_octal(t[k])) return false;
    uint16_t j = k;
    while (j > 0 && k - j < 3 && is_octal(t[j - 1])) --j;
    uint16_t digits = static_cast<uint16_t>(k - j);
    // With three digits before k the escape, if any, ended there.
    if (digits == 0 || digits == 3) return false;
    return is_escaped(buf, j);
}

// A forced cut needs a place inside a string that splits neither an escape
// nor the line end of the piece, CR LF or LF CR.
bool is_cut_place(const Buffer& buf, uint16_t k, int16_t level)
{
    const char* t = buf.str();
    if (level <= 0) return false;
    if (is_escaped(buf, k) || splits_octal_escape(buf, k)) return false;
    return !((t[k - 1] == CR && t[k] == LF) || (t[k - 1] == LF && t[k] == CR));
}

// Between two characters of ASCII85 data a plain line end may go anywhere:
// the data ignores white space.
bool is_data_place(const ScanMarks& marks, uint16_t k)
{
    return marks.is_ascii85_data(static_cast<uint16_t>(k - 1)) && marks.is_ascii85_data(k);
}

// So does hexadecimal data, of a string or of the file: a plain line end
// there is the last resort, taken where no other place is found.
bool is_hex_place(const ScanMarks& marks, uint16_t k)
{
    return marks.is_hex_data(static_cast<uint16_t>(k - 1)) && marks.is_hex_data(k);
}

// Where a forced cut goes, and what it writes.
struct Cut {
    uint16_t place = 0;  // 0: there is none
    int16_t level = 0;   // the level there
    bool in_data = false;
};

// The last cut place from line_length - 1 down to 1, or, as the last resort,
// the last place inside hexadecimal data. level is the level of place 2.
Cut find_cut(const Buffer& buf, const ScanMarks& marks, int16_t level, uint16_t line_length,
             bool last_resort)
{
    Cut cut;
    if (line_length < 2) return cut;
    const uint16_t last = static_cast<uint16_t>(line_length - 1);
    int16_t at = static_cast<int16_t>(level - paren_step(buf, 1, marks));
    for (uint16_t k = 1; k <= last; ++k) {
        if (k == 2) at = level;
        const bool in_data = last_resort ? is_hex_place(marks, k) : is_data_place(marks, k);
        if (in_data || (!last_resort && is_cut_place(buf, k, at))) cut = Cut{k, at, in_data};
        if (k >= 2) at = static_cast<int16_t>(at + paren_step(buf, k, marks));
    }
    return cut;
}

// Inserts the line end before index i, with the backslash continuation
// inside a string, and leaves the cursor on the character that begins the
// rest.
void break_at(Buffer& buf, uint16_t i, bool in_string)
{
    buf.set_pos(i);
    buf.insert(in_string ? "\\\r\n" : "\r\n");
    buf.set_pos(static_cast<uint16_t>(i + (in_string ? 3 : 2)));
}

void report_failure(const Buffer& buf)
{
    std::cerr << "\a\nUnable to split line!!" << std::endl;
    std::cerr << "Offending line:" << std::endl;
    std::cerr << buf.str() << std::endl;
}

}  // namespace

int16_t split_line(Buffer& buf, ConversionState& state, const Settings& settings)
{
    const ScanMarks& marks = state.scan_marks;
    const uint16_t header = marks.header;
    const uint16_t end = buf.pos();
    if (end < settings.line_length) return 1;

    // Walk back from the last character to index 1, undoing the count of
    // every parenthesis passed at index 2 or higher, so that paren_level is
    // the level at the place being looked at.
    for (uint16_t i = end; i-- > 1;) {
        const bool in_header = header != no_header && i > header;
        const bool in_string = state.paren_level > 0;
        if (is_break_place(buf, i, in_string)) {
            break_at(buf, i, in_string);
            // The rest of a broken header line goes as a comment; a rest
            // that begins before the header is scanned afresh. The rest is
            // scanned as ASCII85 or hexadecimal data when it begins inside
            // such data.
            if (header != no_header) state.in_comment = in_header ? 1 : 0;
            state.in_ascii85 = marks.ascii85_at(i);
            state.in_hex = marks.hex_at(i);
            return 1;
        }
        if (i >= 2)
            state.paren_level = static_cast<int16_t>(state.paren_level - paren_step(buf, i, marks));
    }

    Cut cut = find_cut(buf, marks, state.paren_level, settings.line_length, false);
    if (cut.place == 0) cut = find_cut(buf, marks, state.paren_level, settings.line_length, true);
    if (cut.place == 0) {
        report_failure(buf);
        return 0;
    }
    state.paren_level = cut.level;
    break_at(buf, cut.place, !cut.in_data);
    if (header != no_header) state.in_comment = 0;
    state.in_ascii85 = cut.in_data ? marks.ascii85_at(cut.place) : 0;
    state.in_hex = cut.in_data ? marks.hex_at(cut.place) : 0;
    return 1;
}
