// Fast lines: a SIMD look for the next byte that a rule applies to, the
// plain run before it stored while it is looked at and its parentheses
// counted, a switch for the rule, and the line's length checked once at
// its end.
#include "engine/convert/fast_lines.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/fast_path.h"
#include "engine/core/postscript_chars.h"

namespace {

// The output block, and the room it keeps for the longest line and the
// 16 bytes that a plain run stores beyond its end.
constexpr size_t out_room = 64 * 1024;
constexpr size_t slack = 64;

// The bytes that end a plain run, those that a rule other than the count
// of parentheses applies to: the control characters up to CR (NUL,
// Control-D, tab, LF and CR among them), '%', '\\', '<', '~', '{', '}',
// the bytes that begin binary tokens, and 'f', which may end "currentfile".
constexpr bool ends_run(unsigned char c)
{
    return c <= 13 || c == '%' || c == '\\' || c == '<' || c == '~' || c == '{' || c == '}' ||
           c == 'f' || (c >= 0x80 && c <= 0x9F);
}

#if defined(__SSE2__)
// The classes of 16 bytes: the bytes that end a plain run, a bit each, and
// the step each byte makes to the count of parentheses (+1 for '(', -1 for
// ')', else 0).
struct Classes {
    unsigned rule;
    __m128i step;
};

// The bits of the 'f' bytes that may end "currentfile": those behind a
// 't', and one in the first place, whose byte before is not among the 16.
// Most lines hold an 'f' of another word (def, fill, setfont's): the run
// goes on past it.
inline unsigned currentfile_f(__m128i x)
{
    const auto f = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('f'))));
    if (f == 0) return 0;
    const auto t = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('t'))));
    return f & (t << 1 | 1u);
}

inline Classes classify(__m128i x)
{
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(13)), x);
    __m128i m = _mm_or_si128(low, _mm_cmpeq_epi8(x, _mm_set1_epi8('%')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(x, _mm_set1_epi8('\\')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(x, _mm_set1_epi8('<')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(x, _mm_set1_epi8('~')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(x, _mm_set1_epi8('{')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(x, _mm_set1_epi8('}')));
    // 128 to 159, as signed bytes -128 to -97: a binary token in code.
    m = _mm_or_si128(m, _mm_cmplt_epi8(x, _mm_set1_epi8(-96)));
    const __m128i step = _mm_sub_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(')')),
                                      _mm_cmpeq_epi8(x, _mm_set1_epi8('(')));
    return Classes{static_cast<unsigned>(_mm_movemask_epi8(m)) | currentfile_f(x), step};
}

// 16 bytes of all ones, then 16 of none: from 16 - k on, a mask of the
// first k bytes of 16.
alignas(16) constexpr char first_bytes[32] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                              -1, -1, -1, -1, -1, -1, -1, -1};

// The change to the count of parentheses that the first k of 16 steps
// make: each step made 0 to 2 and summed as unsigned bytes, less the 16
// that this adds.
inline int level_change(__m128i step, int k)
{
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first_bytes + 16 - k));
    const __m128i kept = _mm_add_epi8(_mm_and_si128(step, mask), _mm_set1_epi8(1));
    const __m128i sums = _mm_sad_epu8(kept, _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4) - 16;
}
#endif

// Copies the bytes from p to o up to the next byte that ends a plain run,
// and counts the parentheses passed into level (behind a run of plain bytes
// a parenthesis is never escaped: a backslash ends a run). Returns false
// when reach comes first. Up to 16 bytes more may be stored at o.
// Sixteen bytes are classed at a time, and their parentheses counted in
// the same registers: most runs of PostScript code are a few bytes between
// parentheses.
inline bool pass_plain(const char*& p, const char* reach, char*& o, int& level)
{
#if defined(__SSE2__)
    while (reach - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), x);
        const Classes c = classify(x);
        const int k = c.rule == 0 ? 16 : __builtin_ctz(c.rule);
        level += level_change(c.step, k);
        p += k;
        o += k;
        if (c.rule != 0) return true;
    }
