// The scan follows the few states of a reading that an alike run passes
// through (code, a name, a string, a hex string, a comment) and stops at
// the first byte it does not know, or that would tell a watch something.
#include "check/alike_scan.h"

#include <emmintrin.h>

#include <algorithm>

#include "check/postscript_bytes.h"

using namespace postscript_bytes;

namespace {

// How many of the first n bytes of a and b are equal, sixteen compared at
// a time.
size_t common_prefix(const uint8_t* a, const uint8_t* b, size_t n)
{
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const auto equal = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
        if (equal != 0xFFFF) return i + static_cast<size_t>(__builtin_ctz(~equal));
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// Whether the sixteen bytes at p are all hex digits.
bool sixteen_hex_digits(const uint8_t* p)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(x, _mm_set1_epi8('9' + 1)));
    const __m128i lower = _mm_or_si128(x, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    return _mm_movemask_epi8(_mm_or_si128(digit, letter)) == 0xFFFF;
}

// A CR at i that a LF follows before stop: one line end of two bytes.
bool cr_lf_at(const uint8_t* mine, size_t i, size_t stop)
{
    return i + 1 < stop && mine[i + 1] == '\n';
}

}  // namespace

AlikeRun AlikeScan::run(const uint8_t* mine, size_t mine_count, const uint8_t* theirs, size_t theirs_count)
{
    const bool sixteen =
        width_ != Width::one && in_ == In::code && one_.watches_nothing() && other_.watches_nothing();
    const bool sixty_four = sixteen && width_ == Width::sixty_four;
    size_t i = 0;
    for (;;) {
        if (sixty_four) i = take_sixty_fours(mine, i, mine_count, theirs, theirs_count);
        const auto j = static_cast<size_t>(static_cast<int64_t>(i) + shift_);
        const size_t stop = i + common_prefix(mine + i, theirs + j, std::min(mine_count - i, theirs_count - j));
        while (i < stop) {
            // An LF behind a CR is no line end of its own: take() reads it.
            if (in_ == In::hex_data && stop - i >= 16 && sixteen_hex_digits(mine + i)) {
                i += 16;
                after_cr_ = false;
                plain_behind(i);
                continue;
            }
            if (sixteen && !after_cr_ && i + 16 <= mine_count) {
                const size_t before = i;
                take_sixteens(mine, i, stop, mine_count);
                if (i == stop) break;
                if (i > before) continue;
            }
            if (!take(mine, i, stop)) break;
            ++i;
        }
        if (i < stop || i == mine_count || static_cast<int64_t>(i) + shift_ == static_cast<int64_t>(theirs_count))
            break;
        const auto k = static_cast<size_t>(static_cast<int64_t>(i) + shift_);
        const size_t taken = line_end_differs(mine + i, mine_count - i, theirs + k, theirs_count - k);
        if (taken == 0) break;
        i += taken;
        plain_behind(i);
    }
    end_.stopped = i;
    return end_;
}

// The bytes of sixteen that the common states tell apart, a bit each.
struct AlikeScan::Sixteen {
    const uint8_t* bytes;
    uint32_t regular;    // of a name, in ASCII
    uint32_t in_string;  // ( ) \ CR LF: the bytes a string does not copy
    size_t limit;        // the bytes from here on are not looked at
};

void AlikeScan::take_sixteens(const uint8_t* mine, size_t& i, size_t stop, size_t mine_count)
{
    while (i < stop && i + 16 <= mine_count) {
        const size_t limit = std::min<size_t>(16, stop - i);
        const size_t taken = take_sixteen(mine + i, i, limit);
        if (taken > 0) after_cr_ = false;
        i += taken;
        if (taken < limit) return;
    }
}

