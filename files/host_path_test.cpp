// HostPath: the base name of a path as the expansion hands it on.
#include "files/host_path.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(HostPath, BaseIsTheLastComponentWithoutItsLastExtension)
{
    struct Case { const char* path; const char* base; };
    const std::vector<Case> cases = {
        {"a.ps", "a"},
        {"Report.PS", "Report"},
        {"sub/a.b.c", "a.b"},
        {"v1.2.final.ps", "v1.2.final"},
        {"my report v1.2.ps", "my report v1.2"},
        {"/abs/dir.d/x.ps", "x"},
        {"/abs/dir.d/noext", "noext"},
        {"noext", "noext"},
        {"dir/noext", "noext"},
        {"a.", "a"},
        {"a..ps", "a."},
        // The dots that begin a name begin no extension.
        {".hidden.ps", ".hidden"},
        {"dir/.hidden", ".hidden"},
        {"..ps", "..ps"},
        {"...", "..."},
        {".a.b.ps", ".a.b"},
        // Only '/' separates: a backslash, a colon or a semicolon is a byte
        // of the name.
        {"c:\\etc\\shadow.ps", "c:\\etc\\shadow"},
        {"c:..\\..\\secret.ps", "c:..\\..\\secret"},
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
