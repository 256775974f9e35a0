// count_line_ends: every CR, and every LF that no CR comes before, counted
// sixteen bytes at a time where the machine can.
#include "text/line_ends.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

uint32_t count_one_by_one(const char* p, size_t n, bool& after_cr)
{
    uint32_t ends = 0;
    bool cr = after_cr;
    for (size_t i = 0; i < n; ++i) {
        const bool is_cr = p[i] == '\r';
        ends += is_cr || (p[i] == '\n' && !cr) ? 1 : 0;
        cr = is_cr;
    }
    after_cr = cr;
    return ends;
}

}  // namespace

// A byte ends a line when it is a CR, or an LF with no CR before it; where
// the machine can, sixteen bytes are tested at once (each against the byte
// before it too), the hits counted in byte-wide counters that are summed
// before they can overflow. The first byte is tested alone, against
// after_cr.
uint32_t count_line_ends(const char* p, size_t n, bool& after_cr)
{
#if defined(__SSE2__)
    if (n < 17) return count_one_by_one(p, n, after_cr);
    uint32_t ends = count_one_by_one(p, 1, after_cr);
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    size_t i = 1;
    while (i + 16 <= n) {
        __m128i counts = zero;
        for (int round = 0; round < 255 && i + 16 <= n; ++round, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
            const __m128i lone_lf = _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(v, lf));
            counts = _mm_sub_epi8(counts, _mm_or_si128(_mm_cmpeq_epi8(v, cr), lone_lf));
        }
        const __m128i sums = _mm_sad_epu8(counts, zero);
        ends += static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
    }
    bool cr_before = p[i - 1] == '\r';
    ends += count_one_by_one(p + i, n - i, cr_before);
    after_cr = cr_before;
    return ends;
#else
    return count_one_by_one(p, n, after_cr);
#endif
}