// The first `limit` of the sixteen bytes at `bytes` (which stand at i in
// mine): how many it took.
size_t AlikeScan::take_sixteen(const uint8_t* bytes, size_t i, size_t limit)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const auto is = [&x](char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(' ')), _mm_cmplt_epi8(x, _mm_set1_epi8(0x7F)));
    // ( ) by their bit 0 left out, < > by bit 1, [ ] { } by bit 5 set.
    const __m128i parenthesis = _mm_cmpeq_epi8(_mm_andnot_si128(_mm_set1_epi8(1), x), _mm_set1_epi8('('));
    const __m128i angle = _mm_cmpeq_epi8(_mm_andnot_si128(_mm_set1_epi8(2), x), _mm_set1_epi8('<'));
    const __m128i folded = _mm_or_si128(x, _mm_set1_epi8(0x20));
    const __m128i bracket = _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')), _mm_cmpeq_epi8(folded, _mm_set1_epi8('}')));
    const __m128i delimiter =
        _mm_or_si128(_mm_or_si128(parenthesis, angle), _mm_or_si128(bracket, _mm_or_si128(is('/'), is('%'))));
    const __m128i string_special =
        _mm_or_si128(parenthesis, _mm_or_si128(is('\\'), _mm_or_si128(is('\r'), is('\n'))));
    const uint32_t end = 1u << limit;
    const auto regular = static_cast<uint32_t>(_mm_movemask_epi8(_mm_andnot_si128(delimiter, printable)));
    const Sixteen block{bytes, regular & (end - 1), static_cast<uint32_t>(_mm_movemask_epi8(string_special)) | end,
                        limit};
    size_t at = 0;
    while (at < limit) {
        const size_t before = at;
        if (in_ == In::string) at = string_in_sixteen(block, at, i);
        else if (in_ == In::code || in_ == In::name) at = code_in_sixteen(block, at, i);
        if (at == before) break;
    }
    return at;
}

// Inside a string: to its end, or to a backslash or line end, which take()
// reads. Returns where it stopped.
size_t AlikeScan::string_in_sixteen(const Sixteen& block, size_t at, size_t i)
{
    const size_t k = at + static_cast<size_t>(__builtin_ctz(block.in_string >> at));
    if (k > at) empty_ = false;
    if (k == block.limit) return k;
    const uint8_t c = block.bytes[k];
    if (c == '(') {
        ++depth_;
        empty_ = false;
    } else if (c == ')') {
        if (--depth_ > 0) {
            empty_ = false;
        } else {
            in_ = In::code;
            ends_plain_ = strings_end_ && !empty_ && !continued_;
            plain_behind(i + k + 1);
        }
    } else {
        return k;
    }
    return k + 1;
}

// Names and what ends them: blanks, LF, strings, literals, brackets; any
// other byte is left to take(). Returns where it stopped.
size_t AlikeScan::code_in_sixteen(const Sixteen& block, size_t at, size_t i)
{
    if (in_ == In::name) {
        const uint32_t others = ~block.regular & (~0u << at) & 0x1FFFFu;
        at = static_cast<size_t>(__builtin_ctz(others));
        if (at >= block.limit) return block.limit;
        // A byte of the name outside printable ASCII: take() reads it.
        if (is_regular(block.bytes[at])) return at;
        in_ = In::code;
        ends_plain_ = !literal_;
    }
    if ((block.regular >> at & 1) != 0) {
        in_ = In::name;
        literal_ = false;
        return at + 1;
    }
    switch (block.bytes[at]) {
    case '\n': ++line_ends_; [[fallthrough]];
    case ' ': plain_behind(i + at + 1); return at + 1;
    case '(':
        in_ = In::string;
        depth_ = 1;
        empty_ = true;
        continued_ = false;
        return at + 1;
    case '[': case ']':
        ends_plain_ = true;
        plain_behind(i + at + 1);
        return at + 1;
    case '/':
        if ((block.regular >> (at + 1) & 1) == 0) return at;
        in_ = In::name;
        literal_ = true;
        return at + 2;
    default: return at;
    }
}