#endif
    for (; p < reach; ++p, ++o) {
        const char c = *p;
        if (c == '(') {
            ++level;
        } else if (c == ')') {
            --level;
        } else if (ends_run(static_cast<unsigned char>(c))) {
            return true;
        }
        *o = c;
    }
    return false;
}

// Copies the ASCII85 characters ('!' to 'u' and 'z') and blanks from p to
// o, up to the first other byte or reach. Up to 16 bytes more may be
// stored at o.
inline void pass_ascii85(const char*& p, const char* reach, char*& o)
{
#if defined(__SSE2__)
    while (reach - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), x);
        const __m128i low = _mm_sub_epi8(x, _mm_set1_epi8('!'));
        __m128i ok = _mm_cmpeq_epi8(_mm_min_epu8(low, _mm_set1_epi8('u' - '!')), low);
        ok = _mm_or_si128(ok, _mm_cmpeq_epi8(x, _mm_set1_epi8('z')));
        ok = _mm_or_si128(ok, _mm_cmpeq_epi8(x, _mm_set1_epi8(' ')));
        const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(ok)) & 0xFFFFu;
        if (other != 0) {
            const int k = __builtin_ctz(other);
            p += k;
            o += k;
            return;
        }
        p += 16;
        o += 16;
    }
#endif
    for (; p < reach && (is_ascii85_digit(*p) || *p == ' '); ++p, ++o) *o = *p;
}

// Copies the hexadecimal digits and blanks from p to o, up to the first
// other byte or reach, and counts the digits. Up to 16 bytes more may be
// stored at o.
inline void pass_hex(const char*& p, const char* reach, char*& o, uint32_t& digits)
{
#if defined(__SSE2__)
    while (reach - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), x);
        const __m128i decimal = _mm_sub_epi8(x, _mm_set1_epi8('0'));
        const __m128i letter = _mm_sub_epi8(_mm_or_si128(x, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
        const __m128i digit =
            _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(decimal, _mm_set1_epi8(9)), decimal),
                         _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter));
        const auto digit_bits = static_cast<unsigned>(_mm_movemask_epi8(digit));
        const auto blank_bits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(' '))));
        const unsigned other = ~(digit_bits | blank_bits) & 0xFFFFu;
        const int k = other == 0 ? 16 : __builtin_ctz(other);
        digits += static_cast<uint32_t>(__builtin_popcount(digit_bits & ((1u << k) - 1)));
        p += k;
        o += k;
        if (other != 0) return;
    }
#endif
    for (; p < reach && (is_hex_digit(*p) || *p == ' '); ++p, ++o) {
        if (*p != ' ') ++digits;
        *o = *p;
    }
}

// The hexadecimal string whose '<' is at p, up to its '>' (digits and
// blanks only, before reach), copied to o; false, nothing copied, for any
// other: the passes' rules for hexadecimal data take it.
bool hex_string(const char*& p, const char* reach, char*& o)
{
    const char* q = p + 1;
    while (q < reach && (is_hex_digit(*q) || *q == ' ')) ++q;
    if (q >= reach || *q != '>') return false;
    ++q;
    std::memcpy(o, p, static_cast<size_t>(q - p));
    o += q - p;
    p = q;
    return true;
}

// Whether the 'f' at p ends "currentfile": "current" written before it on
// the line that begins at line, "ile" behind it.
bool ends_currentfile(const char* p, const char* reach, const char* o, const char* line)
{
    return o - line >= 7 && reach - p >= 4 && std::memcmp(p + 1, "ile", 3) == 0 &&
           std::memcmp(o - 7, "current", 7) == 0;
}

// Whether a paren_level could leave 16 bits within one line.
bool near_level_limit(int level, int line_length)
{
    const int reach = line_length + 4;
    return level > INT16_MAX - reach || level < INT16_MIN + reach;
}

