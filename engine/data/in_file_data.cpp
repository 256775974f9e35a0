// In-file data: hexadecimal data up to the first character that is neither
// a digit nor white space (or its '>'), ASCII85 data up to its "~>", plain
// runs of either passed at once.
#include "engine/data/in_file_data.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/postscript_chars.h"

namespace {

// The end of the run of ASCII85 characters and blanks from i on.
uint16_t ascii85_run_end(const char* t, uint16_t i, uint16_t end)
{
    uint16_t j = i;
#if defined(__SSE2__)
    // '!' to 'u' and 'z' are data; of the bytes below '!' only the
    // blanks, which are those of 9, 10, 12, 13 and 32.
    while (end - j >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + j));
        const __m128i low = _mm_sub_epi8(x, _mm_set1_epi8('!'));
        __m128i ok = _mm_cmpeq_epi8(_mm_min_epu8(low, _mm_set1_epi8('u' - '!')), low);
        ok = _mm_or_si128(ok, _mm_cmpeq_epi8(x, _mm_set1_epi8('z')));
        ok = _mm_or_si128(ok, _mm_cmpeq_epi8(x, _mm_set1_epi8(' ')));
        ok = _mm_or_si128(ok, _mm_cmpeq_epi8(x, _mm_set1_epi8(LF)));
        ok = _mm_or_si128(ok, _mm_cmpeq_epi8(x, _mm_set1_epi8(CR)));
        ok = _mm_or_si128(ok, _mm_cmpeq_epi8(x, _mm_set1_epi8(TAB)));
        ok = _mm_or_si128(ok, _mm_cmpeq_epi8(x, _mm_set1_epi8(FF)));
        const unsigned bad = ~static_cast<unsigned>(_mm_movemask_epi8(ok)) & 0xFFFFu;
        if (bad != 0) return static_cast<uint16_t>(j + __builtin_ctz(bad));
        j = static_cast<uint16_t>(j + 16);
    }
#endif
    while (j < end) {
        const char c = t[j];
        if (!(is_ascii85_digit(c) || is_white(c))) break;
        ++j;
    }
    return j;
}

}  // namespace

void InFileData::begin(const DataStart& start)
{
    mode_ = start.kind;
    eexec = start.eexec;
    ends_at_angle_ = start.ends_at_angle;
    fresh = true;
    lines = start.lines;
    comment = false;
    digits = 0;
    tilde = false;
    kept_lines = start.kept_lines;
}

void InFileData::read(const char* t, uint16_t& i, uint16_t end, GiveUp& why)
{
    while (i < end && mode_ != DataMode::none) {
        if (comment) {
            comment = !ends_comment(t[i]);
            ++i;
            continue;
        }
        const uint16_t past = skip_plain(t, i, end);
        if (past > i) {
            i = past;
            continue;
        }
        bool taken = true;
        why = read_char(t[i], taken);
        if (why != GiveUp::none) return;
        if (taken) ++i;
    }
}

// The run of data characters from i on that read_char would take one by
// one: ASCII85 characters and blanks once the data is under way and no '~'
// waits, hexadecimal digits (counted) and blanks where a digit is no fault.
// Returns where the run ends (i when it is empty).
uint16_t InFileData::skip_plain(const char* t, uint16_t i, uint16_t end)
{
    if (mode_ == DataMode::ascii85) {
        if (fresh || tilde) return i;
        return ascii85_run_end(t, i, end);
    }
    if (fresh && lines) return i;
    return skip_hex_run(t, i, end);
}

// The end of the run of hexadecimal digits and blanks from i on; its
// digits count towards the data's.
uint16_t InFileData::skip_hex_run(const char* t, uint16_t i, uint16_t end)
{
    uint16_t j = i;
    uint32_t n = 0;
    while (j < end) {
        const char c = t[j];
        if (is_hex_digit(c))
            ++n;
        else if (!is_white(c))
            break;
        ++j;
    }
    digits += n;
    return j;
}

// One character of the data. taken is false when the data has ended
// before it, so that it is code.
GiveUp InFileData::read_char(char c, bool& taken)
{
    taken = true;
    if (mode_ == DataMode::ascii85) return read_ascii85_char(c);
    if (c == '%' && !fresh && keeps_comments()) {
        comment = true;
        return GiveUp::none;
    }
    if (is_hex_digit(c)) {
        ++digits;
        return fresh && lines ? GiveUp::data_on_code_line : GiveUp::none;
    }
    if (is_white(c)) return GiveUp::none;
    const bool angle = ends_at_angle_ && c == '>';
    const GiveUp why = end_data();
    taken = angle;
    return why;
}