namespace {

uint64_t bit(size_t at) { return uint64_t{1} << at; }

// The bits below `at` (at most 64).
uint64_t below(size_t at) { return at >= 64 ? ~uint64_t{0} : bit(at) - 1; }

size_t highest(uint64_t bits) { return 63 - static_cast<size_t>(__builtin_clzll(bits)); }

// The bits set, one step each: a block holds a line end or two.
uint32_t count_of(uint64_t bits)
{
    uint32_t count = 0;
    for (; bits != 0; bits &= bits - 1) ++count;
    return count;
}

// How many of the 64 bytes at mine stand alike with the bytes at theirs,
// a CR LF of mine against an LF of theirs too (the CRs of mine that theirs
// does not hold are noted in `dropped`); a CR of mine without its LF ends
// them. Sixteen bytes compared at a time: both hold 80 bytes at least.
size_t alike_extent(const uint8_t* mine, const uint8_t* theirs, uint64_t cr, uint64_t& dropped)
{
    dropped = 0;
    size_t from = 0;
    size_t shorter = 0;  // theirs[k - shorter] stands against mine[k]
    for (;;) {
        const size_t at = cr == 0 ? 64 : static_cast<size_t>(__builtin_ctzll(cr));
        cr &= cr - 1;
        for (size_t k = from; k < at; k += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mine + k));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(theirs + k - shorter));
            const auto equal = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
            if (equal == 0xFFFF) continue;
            const size_t differs = k + static_cast<size_t>(__builtin_ctz(~equal));
            if (differs < at) return differs;
        }
        if (at >= 63 || mine[at + 1] != '\n') return at;
        const uint8_t* const their_end = theirs + at - shorter;
        if (their_end[0] == '\n') {
            dropped |= uint64_t{1} << at;
            ++shorter;
        } else if (their_end[0] != '\r' || their_end[1] != '\n') {
            return at;
        }
        from = at + 2;
    }
}

}  // namespace

// The bytes of 64 that the block look tells apart, a bit each (bit k: the
// byte at k), none from `limit` on.
struct AlikeScan::SixtyFour {
    const uint8_t* bytes;
    uint64_t regular;  // of a name, in ASCII
    uint64_t white;    // blank, LF, or the CR of a CR LF
    uint64_t lf;
    uint64_t cr;
    uint64_t bracket;  // [ ]
    // ( ) \ and every byte that code does not pass here: all but names,
    // blanks, LF, brackets and a '/' that begins a literal name.
    uint64_t events;
    size_t limit;
};

// What the walk over a block's strings found: the bytes read, those read
// inside strings (their parentheses too), the ')' behind which a run may
// end; and how the scan stood before the block.
struct AlikeScan::Walk {
    size_t taken = 0;
    uint64_t strings = 0;
    uint64_t plain_closes = 0;
    In entry;
    bool entry_literal;
    bool entry_ends_plain;
};

size_t AlikeScan::take_sixty_fours(const uint8_t* mine, size_t i, size_t mine_count, const uint8_t* theirs,
                                   size_t theirs_count)
{
    while (!after_cr_ && (in_ == In::code || in_ == In::name || in_ == In::string) && i + 80 <= mine_count &&
           static_cast<int64_t>(i) + shift_ + 80 <= static_cast<int64_t>(theirs_count)) {
        const size_t taken = take_sixty_four(mine + i, i, theirs + static_cast<int64_t>(i) + shift_);
        i += taken;
        if (taken < 64) break;
    }
    return i;
}

