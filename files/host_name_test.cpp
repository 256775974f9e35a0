/*
 * Checks the two stages of name translation separately. The first test feeds host_form a table of
 * names and needs no files, since that stage only rewrites text. The fixture tests run resolve
 * against a small mixed-case tree in a scratch directory, where the result depends on which
 * entries exist. Tests that need more entries add them to that tree first.
 */
#include "files/host_name.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "testsupport/scratch_dir.h"

namespace {

TEST(HostNameForm, DriveAndSeparators)
{
    const struct {
        const char* dos;
        const char* host;
    } cases[] = {
        {"c:\\ps\\*.ps", "/ps/*.ps"},
        {"c:/ps/*.ps", "/ps/*.ps"},
        {"C:\\", "/"},
        {"c:*.ps", "*.ps"},
        {"c:", ""},
        {"z:sub\\a.ps", "sub/a.ps"},
        {"\\ps\\a.ps", "/ps/a.ps"},
        {"..\\examples\\*.*", "../examples/*.*"},
        {"docs\\report.ps", "docs/report.ps"},
        // Only one letter and a colon at the start are a drive.
        {"12:30.ps", "12:30.ps"},
        {"ab:c", "ab:c"},
        {"a\\c:d", "a/c:d"},
        {"\xc3\xa9:x", "\xc3\xa9:x"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(HostName::host_form(c.dos), c.host) << c.dos;
}

class HostNameResolve : public ::testing::Test {
protected:
    // Relative names are looked up from the current directory, so the scratch directory is entered
    // before anything is resolved. Parents are made before their contents.
    void SetUp() override
    {
        dir.enter();
        dir.make_dir("Docs");
        dir.make_dir("Docs/Old");
        dir.make_file("Docs/Report.PS");
        dir.make_file("Docs/Old/Draft.ps");
    }

    ScratchDir dir;
};

// "." and ".." exist as written and are kept, not collapsed, while the empty part in
// "docs//report.ps" is skipped.
TEST_F(HostNameResolve, EachComponentFindsItsSpelling)
{
    const struct {
        const char* dos;
        const char* host;
    } cases[] = {
        {"docs\\report.ps", "Docs/Report.PS"},
        {"DOCS\\OLD\\DRAFT.PS", "Docs/Old/Draft.ps"},
        {"Docs\\Report.PS", "Docs/Report.PS"},
        {"docs\\", "Docs/"},
        {"docs", "Docs"},
        {"./docs/./old/../report.ps", "./Docs/./Old/../Report.PS"},
        {"docs//report.ps", "Docs/Report.PS"},
        // What exists in no spelling keeps its own, and so does all below it.
        {"docs\\new.pps", "Docs/new.pps"},
        {"nodir\\docs\\report.ps", "nodir/docs/report.ps"},
        {"c:", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(HostName::resolve(c.dos), c.host) << c.dos;
}

TEST_F(HostNameResolve, AbsoluteNamesThroughTheDrive)
{
    std::string dos = "c:" + dir.path() + "\\docs\\old\\draft.ps";
    EXPECT_EQ(HostName::resolve(dos.c_str()), dir.path() + "/Docs/Old/Draft.ps");
    // The root is a lone '/', which resolve must not strip as a trailing slash.
    EXPECT_EQ(HostName::resolve("c:\\"), "/");
}

TEST_F(HostNameResolve, ExactSpellingWins)
{
    dir.make_file("Docs/report.ps");
    dir.make_file("Docs/REPORT.PS");
    EXPECT_EQ(HostName::resolve("docs\\report.ps"), "Docs/report.ps");
    EXPECT_EQ(HostName::resolve("docs\\REPORT.PS"), "Docs/REPORT.PS");
    EXPECT_EQ(HostName::resolve("docs\\Report.PS"), "Docs/Report.PS");
    // No entry has this exact spelling, so directory order picks among the three, and that order
    // is not fixed.
    std::string other = HostName::resolve("docs\\RePoRt.Ps");
    EXPECT_TRUE(other == "Docs/report.ps" || other == "Docs/REPORT.PS" || other == "Docs/Report.PS")
        << other;
}

TEST_F(HostNameResolve, DanglingLinkCountsAsExisting)
{
    // A file to be made must not go past a link that points nowhere.
    ASSERT_EQ(::symlink("nowhere", "Link.pps"), 0);
    EXPECT_EQ(HostName::resolve("Link.pps"), "Link.pps");
    // lstat fails with ENOENT for this spelling, so the link is found by its directory entry, not
    // its target.
    EXPECT_EQ(HostName::resolve("link.pps"), "Link.pps");
}

TEST_F(HostNameResolve, OnlyAsciiLettersAreFolded)
{
    dir.make_file("\xc3\x89T\xc3\x89.PS");
    EXPECT_EQ(HostName::resolve("\xc3\x89t\xc3\x89.ps"), "\xc3\x89T\xc3\x89.PS");
    // Byte 0xa9 differs from the stored 0x89 and is not folded, so nothing matches and the name
    // stays as written.
    EXPECT_EQ(HostName::resolve("\xc3\xa9t\xc3\xa9.ps"), "\xc3\xa9t\xc3\xa9.ps");
}

}  // namespace