GiveUp InFileData::read_ascii85_char(char c)
{
    if (fresh && !is_white(c)) return GiveUp::data_on_code_line;
    if (tilde) {
        tilde = false;
        if (c != '>') return GiveUp::foreign_ascii85;
        return end_data();
    }
    if (c == '~') {
        tilde = true;
        return GiveUp::none;
    }
    // What else stands there is no ASCII85 data: the data began elsewhere.
    if (is_white(c) || is_ascii85_digit(c)) return GiveUp::none;
    return GiveUp::foreign_ascii85;
}

// eexec in hexadecimal form begins with four hexadecimal digits; anything
// else is its binary form.
GiveUp InFileData::end_data()
{
    const bool hex_eexec = eexec && mode_ == DataMode::hex;
    mode_ = DataMode::none;
    eexec = false;
    return hex_eexec && digits < 4 ? GiveUp::binary_data : GiveUp::none;
}

GiveUp InFileData::end_part(bool split, bool name_ends_line, bool kept_line_changed,
                            bool ends_with_lf, bool& fresh_part)
{
    fresh_part = fresh;
    if (fresh) {
        fresh = false;
        if (split && (mode_ == DataMode::ascii85 || lines)) return GiveUp::data_on_code_line;
    }
    if (kept_lines == 0) return GiveUp::none;
    return keep_read_lines(split, fresh_part, name_ends_line, kept_line_changed, ends_with_lf);
}

// A part behind a reader that reads lines before its data, which began in
// the part with the name that runs it (fresh_part): each line read back must
// stay whole and as it was, and the data must not end inside the lines
// counted.
GiveUp InFileData::keep_read_lines(bool split, bool fresh_part, bool name_ends_line,
                                   bool kept_line_changed, bool ends_with_lf)
{
    // The first line read is the rest of the name's own line behind the one
    // white-space character that ended the name, which the scan read as code
    // (a tab there became a blank): the name must end its line.
    if (fresh_part && mode_ == DataMode::ascii85 && !name_ends_line)
        return GiveUp::data_on_code_line;
    if (!fresh_part && split) return GiveUp::read_line_too_long;
    if (!fresh_part && kept_line_changed) return GiveUp::kept_line_changed;
    if (mode_ != DataMode::ascii85) {
        const bool inside = !fresh_part && kept_lines != all_lines;
        kept_lines = 0;
        return inside ? GiveUp::read_lines : GiveUp::none;
    }
    if (!fresh_part && kept_lines != all_lines && ends_with_lf) --kept_lines;
    return GiveUp::none;
}

// Whether a comment inside the hex data stays as it stands and the data
// goes on behind it: readhexstring reads every hex digit of the comment,
// and eexec stops at its '%' with an error, so that taking the comment out
// would change what either reads (not /ASCIIHexDecode's data, which ends at
// the '%': the comment stays as the code's).
bool InFileData::keeps_comments() const
{
    return mode_ == DataMode::hex && !ends_at_angle_;
}

// In the part in which hex data began the scan took the data for code: a
// comment there (behind the data's start) was taken out, where readhexstring
// would read its digits and /ASCIIHexDecode stop at its '%'. A comment kept
// inside or at the end of the data must stay whole on its line.
GiveUp InFileData::check_kept_comment(const ScanState& scan, const ScanMarks& marks, bool scanned,
                                      bool split, bool fresh_part, const DataState& before) const
{
    if (!scanned) return GiveUp::none;
    if (fresh_part && keeps_comments() && marks.removed_comment) return GiveUp::hex_comment;
    // The comment that the scan took out behind the code that began data
    // read through /ASCIIHexDecode is where the decoder stops with an error.
    if (fresh_part && mode_ == DataMode::hex && ends_at_angle_ && marks.removed_comment)
        return GiveUp::hex_filter_comment;
    if (marks.kept_comment == no_header || !(split || scan.in_comment != 0)) return GiveUp::none;
    if (marks.hex_filter_stop) return GiveUp::hex_filter_comment;
    // The data state the part began with says whose comment it kept.
    return before.in_hex_data && before.hex_comments ? GiveUp::hex_comment
                                                     : GiveUp::read_line_too_long;
}

void InFileData::tell(DataState& state) const
{
    state.keeps_line = kept_lines != 0 && mode_ == DataMode::ascii85;
    state.lines_after_data = active() && lines ? 1 : 0;
    state.hex_comments = keeps_comments();
    state.in_ascii85_data = mode_ == DataMode::ascii85;
    state.in_hex_data = mode_ == DataMode::hex;
}
