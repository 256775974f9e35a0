// shown_name: control characters of a name made visible.
#include "text/shown_name.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

bool is_c0_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool is_continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// The length of the well-formed UTF-8 sequence that begins at s (1 to 4
// bytes, no overlong forms, no surrogates), or 0 when none begins there.
size_t utf8_length(const unsigned char* s)
{
    const unsigned char c = s[0];
    if (c < 0x80) return 1;
    size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (s[1] < low || s[1] > high) return 0;
    for (size_t i = 2; i < n; ++i) {
        if (!is_continuation(s[i])) return 0;
    }
    return n;
}

// U+0080 to U+009F, which a terminal may obey as it obeys ESC sequences.
bool is_c1_in_utf8(const unsigned char* s, size_t n)
{
    return n == 2 && s[0] == 0xC2 && s[1] <= 0x9F;
}

void append_escaped(std::string& shown, unsigned char c)
{
    shown += '\\';
    shown += static_cast<char>('0' + (c >> 6));
    shown += static_cast<char>('0' + ((c >> 3) & 7));
    shown += static_cast<char>('0' + (c & 7));
}

// The length of the plain ASCII run at the start of name, which shows as
// it stands.
size_t plain_length(const unsigned char* s)
{
    size_t n = 0;
    while (s[n] >= 0x20 && s[n] < 0x7F) ++n;
    return n;
}

}  // namespace

std::string shown_name(const char* name)
{
    std::string shown;
    append_shown_name(shown, name);
    return shown;
}

void append_shown_name(std::string& shown, const char* name)
{
    if (name == nullptr) return;
    const auto* s = reinterpret_cast<const unsigned char*>(name);
    const size_t plain = plain_length(s);
    shown.append(name, plain);
    s += plain;
    while (*s != 0) {
        const size_t n = utf8_length(s);
        if (n == 0) {
            // A byte of no UTF-8 sequence: a C1 control to an 8-bit terminal.
            if (*s <= 0x9F) append_escaped(shown, *s);
            else shown += static_cast<char>(*s);
            ++s;
        } else if (n == 1) {
            if (is_c0_control(*s)) append_escaped(shown, *s);
            else shown += static_cast<char>(*s);
            ++s;
        } else {
            const bool c1 = is_c1_in_utf8(s, n);
            for (size_t i = 0; i < n; ++i) {
                if (c1) append_escaped(shown, s[i]);
                else shown += static_cast<char>(s[i]);
            }
            s += n;
        }
    }
}

namespace {

// Moves a cut back from inside a UTF-8 sequence to its first byte.
size_t character_start(const char* s, size_t at)
{
    while (at > 0 && is_continuation(static_cast<unsigned char>(s[at]))) --at;
    return at;
}

}  // namespace

std::string shown_shortened(const char* name, size_t most)
{
    if (name == nullptr) return std::string();
    const size_t n = std::strlen(name);
    if (n <= most) return shown_name(name);
    const size_t head = character_start(name, most * 2 / 3);
    const size_t tail = character_start(name, n - most / 3);
    return shown_name(std::string(name, head).c_str()) + "..." + shown_name(name + tail);
}
