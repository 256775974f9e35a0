/*
 * Runs wildcard searches over a scratch Data directory that holds ordinary files in mixed case,
 * hidden names, a subdirectory, a FIFO, a link to a file and a dangling link. A helper drives
 * first() and next() to the end and gathers names and attributes in a sorted map, so the expected
 * lists do not depend on the file system's order. The tests cover the attribute mask, both levels
 * of detail, the forms a pattern's directory part can take, and how a search ends and starts
 * again.
 */
#include "files/dir_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "testsupport/scratch_dir.h"

namespace {

// Every match of the pattern, sorted, with its attributes.
std::map<std::string, int> search(const std::string& pattern, uint16_t mask,
                                  DirSearch::Details details = DirSearch::Details::full)
{
    std::map<std::string, int> found;
    DirSearch s;
    DirEntry e;
    for (bool more = s.first(pattern.c_str(), mask, e, details); more; more = s.next(e)) {
        // The map would swallow a second report of the same name, so it is checked before the name
        // goes in.
        EXPECT_EQ(found.count(e.name), 0u) << "reported twice: " << e.name;
        found[e.name] = e.attributes;
    }
    return found;
}

// The names come out in byte order: a leading '.' first, then capitals, then small letters, which
// is why Mixed.Ps stands before bar.ps in the expected lists.
std::vector<std::string> names(const std::map<std::string, int>& found)
{
    std::vector<std::string> v;
    for (const auto& [name, attributes] : found) v.push_back(name);
    return v;
}

class DirSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.enter();
        dir.make_dir("Data");
        for (const char* f : {"FOO.PS", "bar.ps", "Mixed.Ps", "notes.txt", "README", ".hidden.ps"})
            dir.make_file(std::string("Data/") + f, "x");
        // A directory whose name matches *.ps, so that only the mask can keep it out of the
        // results.
        dir.make_dir("Data/Sub.ps");
        dir.make_dir("Data/.git");
        ::mkfifo("Data/pipe.ps", 0644);
        ::symlink("FOO.PS", "Data/link.ps");
        ::symlink("missing", "Data/dangling.ps");
    }

    ScratchDir dir;
};

TEST_F(DirSearchTest, MaskDecidesWhatBeyondOrdinaryFilesIsReported)
{
    using V = std::vector<std::string>;
    // Bit 0x02 lets in the hidden file, 0x04 the FIFO and 0x10 the directory. Bits 0x01 and 0x20
    // change nothing, because admitted() does not test read-only or archive.
    const struct {
        uint16_t mask;
        V expected;
    } cases[] = {
        {0x00, V{"FOO.PS", "Mixed.Ps", "bar.ps", "link.ps"}},
        {0x21, V{"FOO.PS", "Mixed.Ps", "bar.ps", "link.ps"}},
        {0x01, V{"FOO.PS", "Mixed.Ps", "bar.ps", "link.ps"}},
        {0x02, V{".hidden.ps", "FOO.PS", "Mixed.Ps", "bar.ps", "link.ps"}},
        {0x04, V{"FOO.PS", "Mixed.Ps", "bar.ps", "link.ps", "pipe.ps"}},
        {0x10, V{"FOO.PS", "Mixed.Ps", "Sub.ps", "bar.ps", "link.ps"}},
        {0x3F, V{".hidden.ps", "FOO.PS", "Mixed.Ps", "Sub.ps", "bar.ps", "link.ps", "pipe.ps"}},
    };
    // The directory listing's types decide as the metadata does: links
    // followed, a dangling one left out.
    for (const auto details : {DirSearch::Details::full, DirSearch::Details::kind_only})
        for (const auto& c : cases)
            EXPECT_EQ(names(search("data\\*.ps", c.mask, details)), c.expected)
                << c.mask << (details == DirSearch::Details::full ? " full" : " kind only");
}

TEST_F(DirSearchTest, EveryNameWithStarDotStar)
{
    // README has no dot, yet *.* has to match it.
    EXPECT_EQ(names(search("Data\\*.*", 0x21)),
              (std::vector<std::string>{"FOO.PS", "Mixed.Ps", "README", "bar.ps", "link.ps", "notes.txt"}));
    // Hidden directories need both bits; "." and ".." never come.
    EXPECT_EQ(search("data\\*.*", 0x12).count(".git"), 1u);
    EXPECT_EQ(search("data\\*.*", 0x10).count(".git"), 0u);
    EXPECT_EQ(search("data\\*.*", 0x3F).count("."), 0u);
    EXPECT_EQ(search("data\\*.*", 0x3F).count(".."), 0u);
}

