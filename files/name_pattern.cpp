// NamePattern: DOS wildcard matching of long names, half by half.
#include "files/name_pattern.h"

#include <cstring>

namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Splits s at its last dot into base and extension, the dot in neither.
void split_at_last_dot(const char* s, size_t& base_len, const char*& ext, size_t& ext_len)
{
    size_t len = std::strlen(s);
    const char* dot = std::strrchr(s, '.');
    if (dot) {
        base_len = static_cast<size_t>(dot - s);
        ext = dot + 1;
        // "my.report.ps" has length 12 and its last dot at 9, which leaves 12 - 9 - 1 = 2 for
        // "ps".
        ext_len = len - base_len - 1;
    } else {
        base_len = len;
        // Points at the closing NUL, so ext is a valid pointer even for an empty extension.
        ext = s + len;
        ext_len = 0;
    }
}

}  // namespace

NamePattern::NamePattern(const char* pattern)
{
    size_t base_len = 0;
    size_t ext_len = 0;
    const char* ext = nullptr;
    split_at_last_dot(pattern, base_len, ext, ext_len);
    base_.assign(pattern, base_len);
    ext_.assign(ext, ext_len);
}

bool NamePattern::matches(const char* name) const
{
    size_t base_len = 0;
    size_t ext_len = 0;
    const char* ext = nullptr;
    split_at_last_dot(name, base_len, ext, ext_len);
    return half_matches(base_.data(), base_.size(), name, base_len) &&
           half_matches(ext_.data(), ext_.size(), ext, ext_len);
}

bool NamePattern::half_matches(const char* pattern, size_t pattern_len, const char* name,
                               size_t name_len)
{
    // Counts the characters of the name's half used up so far.
    size_t at = 0;
    for (size_t i = 0; i < pattern_len; ++i) {
        char p = pattern[i];
        // The rest of the pattern's half is not looked at, so "a*z" matches "abc".
        if (p == '*') return true;
        if (p == '?') {
            // A '?' takes a character whenever one is left: in "a?c" against "ac" it takes the
            // 'c', and the pattern's own 'c' then finds nothing.
            if (at < name_len) ++at;
        } else {
            if (at >= name_len || fold(name[at]) != fold(p)) return false;
            ++at;
        }
    }
    // Characters left over mean no match: "file?" uses 5 of the 6 in "file12".
    return at == name_len;
}