size_t AlikeScan::take_sixty_four(const uint8_t* bytes, size_t i, const uint8_t* theirs)
{
    SixtyFour block{bytes, 0, 0, 0, 0, 0, 0, 64};
    for (size_t k = 0; k < 4; ++k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
        block.cr |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('\r')))))
                    << (16 * k);
    }
    uint64_t dropped = 0;
    block.limit = alike_extent(bytes, theirs, block.cr, dropped);
    // Too few bytes alike to be worth the look: take() and the sixteens.
    if (block.limit < 16) return 0;
    uint64_t others = 0;  // bytes code does not pass
    uint64_t slash = 0;
    uint64_t parentheses_and_backslash = 0;
    for (size_t k = 0; k < 4; ++k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
        const auto is = [&x](char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
        const auto bits = [k](__m128i m) {
            return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(m))) << (16 * k);
        };
        const __m128i printable =
            _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(' ')), _mm_cmplt_epi8(x, _mm_set1_epi8(0x7F)));
        const __m128i parenthesis = _mm_cmpeq_epi8(_mm_andnot_si128(_mm_set1_epi8(1), x), _mm_set1_epi8('('));
        const __m128i angle = _mm_cmpeq_epi8(_mm_andnot_si128(_mm_set1_epi8(2), x), _mm_set1_epi8('<'));
        const __m128i folded = _mm_or_si128(x, _mm_set1_epi8(0x20));
        const __m128i brace_or_bracket =
            _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')), _mm_cmpeq_epi8(folded, _mm_set1_epi8('}')));
        const __m128i delimiter = _mm_or_si128(_mm_or_si128(parenthesis, angle),
                                               _mm_or_si128(brace_or_bracket, _mm_or_si128(is('/'), is('%'))));
        const __m128i bracket = _mm_or_si128(is('['), is(']'));
        const __m128i lf = is('\n');
        const __m128i white = _mm_or_si128(_mm_or_si128(is(' '), lf), is('\r'));
        const __m128i regular = _mm_andnot_si128(delimiter, printable);
        block.regular |= bits(regular);
        block.white |= bits(white);
        block.lf |= bits(lf);
        block.bracket |= bits(bracket);
        slash |= bits(is('/'));
        parentheses_and_backslash |= bits(_mm_or_si128(parenthesis, is('\\')));
        others |= bits(_mm_or_si128(_mm_or_si128(regular, white), _mm_or_si128(bracket, is('('))));
    }
    const uint64_t within = below(block.limit);
    block.regular &= within;
    others = ~(others | (slash & block.regular >> 1));
    block.events = (parentheses_and_backslash | others) & within;

    Walk walk;
    walk.entry = in_;
    walk.entry_literal = literal_;
    walk.entry_ends_plain = ends_plain_;
    const uint32_t lines_before = line_ends_;
    walk_sixty_four(block, walk);
    const size_t n = walk.taken;
    if (n == 0) return 0;
    line_ends_ = lines_before + count_of(block.lf & below(n));
    const int64_t shift_before = shift_;
    shift_ -= count_of(dropped & below(n));
    if (in_ != In::string) {
        size_t token = 0;
        ends_plain_ = ends_plain_before(block, walk, n, token);
        if ((block.regular >> (n - 1) & 1) != 0) {
            in_ = In::name;
            const uint64_t before_name = ~block.regular & below(n - 1);
            const size_t start = before_name == 0 ? 0 : highest(before_name) + 1;
            literal_ = start == 0 ? walk.entry == In::name && walk.entry_literal : bytes[start - 1] == '/';
        } else {
            in_ = In::code;
        }
    }
    // The last place behind which the reading stands plain: a blank or LF
    // behind a token that may end the run, a bracket, a string that may;
    // never between a CR and its LF.
    const uint64_t code = below(n) & ~walk.strings;
    uint64_t places = ((code & ((block.white & ~block.cr) | block.bracket)) | walk.plain_closes) & below(n);
    while (places != 0) {
        const size_t at = highest(places);
        size_t token = 0;
        if ((block.white >> at & 1) != 0 && !ends_plain_before(block, walk, at, token)) {
            places &= below(token);
            continue;
        }
        const size_t behind = i + at + 1;
        const int64_t shift = shift_before - count_of(dropped & below(at + 1));
        end_ = {behind, static_cast<size_t>(static_cast<int64_t>(behind) + shift),
                lines_before + count_of(block.lf & below(at + 1)), 0};
        break;
    }
    return n;
}

// Through the parentheses, backslashes and the bytes code does not pass,
// in order: strings open and close (a backslash inside one takes the byte
// behind it), and the walk stops at the first byte of code it does not pass.
void AlikeScan::walk_sixty_four(const SixtyFour& block, Walk& walk)
{
    size_t n = block.limit;
    uint64_t events = block.events;
    size_t from = 0;    // where the string open now begins
    int64_t last = -1;  // the string's last byte read here that is no plain byte of it
    while (events != 0) {
        const auto p = static_cast<size_t>(__builtin_ctzll(events));
        events &= events - 1;
        const uint8_t c = block.bytes[p];
        if (in_ != In::string) {
            if (c == '\\') continue;  // a byte of a name
            if (c != '(') {
                n = p;
                break;
            }
            in_ = In::string;
            depth_ = 1;
            empty_ = true;
            continued_ = false;
            from = p;
            last = static_cast<int64_t>(p);
            continue;
        }
        if (static_cast<int64_t>(p) > last + 1) empty_ = false;
        last = static_cast<int64_t>(p);
        if (c == '\\') {
            if (p + 1 >= block.limit) {
                n = p;
                break;
            }
            // The escaped byte; a backslash and line end stand for nothing.
            const uint8_t escaped = block.bytes[p + 1];
            const size_t behind = escaped == '\r' ? p + 2 : p + 1;
            if (escaped == '\n' || escaped == '\r') continued_ = true;
            else empty_ = false;
            events &= ~bit(p + 1);
            last = static_cast<int64_t>(behind);
        } else if (c == '(') {
            ++depth_;
            empty_ = false;
        } else if (c == ')' && --depth_ == 0) {
            in_ = In::code;
            walk.strings |= below(p + 1) & ~below(from);
            // The empty string is no place to end: a literal behind it
            // looks back at it (inside a procedure, at any string).
            if (strings_end_ && !empty_ && !continued_) walk.plain_closes |= bit(p);
        } else {
            empty_ = false;
        }
    }
    if (in_ == In::string) {
        if (static_cast<int64_t>(n) > last + 1) empty_ = false;
        walk.strings |= below(n) & ~below(from);
    }
    walk.taken = n;
}

