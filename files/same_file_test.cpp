// same_file on names that reach one file in several ways, and on names that
// do not.
#include "files/same_file.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/scratch_dir.h"

namespace {

TEST(SameFile, FindsOneFileWhateverTheWayToIt)
{
    ScratchDir dir;
    dir.enter();
    dir.make_file("a.ps", "x");
    dir.make_file("b.ps", "x");
    dir.make_dir("sub");
    dir.make_file("sub/a.ps", "x");
    ASSERT_EQ(::link("a.ps", "hard.ps"), 0);
    ASSERT_EQ(::symlink("a.ps", "soft.ps"), 0);

    struct Case { const char* a; const char* b; bool same; };
    const std::vector<Case> cases = {
        {"a.ps", "a.ps", true},
        {"a.ps", "./a.ps", true},
        {"a.ps", "sub/../a.ps", true},
        {"a.ps", "hard.ps", true},
        {"a.ps", "soft.ps", true},
        {"sub/a.ps", "./sub//a.ps", true},
        // Host paths are taken as they stand: no case folding, no DOS forms.
        {"a.ps", "A.PS", false},
        {"sub\\a.ps", "sub/a.ps", false},
        {"c:sub/a.ps", "sub/a.ps", false},
        {"a.ps", "b.ps", false},
        {"a.ps", "sub/a.ps", false},
        {"a.ps", "missing.ps", false},
        {"missing.ps", "a.ps", false},
        {"missing.ps", "missing.ps", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(same_file(c.a, c.b), c.same) << c.a << " and " << c.b;
}

}  // namespace
