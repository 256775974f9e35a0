// HostPath: the base name of a path as the expansion hands it on.
#include "files/host_path.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(HostPath, BaseIsTheLastComponentUpToItsFirstDot)
{
    struct Case { const char* path; const char* base; };
    const std::vector<Case> cases = {
        {"a.ps", "a"},
        {"Report.PS", "Report"},
        {"sub/a.b.c", "a"},
        {"/abs/dir.d/x.ps", "x"},
        {"noext", "noext"},
        {"dir/noext", "noext"},
        // Only '/' separates: a backslash, a colon or a semicolon is a byte
        // of the name.
        {"c:\\etc\\shadow.ps", "c:\\etc\\shadow"},
        {"c:..\\..\\secret.ps", "c:"},
        {"d:x.ps", "d:x"},
        {"x;y.ps", "x;y"},
        {"", ""},
    };
    for (const Case& c : cases) {
        HostPath p(c.path);
        EXPECT_STREQ(p.full(), c.path);
        EXPECT_STREQ(p.base(), c.base) << c.path;
    }
}

}  // namespace