// The byte at p is copied when may says so: false sends the line to the
// passes.
[[gnu::always_inline]] inline bool copy_if(bool may, const char*& p, char*& o)
{
    if (may) *o++ = *p++;
    return may;
}

// A run of backslashes: an odd one escapes the character behind it, which
// for a parenthesis decides the count.
[[gnu::always_inline]] inline void copy_backslashes(const char*& p, const char* reach, char*& o,
                                                    int& level)
{
    const char* q = p;
    while (q < reach && *q == '\\') *o++ = *q++;
    const bool odd = ((q - p) & 1) != 0;
    p = q;
    if (odd && p < reach && (*p == '(' || *p == ')')) {
        if (*p == '(' && level <= 0) ++level;
        *o++ = *p++;
    }
}

// A tab outside strings becomes a blank; inside a string it is written as
// its escape, which is the passes' to do.
[[gnu::always_inline]] inline bool tab_to_blank(const char*& p, char*& o, int level)
{
    if (level > 0) return false;
    *o++ = ' ';
    ++p;
    return true;
}

// A '<': in a string a byte like any other, "<<" in code, or a hexadecimal
// string of digits and blanks that the line closes.
[[gnu::always_inline]] inline bool take_angle(const char*& p, const char* reach, char*& o,
                                              int level)
{
    if (level > 0) {
        *o++ = *p++;
        return true;
    }
    if (p + 1 < reach && p[1] == '<') {
        *o++ = *p++;
        *o++ = *p++;
        return true;
    }
    return hex_string(p, reach, o);
}

// A '~' that no '>' follows, or one inside a string of a file that makes
// no ASCII85 filter on itself.
[[gnu::always_inline]] inline bool take_tilde(const char*& p, const char* reach, char*& o,
                                              int level, bool reads_ascii85)
{
    if (p + 1 >= reach || p[1] == CTRL_D) return false;
    if (p[1] == '>' && (level == 0 || reads_ascii85)) return false;
    *o++ = *p++;
    return true;
}

// The comment at p, outside strings, goes up to its line end, where p then
// stands; false when it is the passes': a header, one that runs past
// reach, ends at a form feed or holds a Control-D, or any in a file that
// makes an ASCII85 filter on itself.
[[gnu::always_inline]] inline bool skip_comment(const char*& p, const char* reach,
                                                bool reads_ascii85)
{
    if (reads_ascii85) return false;
    const char* q = p + 1;
    if (q < reach && *q == '!') return false;
    while (q < reach && *q != CR && *q != LF && *q != FF && *q != CTRL_D) ++q;
    if (q >= reach || *q == FF || *q == CTRL_D) return false;
    p = q;
    return true;
}

// Any other byte that ends a plain run: a Control-D, kept, removed or
// escaped, is the scanner's to judge, and so is a NUL and a byte that
// begins a binary token in code; in a string such a byte is like any
// other.
[[gnu::always_inline]] inline bool take_other(const char*& p, char*& o, int level)
{
    const char c = *p;
    if (c == '\0' || c == CTRL_D) return false;
    if (is_binary_token_start(c) && level <= 0) return false;
    *o++ = *p++;
    return true;
}

}  // namespace

bool FastLines::stops_at(unsigned char c)
{
    bool in_sixteen = true;
#if defined(__SSE2__)
    in_sixteen = classify(_mm_set1_epi8(static_cast<char>(c))).rule == 0xFFFFu;
    // The 'f' of currentfile stops it behind its 't' (every second byte).
    if (c == 'f') in_sixteen = (classify(_mm_set1_epi16('t' | 'f' << 8)).rule & 0xAAAAu) == 0xAAAAu;
#endif
    return ends_run(c) && in_sixteen;
}

FastLines::FastLines(const Settings& settings)
    : line_length(settings.line_length), keep_dsc(settings.keep_dsc), block(out_room + max_line_length + slack)
{
}

