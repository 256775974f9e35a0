// The floor of a conversion's speed: the common case alone, as a bound for
// what Norvo's hot path can reach. Reads 64 KB at a time from standard
// input, finds the next byte that any rule applies to (NUL, Control-D,
// tab, LF, FF, CR, '%', '(', ')', '\\') with SIMD compares, stores the plain
// run before it while it looks, handles that byte in a switch, and checks a
// line's length once at its end. A line too long is broken as Norvo breaks
// it where that is plain: before the last blank, '/', '{' or '}' that keeps
// its first part within the length, with a backslash before the line end
// inside a string; a line without such a place is only counted, and so is
// one longer than a block. No data finder, no cuts: a floor, not a
// converter.
//   floor LINE_LENGTH < in > out
// On standard error: how many lines it broke and how many it could not.
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <emmintrin.h>

namespace {

constexpr size_t block = 64 * 1024;

inline unsigned specials(__m128i x)
{
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(13)), x);
    __m128i m = _mm_or_si128(low, _mm_cmpeq_epi8(x, _mm_set1_epi8('%')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(x, _mm_set1_epi8('(')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(x, _mm_set1_epi8(')')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(x, _mm_set1_epi8('\\')));
    return static_cast<unsigned>(_mm_movemask_epi8(m));
}

bool write_all(const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t k = ::write(1, p, n);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// Where a line is broken: before index at, the level of parentheses
// there; at 0 when there is no place.
struct Break {
    size_t at = 0;
    int level = 0;
};

inline bool is_break_char(char c) { return c == ' ' || c == '/' || c == '{' || c == '}'; }

// The last place from index 1 on where a break leaves the first part of
// the piece, with its line end, within length bytes: before a break
// character that parts no "//" and, inside a string, is no escaped one.
// The piece begins at the given level; a backslash takes the byte behind
// it, as the floor's scan does.
Break find_break(const char* p, size_t n, int level, long length)
{
    Break found;
    bool escaped = false;
    for (size_t i = 0; i < n && static_cast<long>(i) + 2 <= length; ++i) {
        const char c = p[i];
        const bool in_string = level > 0;
        const long end_size = in_string ? 3 : 2;
        if (i > 0 && is_break_char(c) && !(c == '/' && p[i - 1] == '/') &&
            !(escaped && in_string) && static_cast<long>(i) + end_size <= length)
            found = Break{i, level};
        if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '(') {
            ++level;
        } else if (c == ')') {
            --level;
        }
    }
    return found;
}

struct Counts {
    long broken = 0;
    long unbroken = 0;
};

// Breaks the output line from line to o (its CR LF included), which began
// at the given level, until every piece fits; moves o behind what it put in.
void break_line(char* line, char*& o, int level, long length, Counts& counts)
{
    char* piece = line;
    while (o - piece > length) {
        const Break b = find_break(piece, static_cast<size_t>(o - piece), level, length);
        if (b.at == 0) {
            ++counts.unbroken;
            return;
        }
        const char* end = b.level > 0 ? "\\\r\n" : "\r\n";
        const size_t k = std::strlen(end);
        std::memmove(piece + b.at + k, piece + b.at, static_cast<size_t>(o - piece) - b.at);
        std::memcpy(piece + b.at, end, k);
        o += k;
        piece += b.at + k;
        level = b.level;
        ++counts.broken;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const long line_length = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 80;
    // The output is written out once it holds a block, all but the
    // unfinished line, which is less than a block; behind that, one more
    // block of input can double (every byte a LF), and breaks can make
    // lines four times as long (three bytes put in behind each byte).
    std::vector<char> in(block + 64), out(12 * block + 64);
    size_t held = 0;  // bytes of an unfinished line carried to the next block
    int level = 0;
    bool comment = false;
    Counts counts;
    char* o = out.data();
    char* line = o;
    int line_level = 0;   // the level where the output line began
    bool spilled = false;  // the line was longer than a block, and written out unbroken
    for (;;) {
        const ssize_t got = ::read(0, in.data() + held, block - held);
        if (got < 0) return 2;
        const size_t n = held + static_cast<size_t>(got);
        const char* p = in.data();
        const char* const end = p + n;
        char carry = 0;
        while (p < end) {
            if (comment) {
                while (p < end && *p != '\n' && *p != '\r' && *p != '\f') ++p;
                if (p == end) break;
                comment = false;
            } else {
                while (end - p >= 16) {
                    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), x);
                    const unsigned m = specials(x);
                    if (m != 0) {
                        const int k = __builtin_ctz(m);
                        p += k;
                        o += k;
                        goto special;
                    }
                    p += 16;
                    o += 16;
                }
                while (p < end && !(static_cast<unsigned char>(*p) <= 13 || *p == '%' ||
                                    *p == '(' || *p == ')' || *p == '\\'))
                    *o++ = *p++;
                if (p == end) break;
            }
        special:
            // A CR or backslash that ends the block waits for the byte
            // behind it.
            if (p + 1 == end && got > 0 && (*p == '\r' || *p == '\\')) {
                carry = *p;
                ++p;
                break;
            }
            switch (*p) {
            case '(': ++level; *o++ = *p++; break;
            case ')': --level; *o++ = *p++; break;
            case '\\':
                // A line end behind it is still a line end (inside a
                // string, the line goes on behind it).
                *o++ = *p++;
                if (p < end && *p != '\n' && *p != '\r' && *p != '\f') *o++ = *p++;
                break;
            case '\t': *o++ = ' '; ++p; break;
            case '\004': ++p; break;
            case '\0': return 3;
            case '%':
                if (level != 0 || (end - p >= 4 && std::memcmp(p + 1, "!PS", 3) == 0)) {
                    *o++ = *p++;
                    break;
                }
                comment = true;
                break;
            case '\r':
            case '\n':
            case '\f':
                if (*p == '\r' && p + 1 < end && p[1] == '\n') ++p;
                ++p;
                *o++ = '\r';
                *o++ = '\n';
                if (spilled)
                    spilled = false;
                else if (o - line > line_length)
                    break_line(line, o, line_level, line_length, counts);
                line = o;
                line_level = level;
                break;
            default: *o++ = *p++; break;
            }
        }
        if (o - line >= static_cast<ptrdiff_t>(block) && !spilled) {
            ++counts.unbroken;
            spilled = true;
        }
        if (spilled) line = o;
        if (o - out.data() >= static_cast<ptrdiff_t>(block)) {
            const size_t done = static_cast<size_t>(line - out.data());
            if (!write_all(out.data(), done)) return 2;
            std::memmove(out.data(), line, static_cast<size_t>(o - line));
            o -= done;
            line = out.data();
        }
        held = 0;
        if (carry != 0) {
            in[0] = carry;
            held = 1;
        }
        if (got == 0) break;
    }
    if (!write_all(out.data(), static_cast<size_t>(o - out.data()))) return 2;
    std::fprintf(stderr, "floor: %ld lines broken, %ld lines it cannot break\n", counts.broken,
                 counts.unbroken);
    return 0;
}
