// Output line lengths, 64 bytes looked at a time (SSE2) for their CR and
// LF bytes, a block of CR LF lines at once.
#include "check/line_length_watch.h"

#include <emmintrin.h>

#include <algorithm>

namespace {

// The bits of the CR and of the LF bytes among the n (at most 64) bytes at p.
struct LineEndBits {
    uint64_t cr = 0;
    uint64_t lf = 0;
    uint64_t both() const { return cr | lf; }
};

LineEndBits line_end_bits(const uint8_t* p, size_t n)
{
    LineEndBits bits;
    if (n == 64) {
        for (int i = 0; i < 4; ++i) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            const auto of = [&x](char c) {
                return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(c)))));
            };
            bits.cr |= of('\r') << (16 * i);
            bits.lf |= of('\n') << (16 * i);
        }
        return bits;
    }
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == '\r') bits.cr |= uint64_t{1} << i;
        if (p[i] == '\n') bits.lf |= uint64_t{1} << i;
    }
    return bits;
}

uint32_t count_of(uint64_t bits)
{
    uint32_t count = 0;
    for (; bits != 0; bits &= bits - 1) ++count;
    return count;
}

} // namespace

void LineLengthWatch::take(const uint8_t* bytes, size_t count)
{
    if (limit_ == any_length) {
        offset_ += count;
        return;
    }
    const uint8_t* const end = bytes + count;
    for (const uint8_t* p = bytes; p < end && !found(); p += 64) {
        const size_t n = std::min<size_t>(64, static_cast<size_t>(end - p));
        const LineEndBits ends = line_end_bits(p, n);
        if (n == 64 && fits_whole(ends.cr, ends.lf)) continue;
        uint64_t bits = ends.both();
        const uint8_t* from = p;
        while (bits != 0 && !found()) {
            const uint8_t* const at = p + __builtin_ctzll(bits);
            bits &= bits - 1;
            if (gap(bytes, from, at) || line_end_byte(bytes, at)) break;
            from = at + 1;
        }
        if (!found()) gap(bytes, from, p + n);
    }
    offset_ += count;
}

// The common block at once: no line end waits from the block before, and
// the block holds none, or CR LF line ends alone (each CR with its LF), so
// that none of its lines but the first can be over a limit of 64 or more.
// False (and nothing changed) where the bytes are to be taken one line end
// at a time.
bool LineLengthWatch::fits_whole(uint64_t cr, uint64_t lf)
{
    if (limit_ < 64 || waiting_ != 0) return false;
    if (cr == 0 && lf == 0) {
        if (limit_ - length_ < 64) return false;
        length_ += 64;
        return true;
    }
    if ((cr << 1) != lf || (cr >> 63) != 0) return false;
    const auto first_end = static_cast<size_t>(__builtin_ctzll(lf)) + 1;
    if (limit_ - length_ < first_end) return false;
    line_ += count_of(cr);
    length_ = static_cast<size_t>(__builtin_clzll(lf));  // the bytes behind the last LF
    return true;
}

// Bytes of no line end: the line a lone CR or LF ended is over, and this
// one grows.
bool LineLengthWatch::gap(const uint8_t* block, const uint8_t* from, const uint8_t* to)
{
    if (from == to) return false;
    if (waiting_ != 0) {
        waiting_ = 0;
        end_line();
    }
    return grow(block, from, static_cast<size_t>(to - from));
}

// A CR or LF: the second of a pair (CR LF, LF CR) ends the line it is part
// of; any other waits for the byte behind it.
bool LineLengthWatch::line_end_byte(const uint8_t* block, const uint8_t* at)
{
    const uint8_t byte = *at;
    if (waiting_ != 0 && waiting_ != byte) {
        if (grow(block, at, 1)) return true;
        // LF CR is one line end of a line, but two lines to count.
        if (waiting_ == '\n') ++line_;
        waiting_ = 0;
        end_line();
        return false;
    }
    if (waiting_ != 0) end_line();
    waiting_ = byte;
    return grow(block, at, 1);
}

bool LineLengthWatch::grow(const uint8_t* block, const uint8_t* at, size_t n)
{
    if (limit_ - length_ >= n) {
        length_ += n;
        return false;
    }
    over_at_ = offset_ + static_cast<uint64_t>(at - block) + (limit_ - length_);
    return true;
}

void LineLengthWatch::end_line()
{
    length_ = 0;
    ++line_;
}
