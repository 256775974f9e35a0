/*
 * Checks name lookup without regard to case and the rule for when a directory is read again. The
 * fixture builds a scratch Sub holding Report.PS and empties the index before and after each test,
 * because the index is static and would carry over from one test to the next. The tests change the
 * directory from outside, then compare what find() returns or how far the read counter has moved.
 */
#include "files/dir_index.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "testsupport/scratch_dir.h"

namespace {

// Kernels without fine-grained change times stamp every change within one
// clock tick alike; the changes these tests make from outside must come
// after the tick in which the index was read.
void next_tick()
{
    timespec tick {};
    ::clock_getres(CLOCK_REALTIME_COARSE, &tick);
    // Twice the tick plus a millisecond, so a tick boundary surely passes: a 4 ms tick gives a
    // sleep of 9 ms.
    tick.tv_nsec = tick.tv_nsec * 2 + 1000000;
    ::nanosleep(&tick, nullptr);
}

class DirIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DirIndex::forget();
        dir.enter();
        dir.make_dir("Sub");
        dir.make_file("Sub/Report.PS");
    }
    void TearDown() override { DirIndex::forget(); }

    ScratchDir dir;
};

TEST_F(DirIndexTest, FindsAnySpelling)
{
    EXPECT_EQ(DirIndex::find("Sub/", "report.ps"), "Report.PS");
    EXPECT_EQ(DirIndex::find("Sub/", "REPORT.PS"), "Report.PS");
    EXPECT_EQ(DirIndex::find("Sub/", "report.p"), "");
    EXPECT_EQ(DirIndex::find("", "sub"), "Sub");
    EXPECT_EQ(DirIndex::find("nodir/", "x"), "");
    EXPECT_EQ(DirIndex::find(dir.path() + "/SUB/", "x"), "");
    EXPECT_EQ(DirIndex::find(dir.path() + "/Sub/", "REPORT.ps"), "Report.PS");
}

TEST_F(DirIndexTest, FirstSpellingInDirectoryOrder)
{
    dir.make_file("Sub/REPORT.PS");
    dir.make_file("Sub/report.ps");
    std::string first;
    DIR* d = ::opendir("Sub");
    while (const dirent* e = ::readdir(d)) {
        // The expected name is taken from the listing itself, because the order of the three
        // spellings is the file system's choice.
        if (e->d_name[0] != '.') {
            first = e->d_name;
            break;
        }
    }
    ::closedir(d);
    EXPECT_EQ(DirIndex::find("Sub/", "RePoRt.Ps"), first);
}

TEST_F(DirIndexTest, ReadOnceWhileTheDirectoryStaysAsItIs)
{
    // Only the difference counts, so reads made by earlier tests do not matter.
    unsigned long before = DirIndex::reads();
    for (int i = 0; i < 50; ++i) EXPECT_EQ(DirIndex::find("Sub/", "REPORT.PS"), "Report.PS");
    EXPECT_EQ(DirIndex::reads(), before + 1);
}

TEST_F(DirIndexTest, ChangesMadeByOthersAreSeen)
{
    EXPECT_EQ(DirIndex::find("Sub/", "other.ps"), "");
    next_tick();
    dir.make_file("Sub/OTHER.PS");
    EXPECT_EQ(DirIndex::find("Sub/", "other.ps"), "OTHER.PS");
    next_tick();
    ASSERT_EQ(::rename("Sub/OTHER.PS", "Sub/Moved.ps"), 0);
    EXPECT_EQ(DirIndex::find("Sub/", "other.ps"), "");
    EXPECT_EQ(DirIndex::find("Sub/", "MOVED.PS"), "Moved.ps");
    next_tick();
    ASSERT_EQ(::unlink("Sub/Moved.ps"), 0);
    EXPECT_EQ(DirIndex::find("Sub/", "moved.ps"), "");
}

TEST_F(DirIndexTest, AnotherDirectoryUnderTheSameNameIsReadAfresh)
{
    EXPECT_EQ(DirIndex::find("Sub/", "report.ps"), "Report.PS");
    // Renaming keeps the old inode in use, so the new Sub must get a different one; that tells the
    // two apart without waiting for a tick.
    ASSERT_EQ(::rename("Sub", "Old"), 0);
    dir.make_dir("Sub");
    dir.make_file("Sub/NEW.PS");
    EXPECT_EQ(DirIndex::find("Sub/", "report.ps"), "");
    EXPECT_EQ(DirIndex::find("Sub/", "new.ps"), "NEW.PS");
}

}  // namespace