TEST_F(DirSearchTest, AttributesAreReported)
{
    ::symlink("Sub.ps", "Data/dirlink.ps");
    for (const auto details : {DirSearch::Details::full, DirSearch::Details::kind_only}) {
        auto found = search("data\\*.*", 0x3F, details);
        // These files are writable, so the full search adds no READ_ONLY and both levels of detail
        // must give the same bits.
        EXPECT_EQ(found["FOO.PS"], ARCHIVE);
        EXPECT_EQ(found["link.ps"], ARCHIVE);
        EXPECT_EQ(found["Sub.ps"], DIRECTORY);
        EXPECT_EQ(found["dirlink.ps"], DIRECTORY);
        EXPECT_EQ(found[".git"], HIDDEN | DIRECTORY);
        EXPECT_EQ(found["pipe.ps"], SYSTEM);
    }
}

TEST_F(DirSearchTest, KindOnlyReadsNoDateTimeOrSize)
{
    DirSearch s;
    DirEntry e;
    // A leftover value that must not survive: next() fills a fresh DirEntry and assigns it whole,
    // so the size comes back as 0 and not 7.
    e.file_size = 7;
    ASSERT_TRUE(s.first("data\\foo.ps", 0x21, e, DirSearch::Details::kind_only));
    EXPECT_STREQ(e.name, "FOO.PS");
    EXPECT_EQ(e.file_size, 0u);
    EXPECT_EQ(e.packed_date, 0u);
    EXPECT_EQ(e.packed_time, 0u);
    // The same object searches again with full details; first() closes the earlier search itself.
    // The size is 1 because the file holds the single byte "x".
    ASSERT_TRUE(s.first("data\\foo.ps", 0x21, e));
    EXPECT_EQ(e.file_size, 1u);
    EXPECT_NE(e.packed_date, 0u);
}

TEST_F(DirSearchTest, DirectoryPrefixForms)
{
    dir.make_file("Top.ps", "x");
    std::string absolute = "c:" + dir.path() + "\\DATA\\foo.ps";
    // A drive letter may stand in front, and '\\', '/' and ';' each end the directory part. A
    // pattern that ends in a separator has no file part and reports every ordinary file.
    const struct {
        std::string pattern;
        std::vector<std::string> expected;
    } cases[] = {
        {"*.ps", {"Top.ps"}},
        {"c:*.ps", {"Top.ps"}},
        {"data/foo.ps", {"FOO.PS"}},
        {"DATA;FOO.PS", {"FOO.PS"}},
        {absolute, {"FOO.PS"}},
        {"data\\", {"FOO.PS", "Mixed.Ps", "README", "bar.ps", "link.ps", "notes.txt"}},
        {"data", {}},    // a directory is not an ordinary file
        {"nodir\\*.*", {}},
        {"data\\nothing.ps", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(search(c.pattern, 0x21)), c.expected) << c.pattern;
    // With the directory bit set the same pattern finds the directory, under its real spelling.
    EXPECT_EQ(names(search("data", 0x10)), (std::vector<std::string>{"Data"}));
}

TEST_F(DirSearchTest, UnreadableDirectoryMatchesNothing)
{
    dir.make_dir("closed");
    dir.make_file("closed/a.ps", "x");
    ASSERT_EQ(::chmod("closed", 0), 0);
    // Permission bits do not stop root from reading a directory, so the search runs as an ordinary
    // user; 0 stands for no match.
    int result = dir.run_unprivileged([]() {
        DirSearch s;
        DirEntry e;
        return s.first("closed\\*.*", 0x21, e) ? 1 : 0;
    });
    EXPECT_EQ(result, 0);
}

TEST_F(DirSearchTest, LongNamesComeWhole)
{
    // The name is 200 + 11 = 211 characters long, far beyond the DOS 8.3 form but within what an
    // entry holds.
    std::string name = std::string(200, 'L') + ".Postscript";
    dir.make_file("Data/" + name, "x");
    auto found = search("data\\l*.postscript", 0x21);
    EXPECT_EQ(names(found), std::vector<std::string>{name});
}

TEST_F(DirSearchTest, NextAfterTheEndStaysAtTheEnd)
{
    DirSearch s;
    DirEntry e;
    ASSERT_TRUE(s.first("data\\foo.ps", 0x21, e));
    EXPECT_STREQ(e.name, "FOO.PS");
    // The only match has been reported, so this call runs to the end and closes the directory; the
    // one after it finds no open directory and returns false at once.
    EXPECT_FALSE(s.next(e));
    EXPECT_FALSE(s.next(e));
    // A search can start again.
    ASSERT_TRUE(s.first("data\\bar.ps", 0x21, e));
    EXPECT_STREQ(e.name, "bar.ps");
}

}  // namespace
