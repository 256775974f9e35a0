// How the check's reading of PostScript classes a byte: white space,
// delimiters, the first byte of a binary token, hex digits.
#pragma once

#include <cstdint>

namespace postscript_bytes {

inline bool is_white(uint8_t c)
{
    // Control-D too: Ghostscript reads it as white space.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0 || c == 4;
}

inline bool is_delimiter(uint8_t c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

// Ghostscript reads these bytes as the start of a binary token.
inline bool is_binary(uint8_t c) { return c >= 128 && c <= 159; }

inline bool is_regular(uint8_t c) { return !is_white(c) && !is_delimiter(c) && !is_binary(c); }

inline int hex_value(uint8_t c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// White space inside hex and ASCII85 strings and data (no Control-D).
inline bool is_hex_white(uint8_t c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0;
}

}  // namespace postscript_bytes
