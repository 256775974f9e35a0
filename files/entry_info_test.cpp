/*
 * Checks how file metadata becomes DOS attributes, packed dates and times, and sizes. The packing
 * tests need no files: they build calendar times, pack them and take the bit fields apart again
 * with small helpers. The other tests make real files, directories, links and a FIFO in a scratch
 * directory and describe them through fill(), including the cases it must refuse.
 */
#include "files/entry_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testsupport/scratch_dir.h"

namespace {

// Shifts calendar values to the way tm counts, years from 1900 and months from 0: July 1995 is
// stored as 95 and 6.
std::tm local(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// These undo the packing of pack_date(): the year sits above bit 9, the month in bits 5 to 8, the
// day in bits 0 to 4.
unsigned year_of(uint16_t d) { return (d >> 9) + 1980; }
unsigned month_of(uint16_t d) { return (d >> 5) & 0x0F; }
unsigned day_of(uint16_t d) { return d & 0x1F; }

TEST(EntryInfoPacking, DateAndTimeFields)
{
    // The last column counts two-second steps, so 31 seconds is expected as 15 and 59 as 29.
    const struct {
        std::tm t;
        unsigned year, month, day, hour, minute, halves;
    } cases[] = {
        {local(1980, 1, 1, 0, 0, 0), 1980, 1, 1, 0, 0, 0},
        {local(1995, 7, 14, 13, 45, 31), 1995, 7, 14, 13, 45, 15},
        {local(2024, 2, 29, 23, 59, 59), 2024, 2, 29, 23, 59, 29},
        {local(2107, 12, 31, 23, 59, 58), 2107, 12, 31, 23, 59, 29},
        // A leap second still fits the two-second count.
        {local(2016, 12, 31, 23, 59, 60), 2016, 12, 31, 23, 59, 29},
        // Outside the range the first or last moment is shown.
        {local(1970, 6, 15, 12, 30, 10), 1980, 1, 1, 0, 0, 0},
        {local(1979, 12, 31, 23, 59, 59), 1980, 1, 1, 0, 0, 0},
        {local(2108, 1, 1, 0, 0, 0), 2107, 12, 31, 23, 59, 29},
        {local(2500, 6, 1, 8, 0, 0), 2107, 12, 31, 23, 59, 29},
    };
    for (const auto& c : cases) {
        uint16_t d = EntryInfo::pack_date(c.t);
        uint16_t t = EntryInfo::pack_time(c.t);
        SCOPED_TRACE(c.t.tm_year + 1900);
        EXPECT_EQ(year_of(d), c.year);
        EXPECT_EQ(month_of(d), c.month);
        EXPECT_EQ(day_of(d), c.day);
        EXPECT_EQ(t >> 11, c.hour);
        EXPECT_EQ((t >> 5) & 0x3F, c.minute);
        EXPECT_EQ(t & 0x1F, c.halves);
    }
}

class EntryInfoTest : public ::testing::Test {
protected:
    bool fill(const std::string& name, DirEntry& e)
    {
        // Path and name go in separately: the file is looked up under the scratch directory, while
        // the entry and the leading-dot rule see only the bare name.
        return EntryInfo::fill(AT_FDCWD, dir.at(name).c_str(), name.c_str(), e);
    }

    ScratchDir dir;
};

TEST_F(EntryInfoTest, AttributesFromTheKindOfFile)
{
    dir.make_file("plain.ps", "12345");
    dir.make_file(".hidden", "");
    dir.make_dir("sub");
    dir.make_dir(".cache");
    ASSERT_EQ(::mkfifo(dir.at("pipe").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("plain.ps", dir.at("link.ps").c_str()), 0);
    ASSERT_EQ(::symlink("sub", dir.at("dirlink").c_str()), 0);

    // The two links are expected with the kind of what they point to, since fill() follows them.
    const struct {
        const char* name;
        uint8_t attributes;
    } cases[] = {
        {"plain.ps", ARCHIVE},          {".hidden", HIDDEN | ARCHIVE}, {"sub", DIRECTORY},
        {".cache", HIDDEN | DIRECTORY}, {"pipe", SYSTEM},              {"link.ps", ARCHIVE},
        {"dirlink", DIRECTORY},
    };
    for (const auto& c : cases) {
        DirEntry e;
        ASSERT_TRUE(fill(c.name, e)) << c.name;
        EXPECT_EQ(e.attributes, c.attributes) << c.name;
        EXPECT_STREQ(e.name, c.name);
    }
    DirEntry link;
    ASSERT_TRUE(fill("link.ps", link));
    // Five is the length of the target's "12345"; the link's own size would be 8, the length of
    // "plain.ps".
    EXPECT_EQ(link.file_size, 5u);
}

TEST_F(EntryInfoTest, DanglingLinkIsNotDescribed)
{
    ASSERT_EQ(::symlink("gone", dir.at("dangling").c_str()), 0);
    DirEntry e;
    // A marker that shows whether a failed fill() wrote to the entry.
    e.attributes = 0x3F;
    EXPECT_FALSE(fill("dangling", e));
    EXPECT_EQ(e.attributes, 0x3F);
}

TEST_F(EntryInfoTest, NotWritableIsReadOnly)
{
    dir.make_file("ro.ps", "");
    dir.make_file("rw.ps", "");
    ASSERT_EQ(::chmod(dir.at("ro.ps").c_str(), 0444), 0);
    std::string base = dir.path();
    // Root may write anything; the check runs as an ordinary user.
    int result = dir.run_unprivileged([&base]() {
        // Each step that fails returns its own number, so the result compared at the end tells
        // which one it was.
        DirEntry ro, rw;
        if (!EntryInfo::fill(AT_FDCWD, (base + "/ro.ps").c_str(), "ro.ps", ro)) return 1;
        if (!EntryInfo::fill(AT_FDCWD, (base + "/rw.ps").c_str(), "rw.ps", rw)) return 2;
        if (ro.attributes != (READ_ONLY | ARCHIVE)) return 3;
        // Made by root and 0644: not writable by the user either.
        if (rw.attributes != (::getuid() == 65534 ? (READ_ONLY | ARCHIVE) : ARCHIVE)) return 4;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

TEST_F(EntryInfoTest, DateTimeAndSizeFromTheFile)
{
    // More than 16 bits can hold: a size cut to 16 bits would show as 4464.
    dir.make_file("dated", std::string(70000, 'x'));
    std::tm when = local(2001, 9, 8, 7, 6, 5);
    // Lets mktime() find out whether summer time applies. With 0, a zone on summer time that day
    // would give the file an hour of 8 instead of 7.
    when.tm_isdst = -1;
    time_t t = std::mktime(&when);
    // The first time is the access time and the second the modification time, the one fill()
    // reads.
    struct timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.at("dated").c_str(), times, 0), 0);
    DirEntry e;
    ASSERT_TRUE(fill("dated", e));
    EXPECT_EQ(e.file_size, 70000u);
    EXPECT_EQ(year_of(e.packed_date), 2001u);
    EXPECT_EQ(month_of(e.packed_date), 9u);
    EXPECT_EQ(day_of(e.packed_date), 8u);
    EXPECT_EQ(e.packed_time, (7 << 11) | (6 << 5) | 2);
}

TEST_F(EntryInfoTest, NameThatDoesNotFitIsRefused)
{
    dir.make_file("x", "");
    DirEntry e;
    // The name field takes 255 characters and the terminating zero. The file on disk is just "x",
    // because host file systems commonly refuse a name of 256 bytes themselves.
    std::string too_long(256, 'n');
    EXPECT_FALSE(EntryInfo::fill(AT_FDCWD, dir.at("x").c_str(), too_long.c_str(), e));
    std::string longest(255, 'n');
    EXPECT_TRUE(EntryInfo::fill(AT_FDCWD, dir.at("x").c_str(), longest.c_str(), e));
    EXPECT_EQ(std::string(e.name), longest);
}

}  // namespace
