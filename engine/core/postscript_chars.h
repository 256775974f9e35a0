// PostScript's character rules shared by the scanner, the splitter and the
// conversion loop: control characters, escapes, comment ends, break places,
// hexadecimal digits and white space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/string.h"

constexpr char CTRL_D = 0x04;
constexpr char TAB = '\t';
constexpr char LF = '\n';
constexpr char CR = '\r';
constexpr char FF = '\f';

inline bool is_octal(char c)
{
    return c >= '0' && c <= '7';
}

// A comment ends at a CR or an LF, and, for an interpreter, at a form feed.
inline bool ends_comment(char c)
{
    return c == CR || c == LF || c == FF;
}

// The number of characters of t from index from up to the first that ends
// a comment, or up to index end.
inline uint16_t comment_length(const char* t, uint16_t from, uint16_t end)
{
    uint16_t i = from;
    while (i < end && !ends_comment(t[i])) ++i;
    return static_cast<uint16_t>(i - from);
}

// The characters before which a line end changes no token: the blank and
// the delimiters '/', '{' and '}'.
inline bool is_break_char(char c)
{
    return c == ' ' || c == '/' || c == '{' || c == '}';
}

// True when the character at index i stands directly behind an odd run of
// backslashes, so that the last of them escapes it. At index 0 never.
inline bool is_escaped(const String& text, uint16_t i)
{
    const char* t = text.str();
    uint16_t j = i;
    while (j > 0 && t[j - 1] == '\\') --j;
    return (i - j) % 2 == 1;
}

inline bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// White space for PostScript's scanner (NUL aside, which no Buffer holds).
constexpr bool is_white(char c)
{
    return c == ' ' || c == TAB || c == LF || c == CR || c == FF;
}

// A character of an ASCII85 group ('!' to 'u'), or the 'z' of four zeros.
inline bool is_ascii85_digit(char c) { return (c >= '!' && c <= 'u') || c == 'z'; }

// A byte that ASCII85 data may hold besides its "~>": a digit, or white
// space (NUL too) that the decoder skips.
inline bool is_ascii85_byte(char c) { return is_ascii85_digit(c) || is_white(c) || c == '\0'; }

// A byte of printable ASCII, the blank included: what --seven-bit output
// holds besides CR LF.
constexpr bool is_printable_ascii(char c) { return c >= ' ' && c <= '~'; }

// A byte that begins a binary token where an interpreter reads code.
inline bool is_binary_token_start(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 && b <= 0x9F;
}

// The delimiters, which end a name or number and stand for themselves.
constexpr bool is_delimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

// A byte of a name or number. A Control-D is none: Ghostscript reads it as
// white space.
inline bool is_regular_char(char c)
{
    return !is_white(c) && !is_delimiter(c) && c != CTRL_D && c != '\0';
}

// Whether code that has before and after side by side reads them as one
// token where white space between them would part them: two bytes of a
// name or number, a '/' and the name (or second '/') behind it, the two
// '>' of ">>". (The '<' pairs are left to the rule for hexadecimal data.)
inline bool joins_token(char before, char after)
{
    if (is_regular_char(after)) return is_regular_char(before) || before == '/';
    return (before == '/' || before == '>') && after == before;
}

// Whether the n characters at t hold "currentfile": a look for its 'f', of
// which a line holds seldom more than a few. The data finder wakes on it,
// and the fast lines leave such a line to the passes.
inline bool names_currentfile(const char* t, size_t n)
{
    const char* const end = t + n;
    for (const char* p = t; p < end; ++p) {
        p = static_cast<const char*>(std::memchr(p, 'f', static_cast<size_t>(end - p)));
        if (p == nullptr) return false;
        if (end - p >= 4 && p[1] == 'i' && p - t >= 7 && std::memcmp(p - 7, "currentfile", 11) == 0)
            return true;
    }
    return false;
}

// The length of the literal name that the n characters at t hold alone (a
// '/', the name, then only blanks and line ends), 0 when they hold anything
// else. The data finder keeps such a name for a '{' that may begin the next
// line: the name of its procedure.
inline size_t lone_literal_length(const char* t, size_t n)
{
    if (n < 2 || t[0] != '/') return 0;
    size_t e = 1;
    while (e < n && !is_white(t[e]) && !is_delimiter(t[e]) && t[e] != '\0') ++e;
    for (size_t rest = e; rest < n; ++rest)
        if (t[rest] != ' ' && t[rest] != CR && t[rest] != LF) return 0;
    return e - 1;
}