// One line from ip, whose bytes run up to end, written at op. The line goes
// to the passes (false, nothing moved) when a rule there needs more than this
// knows: a header comment, a DSC comment that --keep-dsc keeps, ASCII85
// strings, a hexadecimal string with more than digits and blanks or that the
// line does not close, a brace of the code (the data finder follows
// procedures), a line that is a literal name alone (it may name the procedure
// of the next), currentfile, a NUL, any Control-D, a tab inside a string, LF
// CR, a line end or pair that end cuts short, a line longer than the line
// length in the input or the output. The line's bytes in the input must lie
// within the first line_length, which is what a pass buffers, so that its
// line end is read as a pass reads it.
inline bool FastLines::line(const char*& ip, const char* end, char*& op, int& level,
                     bool reads_ascii85) const
{
    const char* const start = ip;
    const char* const reach = end - start > line_length ? start + line_length : end;
    const char* p = ip;
    char* o = op;
    int lvl = level;
    for (;;) {
        if (!pass_plain(p, reach, o, lvl)) return false;
        bool on = true;
        switch (*p) {
        case '\\': copy_backslashes(p, reach, o, lvl); break;
        case TAB: on = tab_to_blank(p, o, lvl); break;
        case '{':
        case '}': on = copy_if(lvl > 0, p, o); break;
        case '<': on = take_angle(p, reach, o, lvl); break;
        case 'f': on = copy_if(!ends_currentfile(p, reach, o, op), p, o); break;
        case '~': on = take_tilde(p, reach, o, lvl, reads_ascii85); break;
        case '%':
            if (lvl != 0) {
                *o++ = *p++;
                break;
            }
            if (keep_dsc && begins_dsc_comment(start, p, reach)) return false;
            if (!skip_comment(p, reach, reads_ascii85)) return false;
            [[fallthrough]];
        case CR:
        case LF:
            // The data finder keeps a literal name alone for the next line's '{'.
            if (!end_line(p, start, end, o, op) || lone_literal_length(op, static_cast<size_t>(o - op)) > 0)
                return false;
            ip = p;
            op = o;
            level = lvl;
            return true;
        default: on = take_other(p, o, lvl); break;
        }
        if (!on) return false;
    }
}

// The line end at p, a CR or an LF, of the line whose input began at start
// and whose output began at op, written at o as CR LF; p moves behind it.
// False when the line goes to the passes: LF CR, a line end that end cuts
// short or that a Control-D follows, a line longer than the line length.
bool FastLines::end_line(const char*& p, const char* start, const char* end, char*& o,
                         const char* op) const
{
    const char* next = p + 1;
    if (next >= end || *next == CTRL_D) return false;
    if (*p == CR) {
        if (*next == LF) ++next;
    } else if (*next == CR) {
        return false;
    }
    if (next - start > line_length) return false;
    o[0] = CR;
    o[1] = LF;
    o += 2;
    if (o - op > line_length) return false;
    p = next;
    return true;
}

// One line of ASCII85 data that the program reads from its own file, from
// ip (whose bytes run up to end) written at op: its characters and blanks
// as they are, its line end CR LF. Any other line goes to the passes
// (false, nothing moved): one that holds a '~' (the data's end), a tab, any
// byte that is no ASCII85 character, or that the line end rules above send
// there.
bool FastLines::ascii85_line(const char*& ip, const char* end, char*& op) const
{
    const char* const start = ip;
    const char* const reach = end - start > line_length ? start + line_length : end;
    const char* p = ip;
    char* o = op;
    pass_ascii85(p, reach, o);
    if (p >= reach || (*p != CR && *p != LF) || !end_line(p, start, end, o, op)) return false;
    ip = p;
    op = o;
    return true;
}