// Whether the reading, in code behind the bytes before `upto`, stands
// behind a token that may end a run: the last token before it is no literal
// name nor empty string. Where it is, `token` is where that token begins.
bool AlikeScan::ends_plain_before(const SixtyFour& block, const Walk& walk, size_t upto, size_t& token) const
{
    const uint64_t tokens = below(upto) & (walk.strings | ~block.white);
    if (tokens == 0) {
        token = 0;
        return walk.entry == In::name ? !walk.entry_literal : walk.entry_ends_plain;
    }
    const size_t at = highest(tokens);
    token = at;
    if ((walk.strings >> at & 1) != 0) return (walk.plain_closes >> at & 1) != 0;
    if ((block.bracket >> at & 1) != 0) return true;
    if ((block.regular >> at & 1) == 0) return false;
    const uint64_t before_name = ~block.regular & below(at);
    if (before_name == 0) return walk.entry == In::name ? !walk.entry_literal : true;
    const size_t start = highest(before_name) + 1;
    if (block.bytes[start - 1] != '/') return true;
    token = start - 1;
    return false;
}

bool AlikeScan::take(const uint8_t* mine, size_t i, size_t stop)
{
    const uint8_t c = mine[i];
    switch (in_) {
    case In::code: return take_code(mine, i, stop);
    case In::name: return take_name(mine, i, stop);
    case In::slash:
        // A literal name that neither watch looks at; not "//".
        if (!is_regular(c) || one_.watches_literal(c) || other_.watches_literal(c)) return false;
        in_ = In::name;
        literal_ = true;
        return true;
    case In::string: return take_string(c, i);
    case In::escape:
        // The escaped byte; a backslash and line end stand for nothing.
        count_line(c);
        if (c == '\r' || c == '\n') continued_ = true;
        else empty_ = false;
        in_ = In::string;
        return true;
    case In::hex: return take_hex(c, i);
    case In::comment: return take_comment(mine, i, stop);
    case In::hex_data: return take_hex_data(mine, i, stop);
    case In::ascii85_data: return take_ascii85_data(mine, i, stop);
    }
    return false;
}

// Hex digits and white space, a line end a CR LF on one side and LF on the
// other; any other byte ends the data, which the readings read.
bool AlikeScan::take_hex_data(const uint8_t* mine, size_t i, size_t stop)
{
    const uint8_t c = mine[i];
    if (c == '\r' && !cr_lf_at(mine, i, stop)) return false;
    if (hex_value(c) < 0 && !is_hex_white(c) && c != 0x04) return false;
    count_line(c);
    if (c != '\r') plain_behind(i + 1);
    return true;
}

// ASCII85 digits and white space; the run ends only between groups, and
// not behind a group whose value does not fit, nor at '~'.
bool AlikeScan::take_ascii85_data(const uint8_t* mine, size_t i, size_t stop)
{
    const uint8_t c = mine[i];
    if (c == '\r' && !cr_lf_at(mine, i, stop)) return false;
    if (is_hex_white(c)) {
        count_line(c);
    } else if (c == 'z' && group_count_ == 0) {
        after_cr_ = false;
    } else if (c >= '!' && c <= 'u') {
        after_cr_ = false;
        group_ = group_ * 85 + (c - '!');
        if (++group_count_ < 5) return true;
        if (group_ > 0xFFFFFFFFu) return false;
        group_ = 0;
        group_count_ = 0;
    } else {
        return false;
    }
    if (c != '\r') plain_behind(i + 1);
    return true;
}

