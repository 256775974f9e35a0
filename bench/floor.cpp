// The floor of a conversion's speed: the common case alone, as a bound for
// what Norvo's hot path can reach. Reads 64 KB at a time from standard
// input, finds the next byte that any rule applies to (NUL, Control-D,
// tab, LF, FF, CR, '%', '(', ')', '\\') with SIMD compares, stores the plain
// run before it while it looks, handles that byte in a switch, and checks a
// line's length once at its end; a line too long is only counted. No data
// finder, no breaks: a floor, not a converter.
//   floor LINE_LENGTH < in > out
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

}  // namespace

int main(int argc, char** argv)
{
    const long line_length = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 80;
    // The output is written out once it holds a block; behind that, one
    // more block of input can double (every byte a LF) before the next look.
    std::vector<char> in(block + 64), out(3 * block + 64);
    size_t held = 0;  // bytes of an unfinished line carried to the next block
    int level = 0;
    bool comment = false;
    long too_long = 0;
    char* o = out.data();
    char* line = o;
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
                *o++ = *p++;
                if (p < end) *o++ = *p++;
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
                if (o - line > line_length) ++too_long;  // the slow path's
                line = o;
                break;
            default: *o++ = *p++; break;
            }
        }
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
    if (too_long > 0) std::fprintf(stderr, "floor: %ld lines too long\n", too_long);
    return 0;
}
