// The line splitter: a piece whose output line would be longer than
// line_length bytes, line end included, is broken before the last blank,
// '/', '{' or '}' that keeps its first part within that, or, inside a
// string, cut where no escape is split (inside ASCII85 data or a kept
// header's rest, anywhere; inside hexadecimal data, anywhere as the last
// resort); otherwise the file cannot be converted.
#include "engine/convert/line_splitter.h"

#include "engine/core/postscript_chars.h"

namespace {

// The bytes that a line end put in by a break adds: CR LF, and inside a
// string the backslash before it.
constexpr uint16_t line_end_size = 2;
constexpr uint16_t continuation_size = 3;

uint16_t break_size(bool in_string)
{
    return in_string ? continuation_size : line_end_size;
}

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

// Whether the piece of end bytes ends with its line end, CR LF or LF CR
// (the scan leaves no other pair of them in a piece).
bool ends_with_line_end(const Buffer& buf, uint16_t end)
{
    if (end < 2) return false;
    const char a = buf.str()[end - 2];
    const char b = buf.str()[end - 1];
    return (a == CR && b == LF) || (a == LF && b == CR);
}

// Whether the output line that the piece ends stays within line_length
// bytes as it stands. A piece without its line end is followed by the line
// end of a comment that the next pass goes on removing (CR LF), by nothing
// when it is the last of the input, and else by more of its line; the
// conversion tops the Buffer up before that last, so such a piece is never
// shorter than line_length.
bool fits(const Buffer& buf, const ScanState& state, const ScanMarks& marks, uint16_t line_length)
{
    const uint16_t end = buf.pos();
    if (end + line_end_size <= line_length) return true;
    if (end > line_length) return false;
    if (ends_with_line_end(buf, end) || marks.ends_input) return true;
    return state.in_comment != 0 && end + line_end_size <= line_length;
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
// the data ignores white space. So it may in a kept header comment behind
// its "%!PS", whose rest is removed as a comment.
bool is_plain_cut_place(const ScanMarks& marks, uint16_t k)
{
    if (marks.header != no_header && marks.header_break == CommentBreak::cut &&
        k >= marks.header + 4)
        return true;
    return marks.is_ascii85_data(static_cast<uint16_t>(k - 1)) && marks.is_ascii85_data(k);
}

// So does hexadecimal data, of a string or of the file: a plain line end
// there is the last resort, taken where no other place is found.
bool is_hex_place(const ScanMarks& marks, uint16_t k)
{
    return marks.is_hex_data(static_cast<uint16_t>(k - 1)) && marks.is_hex_data(k);
}

// Where a line end goes, and what the rest begins in.
struct Place {
    uint16_t at = 0;  // 0: there is none
    int16_t level = 0;
    bool plain = false;  // a plain line end, also where level is above 0
};

// The last place of the forced cut from 1 on whose first part, with its
// line end, stays within line_length bytes, or, as the last resort, the last
// such place inside hexadecimal data. level is the level of place 2.
Place find_cut(const Buffer& buf, const ScanMarks& marks, int16_t level, uint16_t line_length,
               bool last_resort)
{
    Place cut;
    if (line_length < line_end_size + 1) return cut;
    const uint16_t last = static_cast<uint16_t>(line_length - line_end_size);
    int16_t at = static_cast<int16_t>(level - paren_step(buf, 1, marks));
    for (uint16_t k = 1; k <= last && k < buf.pos(); ++k) {
        if (k == 2) at = level;
        if (last_resort) {
            if (is_hex_place(marks, k)) cut = Place{k, at, true};
        } else if (is_plain_cut_place(marks, k)) {
            cut = Place{k, at, true};
        } else if (k + continuation_size <= line_length && is_cut_place(buf, k, at)) {
            cut = Place{k, at, false};
        }
        if (k >= 2) at = static_cast<int16_t>(at + paren_step(buf, k, marks));
    }
    return cut;
}

// The last break place whose first part, with its line end, stays within
// line_length bytes. The walk goes back from the last character to index 1,
// undoing the count of every parenthesis passed at index 2 or higher, so
// that level is the level at the place being looked at; it ends as the
// level of place 2 when there is no break place.
Place find_break(const Buffer& buf, const ScanMarks& marks, int16_t& level,
                 uint16_t line_length)
{
    for (uint16_t i = buf.pos(); i-- > 1;) {
        const bool in_string = level > 0;
        if (i + break_size(in_string) <= line_length && is_break_place(buf, i, in_string))
            return Place{i, level, false};
        if (i >= 2) level = static_cast<int16_t>(level - paren_step(buf, i, marks));
    }
    return Place{};
}

// Inserts the line end before index place.at, with the backslash
// continuation inside a string; returns the number of bytes inserted.
uint16_t insert_line_end(Buffer& buf, const Place& place)
{
    const bool continued = !place.plain && place.level > 0;
    buf.set_pos(place.at);
    buf.insert(continued ? "\\\r\n" : "\r\n");
    return break_size(continued);
}

// The level at place 2, from the level behind the piece: every
// parenthesis from index 2 on undone.
int16_t level_at_place_two(const Buffer& buf, const ScanMarks& marks, int16_t level)
{
    for (uint16_t i = buf.pos(); i-- > 2;) level = static_cast<int16_t>(level - paren_step(buf, i, marks));
    return level;
}

// Whether the rest of a piece broken before index at fits on its line, with
// the line end that follows it: the comment's, which the next pass writes,
// or none at the end of the input.
bool rest_fits(const Buffer& buf, const ScanMarks& marks, uint16_t at, uint16_t line_length)
{
    const uint16_t after = marks.ends_input ? 0 : line_end_size;
    return buf.pos() - at + after <= line_length;
}

// The place for a piece that ends inside a comment running on past the
// buffered data: its rest goes out with it, so the rest must fit as well;
// where the last break place leaves too long a rest (bytes that escapes in
// a string added), the last cut further on, else none.
Place place_before_comment(const Buffer& buf, const ScanMarks& marks, Place place, int16_t level_behind,
                           uint16_t line_length)
{
    if (place.at != 0 && rest_fits(buf, marks, place.at, line_length)) return place;
    const int16_t level = level_at_place_two(buf, marks, level_behind);
    for (const bool last_resort : {false, true}) {
        const Place cut = find_cut(buf, marks, level, line_length, last_resort);
        if (cut.at > place.at && rest_fits(buf, marks, cut.at, line_length)) return cut;
    }
    return Place{};
}

RestStart unbroken(const ScanState& state)
{
    return RestStart{state.paren_level, state.in_comment, state.in_ascii85, state.in_hex, 0,
                     state.continues_dsc};
}

// The length of the "%%+" that begins a DSC comment's continuation line.
constexpr uint16_t continuation_mark = 3;

// A DSC comment, the whole piece, is broken before its last blank that
// keeps the first part within line_length bytes, and its rest continues
// on a line that the scan begins with "%%+"; a blank among the first four
// bytes would leave that line no shorter. A comment that must stay whole,
// or has no such blank, cannot be broken (0).
int16_t split_dsc_comment(Buffer& buf, const ScanMarks& marks, uint16_t line_length, Split& split)
{
    if (marks.header_break == CommentBreak::whole) return 0;
    const char* t = buf.str();
    uint16_t at = 0;
    for (uint16_t i = continuation_mark + 1; i < buf.pos() && i + line_end_size <= line_length; ++i)
        if (t[i] == ' ') at = i;
    if (at == 0) return 0;
    insert_line_end(buf, Place{at, 0, true});
    buf.set_pos(static_cast<uint16_t>(at + line_end_size));
    split.line_end_at = at;
    split.rest = RestStart{0, 0, 0, 0, 1, 1};
    return 1;
}

}  // namespace

int16_t split_line(Buffer& buf, const ScanState& state, const ScanMarks& marks,
                   const Settings& settings, Split& split)
{
    split = Split{unbroken(state), 0};
    RestStart& rest = split.rest;
    const uint16_t line_length = settings.line_length;
    if (fits(buf, state, marks, line_length)) return 1;

    if (marks.header != no_header && marks.header_break != CommentBreak::cut)
        return split_dsc_comment(buf, marks, line_length, split);
    const uint16_t end = buf.pos();
    int16_t level = state.paren_level;
    Place place = find_break(buf, marks, level, line_length);
    if (place.at == 0) place = find_cut(buf, marks, level, line_length, false);
    if (place.at == 0) place = find_cut(buf, marks, level, line_length, true);
    // The text before a comment that runs on past the buffered data: its
    // rest goes out with it, and the comment's line end, which the next
    // pass writes, ends the rest's line.
    const bool before_comment = state.in_comment != 0 && marks.header == no_header;
    if (before_comment) place = place_before_comment(buf, marks, place, state.paren_level, line_length);
    if (place.at == 0) return 0;
    const uint16_t inserted = insert_line_end(buf, place);
    split.line_end_at = place.at;

    if (before_comment) {
        buf.set_pos(static_cast<uint16_t>(end + inserted));
        return 1;
    }
    buf.set_pos(static_cast<uint16_t>(place.at + inserted));
    rest.within_line = 1;
    rest.paren_level = place.level;
    // The rest of a broken header line goes as a comment; a rest that
    // begins before the header is scanned afresh. The rest is scanned as
    // ASCII85 or hexadecimal data when it begins inside such data.
    if (marks.header != no_header) rest.in_comment = place.at > marks.header ? 1 : 0;
    rest.in_ascii85 = marks.ascii85_at(place.at);
    rest.in_hex = marks.hex_at(place.at);
    return 1;
}
