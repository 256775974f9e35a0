// LinkNames on a real directory: the links among its names, the first name
// looked at itself and the rest from one reading, a directory that cannot
// be read.
#include "files/link_names.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "testsupport/scratch_dir.h"

namespace {

TEST(LinkNames, TheLinksOfADirectory)
{
    ScratchDir scratch;
    scratch.make_dir("d");
    scratch.make_file("d/plain.ps");
    ::symlink("plain.ps", scratch.at("d/link.ps").c_str());
    ::symlink("nowhere", scratch.at("d/dangling.ps").c_str());
    const std::string dir = scratch.at("d/");
    for (const char* first : {"link.ps", "plain.ps"}) {
        SCOPED_TRACE(first);
        LinkNames links;
        EXPECT_EQ(links.may_be_link(dir, first), std::string(first) == "link.ps") << "looked at itself";
        EXPECT_TRUE(links.may_be_link(dir, "link.ps"));
        EXPECT_TRUE(links.may_be_link(dir, "dangling.ps"));
        EXPECT_FALSE(links.may_be_link(dir, "plain.ps"));
        EXPECT_FALSE(links.may_be_link(dir, "missing.ps"));
    }
    scratch.enter();
    LinkNames here;
    EXPECT_FALSE(here.may_be_link(".", "d"));
    EXPECT_FALSE(here.may_be_link(".", "none"));
    LinkNames nowhere;
    EXPECT_FALSE(nowhere.may_be_link("gone/", "a.ps"));
    EXPECT_TRUE(nowhere.may_be_link("gone/", "b.ps")) << "a directory that cannot be read tells nothing";
}

}  // namespace