// Between tokens: white space, the start of a token, a line end (a CR only
// with its LF, so that a run never ends between the two).
bool AlikeScan::take_code(const uint8_t* mine, size_t i, size_t stop)
{
    const uint8_t c = mine[i];
    if (c == '\r' && !cr_lf_at(mine, i, stop)) return false;
    if (is_white(c)) {
        count_line(c);
        if (c != '\r') plain_behind(i + 1);
        return true;
    }
    if (is_regular(c)) {
        if (one_.watches_name(c) || other_.watches_name(c)) return false;
        in_ = In::name;
        literal_ = false;
        return true;
    }
    after_cr_ = false;
    switch (c) {
    case '/': in_ = In::slash; return true;
    case '(':
        in_ = In::string;
        depth_ = 1;
        empty_ = true;
        continued_ = false;
        return true;
    case '<':
        // A hex string; not a dictionary, not ASCII85.
        if (i + 1 >= stop || mine[i + 1] == '<' || mine[i + 1] == '~') return false;
        in_ = In::hex;
        empty_ = true;
        return true;
    case '[': case ']':
        ends_plain_ = true;
        plain_behind(i + 1);
        return true;
    case '%': in_ = In::comment; return true;
    default: return false;  // braces, dictionaries, a ')' or '>' alone, binary tokens
    }
}

// A name goes on; the byte that ends it is read as code. A literal is no
// place to end: a '{' behind it would define it.
bool AlikeScan::take_name(const uint8_t* mine, size_t i, size_t stop)
{
    if (is_regular(mine[i])) {
        after_cr_ = false;
        return true;
    }
    in_ = In::code;
    ends_plain_ = !literal_;
    return take_code(mine, i, stop);
}

bool AlikeScan::take_string(uint8_t c, size_t i)
{
    count_line(c);
    switch (c) {
    case '\\': in_ = In::escape; return true;
    case '(': ++depth_; break;
    case ')':
        if (--depth_ > 0) break;
        // The empty string is no place to end: a literal behind it looks
        // back at it (inside a procedure, at any string).
        in_ = In::code;
        ends_plain_ = strings_end_ && !empty_ && !continued_;
        plain_behind(i + 1);
        return true;
    default: break;
    }
    empty_ = false;
    return true;
}

bool AlikeScan::take_hex(uint8_t c, size_t i)
{
    count_line(c);
    if (is_hex_white(c)) return true;
    if (c == '>') {
        in_ = In::code;
        ends_plain_ = strings_end_ && !empty_;
        plain_behind(i + 1);
        return true;
    }
    empty_ = false;
    return hex_value(c) >= 0;
}

// To its line end, which is read as code.
bool AlikeScan::take_comment(const uint8_t* mine, size_t i, size_t stop)
{
    const uint8_t c = mine[i];
    if (c != '\r' && c != '\n' && c != '\f') {
        after_cr_ = false;
        return true;
    }
    in_ = In::code;
    return take_code(mine, i, stop);
}

size_t AlikeScan::line_end_differs(const uint8_t* mine, size_t mine_left, const uint8_t* theirs, size_t theirs_left)
{
    if (in_ == In::slash) return 0;
    const bool crlf_mine = mine_left >= 2 && mine[0] == '\r' && mine[1] == '\n' && theirs[0] == '\n';
    const bool crlf_theirs = theirs_left >= 2 && theirs[0] == '\r' && theirs[1] == '\n' && mine[0] == '\n';
    if (!crlf_mine && !crlf_theirs) return 0;
    // Inside a string either reads as one LF, behind a backslash as
    // nothing; elsewhere it is white space.
    if (in_ == In::name) ends_plain_ = !literal_;
    if (in_ == In::escape) continued_ = true;
    if (in_ == In::string) empty_ = false;
    if (in_ == In::name || in_ == In::comment) in_ = In::code;
    else if (in_ == In::escape) in_ = In::string;
    ++line_ends_;
    after_cr_ = false;
    shift_ += crlf_mine ? -1 : 1;
    return crlf_mine ? 2 : 1;
}
