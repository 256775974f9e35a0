// followed_path on real links: chains of symbolic links, relative and
// absolute, links to nothing, links through a linked directory, a loop.
#include "files/followed_path.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "files/same_file.h"
#include "testsupport/scratch_dir.h"

namespace {

// Real links in a scratch directory are followed and each result is split into directory and last
// name, which are checked apart. The splitting itself is tested on plain strings, with no files.
TEST(FollowedPath, FollowsTheLastNamesLinks)
{
    ScratchDir dir;
    // The links and cases below use relative names, so this must come before them.
    dir.enter();
    dir.make_dir("o");
    dir.make_dir("in");
    dir.make_file("o/a.out", "a");
    ::symlink("../o/a.out", "in/rel.ps");
    ::symlink((dir.path() + "/o/b.out").c_str(), "in/abs.ps");  // nothing there yet
    ::symlink("rel.ps", "in/chain.ps");
    ::symlink("o", "linked");
    ::symlink("loop2", "loop1");
    ::symlink("loop1", "loop2");
    struct Case {
        const char* path;
        std::string directory;  // where the followed path's directory is
        const char* name;
    };
    const std::vector<Case> cases = {
        {"o/a.out", "o", "a.out"},
        {"in/rel.ps", "o", "a.out"},
        {"in/abs.ps", "o", "b.out"},
        {"in/chain.ps", "o", "a.out"},
        {"linked/a.out", "o", "a.out"},
        {"in/none.ps", "in", "none.ps"},
        {"plain", ".", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string followed = followed_path(c.path);
        EXPECT_EQ(last_name(followed), c.name);
        // Text would not match here: "in/rel.ps" leads to "in/../o/a.out", whose directory part is
        // "in/../o/", and "linked/a.out" keeps "linked/".
        EXPECT_TRUE(same_file(directory_part(followed).c_str(), c.directory.c_str()))
            << directory_part(followed);
    }
    // Each step swaps the two names, so 40 steps end on "loop1" again; accepting either name keeps
    // the test independent of whether the limit is even.
    const std::string looped = followed_path("loop1");
    EXPECT_TRUE(looped == "loop1" || looped == "loop2") << "stops after as many links as the system";
}

TEST(FollowedPath, DirectoryAndLastName)
{
    EXPECT_EQ(directory_part("a.ps"), ".");
    EXPECT_EQ(directory_part("d/a.ps"), "d/");
    EXPECT_EQ(directory_part("/a.ps"), "/");
    EXPECT_EQ(last_name("d/e/a.ps"), "a.ps");
    EXPECT_EQ(last_name("a.ps"), "a.ps");
    EXPECT_EQ(last_name("d/"), "");
}

}  // namespace
