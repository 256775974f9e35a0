// Fast lines: a SIMD look for the next byte that a rule applies to, the
// plain run before it stored while it is looked at, a switch for the rule,
// and the line's length checked once at its end.
#include "engine/fast_lines.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/postscript_chars.h"

namespace {

// The output block, and the room it keeps for the longest line and the
// 16 bytes that a plain run stores beyond its end.
constexpr size_t out_room = 64 * 1024;
constexpr size_t slack = 64;

// The bytes that end a plain run: the control characters up to CR (NUL,
// Control-D, tab, LF and CR among them) and '%', '(', ')', '\\', '<', '~',
// '{', '}'.
constexpr bool ends_run(unsigned char c)
{
    return c <= 13 || c == '%' || c == '(' || c == ')' || c == '\\' || c == '<' || c == '~' ||
           c == '{' || c == '}' || (c >= 0x80 && c <= 0x9F);
}

#if defined(__SSE2__)
inline unsigned run_ends_in(__m128i x)
{
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(13)), x);
    __m128i m = _mm_or_si128(low, _mm_cmpeq_epi8(x, _mm_set1_epi8('%')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(x, _mm_set1_epi8('(')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(x, _mm_set1_epi8(')')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(x, _mm_set1_epi8('\\')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(x, _mm_set1_epi8('<')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(x, _mm_set1_epi8('~')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(x, _mm_set1_epi8('{')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(x, _mm_set1_epi8('}')));
    // 128 to 159, as signed bytes -128 to -97: a binary token in code.
    m = _mm_or_si128(m, _mm_cmplt_epi8(x, _mm_set1_epi8(-96)));
    return static_cast<unsigned>(_mm_movemask_epi8(m));
}
#endif

// Copies the plain bytes from p to o and returns how many come before the
// next byte that ends a run, or before end. Up to 16 bytes more than that
// may be stored at o.
inline size_t plain_run(const char* p, const char* end, char* o)
{
    size_t n = 0;
#if defined(__SSE2__)
    while (end - p - static_cast<ptrdiff_t>(n) >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + n), x);
        const unsigned m = run_ends_in(x);
        if (m != 0) return n + static_cast<size_t>(__builtin_ctz(m));
        n += 16;
    }
#endif
    while (p + n < end && !ends_run(static_cast<unsigned char>(p[n]))) {
        o[n] = p[n];
        ++n;
    }
    return n;
}


// Whether a paren_level could leave 16 bits within one line.
bool near_level_limit(int level, int line_length)
{
    const int reach = line_length + 4;
    return level > INT16_MAX - reach || level < INT16_MIN + reach;
}

}  // namespace

FastLines::FastLines(const Settings& settings)
    : line_length(settings.line_length), block(std::make_unique_for_overwrite<char[]>(out_room + max_line_length + slack))
{
}

// One line from ip, whose bytes run up to end, written at op. The line
// goes to the passes (false, nothing moved) when a rule there needs more
// than this knows: a header comment, ASCII85 or hexadecimal strings, a
// brace of the code (the data finder follows procedures), a literal name
// that begins a line of code (it may name the procedure of the next), a NUL, any
// Control-D, a tab inside a string, LF CR, a line end or pair that end cuts short, a
// line longer than the line length in the input or the output. The line's
// bytes in the input must lie within the first line_length, which is what
// a pass buffers, so that its line end is read as a pass reads it.
bool FastLines::line(const char*& ip, const char* end, char*& op, int& level,
                     bool reads_ascii85) const
{
    const char* const start = ip;
    const char* const reach = end - start > line_length ? start + line_length : end;
    // A literal name at the start of a line in code may name the procedure
    // whose '{' begins the next one: the data finder must see it.
    if (level <= 0 && start < reach && *start == '/') return false;
    const char* p = ip;
    char* o = op;
    int lvl = level;
    for (;;) {
        const size_t k = plain_run(p, reach, o);
        p += k;
        o += k;
        if (p >= reach) return false;
        const char c = *p;
        switch (c) {
        case '(':
            ++lvl;
            *o++ = *p++;
            break;
        case ')':
            --lvl;
            *o++ = *p++;
            break;
        case '\\': {
            // A run of backslashes: an odd one escapes the character
            // behind it, which for a parenthesis decides the count.
            const char* q = p;
            while (q < reach && *q == '\\') *o++ = *q++;
            const bool odd = ((q - p) & 1) != 0;
            p = q;
            if (odd && p < reach && (*p == '(' || *p == ')')) {
                if (*p == '(' && lvl <= 0) ++lvl;
                *o++ = *p++;
            }
            break;
        }
        case TAB:
            // Inside a string a tab is written as its escape: the passes'.
            if (lvl > 0) return false;
            *o++ = ' ';
            ++p;
            break;
        case '{':
        case '}':
            if (lvl <= 0) return false;
            *o++ = *p++;
            break;
        case '<':
            if (lvl > 0) {
                *o++ = *p++;
            } else {
                if (p + 1 >= reach || p[1] != '<') return false;
                *o++ = *p++;
                *o++ = *p++;
            }
            break;
        case '~':
            if (p + 1 >= reach || p[1] == CTRL_D) return false;
            if (p[1] == '>' && (lvl == 0 || reads_ascii85)) return false;
            *o++ = *p++;
            break;
        case '%': {
            if (lvl != 0) {
                *o++ = *p++;
                break;
            }
            if (reads_ascii85) return false;
            const char* q = p + 1;
            if (q < reach && *q == '!') return false;
            while (q < reach && *q != CR && *q != LF && *q != FF && *q != CTRL_D) ++q;
            if (q >= reach || *q == FF || *q == CTRL_D) return false;
            p = q;
            [[fallthrough]];
        }
        case CR:
        case LF: {
            const char* next = p + 1;
            if (next >= end || *next == CTRL_D) return false;
            if (*p == CR) {
                if (*next == LF) ++next;
            } else if (*next == CR) {
                return false;
            }
            if (next - start > line_length) return false;
            *o++ = CR;
            *o++ = LF;
            if (o - op > line_length) return false;
            ip = next;
            op = o;
            level = lvl;
            return true;
        }
        default:
            // A Control-D, kept, removed or escaped, is the scanner's to judge.
            if (c == '\0' || c == CTRL_D) return false;
            // A byte that begins a binary token in code is the scanner's
            // to give up for; in a string it is a byte like any other.
            if (is_binary_token_start(c) && lvl <= 0) return false;
            *o++ = *p++;
            break;
        }
    }
}

FastLines::Ran FastLines::run(BlockSource& in, ByteSink& out, int16_t& level,
                              bool reads_ascii85, uint32_t max_lines)
{
    uint32_t lines = 0;
    char* const first = block.get();
    char* o = first;
    int lvl = level;
    while (lines < max_lines && !near_level_limit(lvl, line_length) &&
           static_cast<size_t>(o - first) < out_room) {
        in.top_up(static_cast<size_t>(line_length) + 2);
        if (!in.fills_cleanly(line_length)) break;
        const char* ip = in.here();
        char* const line_out = o;
        const int before = lvl;
        if (!line(ip, in.limit(), o, lvl, reads_ascii85)) break;
        if (names_currentfile(line_out, static_cast<size_t>(o - line_out))) {
            o = line_out;
            lvl = before;
            break;
        }
        in.take_to(ip);
        ++lines;
    }
    // The level of the last line taken: a line given back left it as it was.
    level = static_cast<int16_t>(lvl);
    // A sink that failed takes nothing more.
    for (const char* w = first; w < o && out.good();) {
        const size_t left = static_cast<size_t>(o - w);
        const auto n = static_cast<uint16_t>(left < 0xFFFF ? left : 0xFFFF);
        out.write_bytes(w, n);
        w += n;
    }
    return Ran{lines, static_cast<size_t>(o - first)};
}
