#include "files/name_pattern.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

const MatchCase cases[] = {
    // "*.*" takes every name, with or without a dot.
    {"*.*", "report.ps", true},
    {"*.*", "README", true},
    {"*.*", "a.b.c", true},
    {"*.*", "trailing.", true},
    // Case does not matter, in the pattern or in the name.
    {"*.PS", "report.ps", true},
    {"*.ps", "REPORT.PS", true},
    {"Report.Ps", "rEPORT.pS", true},
    {"*.ps", "report.eps", false},
    {"*.ps", "report.psx", false},
    {"*.ps", "ps", false},
    // Split at the last dot: the base may hold dots of its own.
    {"*.ps", "my.report.ps", true},
    {"my.*", "my.report.ps", false},
    {"my*.*", "my.report.ps", true},
    {"my.report.*", "my.report.ps", true},
    // '*' takes the rest of its half; what follows it there is ignored.
    {"a*.ps", "abc.ps", true},
    {"a*.ps", "bac.ps", false},
    {"a*z.ps", "abc.ps", true},
    {"*.p*", "x.pdf", true},
    {"*.p*", "x.eps", false},
    // '?' takes one character, or none once its half has run out.
    {"file?.ps", "file1.ps", true},
    {"file?.ps", "file.ps", true},
    {"file?.ps", "file12.ps", false},
    {"a?c", "abc", true},
    {"a?c", "ac", false},
    {"??", "a", true},
    {"??", "abc", false},
    {"x.?", "x", true},
    {"x.?", "x.c", true},
    {"x.?", "x.cc", false},
    // Without a dot the pattern asks for an empty extension.
    {"readme", "README", true},
    {"readme", "readme.txt", false},
    {"read*", "readme", true},
    {"read*", "readme.txt", false},
    {"*.", "Makefile", true},
    {"*.", "Makefile.in", false},
    // A name is not a prefix of a longer one.
    {"a.ps", "ab.ps", false},
    {"ab.ps", "a.ps", false},
    // Bytes beyond ASCII match only themselves: no case folding for them.
    {"\xc3\xa9t\xc3\xa9.ps", "\xc3\xa9t\xc3\xa9.ps", true},
    {"\xc3\xa9t\xc3\xa9.ps", "\xc3\x89T\xc3\x89.ps", false},
    {"?t?.ps", "\xc3\xa9t.ps", false},
    {"*.ps", "\xff\xfe.PS", true},
    // Leading-dot names have an empty base.
    {"*.profile", ".profile", true},
    {".*", ".profile", true},
};

TEST(NamePattern, DosRulesOnEachHalf)
{
    for (const MatchCase& c : cases) {
        EXPECT_EQ(NamePattern(c.pattern).matches(c.name), c.matches)
            << "pattern " << c.pattern << " name " << c.name;
    }
}

}  // namespace