// A fast line that the watch sees as it is written: one it does not pass
// is taken back, as if it had not been converted.
inline bool FastLines::watched_line(const char*& ip, const char* end, char*& op, int& level,
                             bool reads_ascii85, FastLineWatch& watch) const
{
    const char* p = ip;
    char* o = op;
    int lvl = level;
    if (!line(p, end, o, lvl, reads_ascii85) || !watch.passes(op, static_cast<uint16_t>(o - op)))
        return false;
    ip = p;
    op = o;
    level = lvl;
    return true;
}

// One line of hexadecimal data that the program reads from its own file,
// as ascii85_line above: its digits and blanks as they are, its line end
// CR LF. Any other line goes to the passes (false, nothing moved, no digit
// counted): one that holds any other byte (the data's end, a tab, a
// comment) or that the line end rules send there.
bool FastLines::hex_line(const char*& ip, const char* end, char*& op, uint32_t& digits) const
{
    const char* const start = ip;
    const char* const reach = end - start > line_length ? start + line_length : end;
    const char* p = ip;
    char* o = op;
    uint32_t n = 0;
    pass_hex(p, reach, o, n);
    if (p >= reach || (*p != CR && *p != LF) || !end_line(p, start, end, o, op)) return false;
    ip = p;
    op = o;
    digits += n;
    return true;
}

FastLines::Ran FastLines::run(BlockSource& in, ByteSink& out, int16_t& level,
                              bool reads_ascii85, uint32_t max_lines, FastLineWatch* watch)
{
    int lvl = level;
    if (watch != nullptr) {
        const Ran ran = convert_lines(in, out, max_lines, [&](const char*& ip, const char* end, char*& o) __attribute__((always_inline)) {
            return !near_level_limit(lvl, line_length) &&
                   watched_line(ip, end, o, lvl, reads_ascii85, *watch);
        });
        level = static_cast<int16_t>(lvl);
        return ran;
    }
    const Ran ran = convert_lines(in, out, max_lines, [&](const char*& ip, const char* end, char*& o) __attribute__((always_inline)) {
        return !near_level_limit(lvl, line_length) && line(ip, end, o, lvl, reads_ascii85);
    });
    // The level of the last line taken: a line given back left it as it was.
    level = static_cast<int16_t>(lvl);
    return ran;
}

FastLines::Ran FastLines::run_ascii85(BlockSource& in, ByteSink& out, uint32_t max_lines)
{
    return convert_lines(in, out, max_lines, [&](const char*& ip, const char* end, char*& o) __attribute__((always_inline)) {
        return ascii85_line(ip, end, o);
    });
}

FastLines::Ran FastLines::run_hex(BlockSource& in, ByteSink& out, uint32_t max_lines,
                                  uint32_t& digits)
{
    return convert_lines(in, out, max_lines, [&](const char*& ip, const char* end, char*& o) __attribute__((always_inline)) {
        return hex_line(ip, end, o, digits);
    });
}

template <typename Line>
FastLines::Ran FastLines::convert_lines(BlockSource& in, ByteSink& out, uint32_t max_lines,
                                        const Line& line)
{
    uint32_t lines = 0;
    char* const first = block.get();
    char* o = first;
    // The block is topped up and asked only where a line may run past what
    // it holds (or near a NUL): most lines begin well before.
    const char* sure_below = in.here();
    while (lines < max_lines && static_cast<size_t>(o - first) < out_room) {
        if (in.here() >= sure_below) {
            in.top_up(static_cast<size_t>(line_length) + 2);
            if (!in.fills_cleanly(line_length)) break;
            sure_below = in.fills_cleanly_below(line_length);
        }
        const char* ip = in.here();
        if (!line(ip, in.limit(), o)) break;
        in.take_line(ip);
        ++lines;
    }
    // A sink that failed takes nothing more.
    if (o > first && out.good()) out.write_block(first, static_cast<size_t>(o - first));
    return Ran{lines, static_cast<size_t>(o - first)};
}
