// Data begins where a piece ends that leaves the data finder inside it; a
// stretch of lines read back begins right behind the data it follows, and
// ends at the start of the piece that the scanner found to begin with code.
#include "engine/marks/mark_watch.h"

#include <emmintrin.h>

#include "engine/core/postscript_chars.h"

namespace {

bool in_data(const DataState& d) { return d.in_ascii85_data || d.in_hex_data; }

bool is_blank(char c) { return is_white(c) || c == '\0'; }

// Whether the ASCII85 data that piece begins inside ends in it, and where:
// behind its "~>" (white space may stand between the two).
bool ascii85_ends(const char* piece, uint16_t n, uint16_t& end)
{
    for (uint16_t i = 0; i < n; ++i) {
        if (piece[i] != '~') continue;
        uint16_t j = static_cast<uint16_t>(i + 1);
        while (j < n && is_blank(piece[j])) ++j;
        if (j < n && piece[j] == '>') {
            end = static_cast<uint16_t>(j + 1);
            return true;
        }
    }
    return false;
}

// The hex digits and blanks at the start of a piece, sixteen looked at a
// time: where the first sixteen that hold another byte begin, and behind
// the last digit before them (end stays where there is none).
uint16_t skip_hex_sixteens(const char* piece, uint16_t n, uint16_t& end)
{
    uint16_t i = 0;
    for (; i + 16 <= n; i = static_cast<uint16_t>(i + 16)) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(piece + i));
        const auto is = [&x](char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
        const auto in = [&x](char low, char high) {
            return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(low - 1))),
                                 _mm_cmplt_epi8(x, _mm_set1_epi8(static_cast<char>(high + 1))));
        };
        const __m128i lower = _mm_or_si128(x, _mm_set1_epi8(0x20));
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                             _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
        const auto digits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(in('0', '9'), letter)));
        const __m128i blank = _mm_or_si128(_mm_or_si128(is(' '), is('\t')),
                                           _mm_or_si128(_mm_or_si128(is('\n'), is('\r')), _mm_or_si128(is('\f'), is('\0'))));
        if ((digits | static_cast<uint32_t>(_mm_movemask_epi8(blank))) != 0xFFFF) return i;
        if (digits != 0) end = static_cast<uint16_t>(i + 32 - __builtin_clz(digits));
    }
    return i;
}

// Whether the hex data that piece begins inside ends in it (at a byte
// that is neither a digit nor white space), and where: behind its last
// digit, or behind the '>' that ends data read through /ASCIIHexDecode.
// A comment inside data that readhexstring reads is the data's: it runs to
// the piece's line end, and the data goes on behind it.
bool hex_ends(const char* piece, uint16_t n, bool to_angle, bool comments, uint16_t& end)
{
    end = 0;
    uint16_t i = skip_hex_sixteens(piece, n, end);
    for (; i < n && (is_hex_digit(piece[i]) || is_blank(piece[i])); ++i)
        if (is_hex_digit(piece[i])) end = static_cast<uint16_t>(i + 1);
    if (i < n && piece[i] == '>' && to_angle) end = static_cast<uint16_t>(i + 1);
    if (i < n && piece[i] == '%' && comments) return false;
    return i < n;
}

DataMarkKind kind_of(const DataState& d, bool to_angle)
{
    if (d.in_ascii85_data) return DataMarkKind::ascii85;
    return to_angle ? DataMarkKind::hex_filter : DataMarkKind::hex;
}

}  // namespace

void MarkWatch::counted_stream(uint64_t part, uint64_t count_at, uint64_t body, DataMarkKind kind)
{
    marks_.begins(offset_ + count_at, DataMarkKind::stream_count);
    marks_.begins(offset_ + part, kind);
    offset_ += part + body;
}

void MarkWatch::written(const PieceData& state, const char* piece, uint16_t n)
{
    const DataState& now = state.data;
    const int16_t keep = state.keep_comments;
    if (last_keep_ != 0 && keep == 0) marks_.ends(offset_, DataMarkKind::lines);
    uint16_t end = 0;
    bool ended = false;
    if (in_data(last_) && last_.in_ascii85_data) {
        // A line read back before the data is no data (where Norvo cannot
        // tell how many there are, the data ends among them).
        ended = !last_.keeps_line && ascii85_ends(piece, n, end);
    } else if (in_data(last_)) {
        // Hex data ends where the finder ended it: behind its last digit
        // (or its '>'), also where what stood behind the digits was taken
        // out (a comment) and the piece holds digits alone.
        ended = hex_ends(piece, n, last_angle_, last_.hex_comments, end) || !now.in_hex_data;
        if (ended) marks_.ends(offset_ + end, DataMarkKind::hex);
    }
    if (ended && last_.lines_after_data != 0) {
        marks_.begins(offset_ + end, DataMarkKind::lines);
        // Code right behind the data on its line: no line of the stretch
        // is kept as such, and the stretch ends with the line it is on.
        if (keep == 0) marks_.ends(offset_ + end, DataMarkKind::lines);
    }
    offset_ += n;
    // Data that ended in the piece may begin again behind it.
    const bool to_angle = state.hex_to_angle;
    if (last_.keeps_line)
        lines_read_back(now, keep, to_angle);
    else if ((!in_data(last_) || ended) && in_data(now))
        marks_.begins(offset_, now.keeps_line ? DataMarkKind::lines : kind_of(now, to_angle));
    last_ = now;
    last_angle_ = to_angle;
    last_keep_ = keep;
}

// The piece written was a line that the program reads back with readline
// before its ASCII85 data: the lines read back are a stretch of lines, and
// the data begins behind the last of them. Where the data ended among them
// and lines are read back behind it, the stretch goes on.
void MarkWatch::lines_read_back(const DataState& now, int16_t keep, bool to_angle)
{
    if (now.keeps_line) return;
    if (in_data(now) || keep == 0) marks_.ends(offset_, DataMarkKind::lines);
    if (in_data(now)) marks_.begins(offset_, kind_of(now, to_angle));
}
