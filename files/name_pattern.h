// The last component of a DOS file name as a wildcard pattern, matched
// against directory entries by the DOS rules, without regard to case.
#pragma once

#include <string>

// A name and the pattern are each split at their last dot into a base and
// an extension, and the halves are matched separately: '*' takes the rest
// of its half, '?' one character or, where the half has run out, none.
// "*.*" therefore matches every name, one without a dot included. Only the
// ASCII letters A to Z are folded; every other byte must match exactly.
class NamePattern {
public:
    explicit NamePattern(const char* pattern);

    bool matches(const char* name) const;

private:
    static bool half_matches(const char* pattern, size_t pattern_len, const char* name,
                             size_t name_len);

    std::string base_;
    std::string ext_;
};
