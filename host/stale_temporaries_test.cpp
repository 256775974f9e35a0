// remove_stale_temporaries in a scratch directory: what it takes for a
// leftover of a run that ended (Norvo's own name, this user's, a regular
// file with one link, old, held by nobody) and what it leaves: names of
// another form, young files, files a live run holds (OutputFile's own
// temporary files among them, also while a commit waits for a look),
// links, directories, other users' files, other directories.
#include "host/stale_temporaries.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "host/own_temporaries.h"
#include "host/output_file.h"
#include "testsupport/scratch_dir.h"

namespace {

const uid_t nobody = 65534;

// Sets the file's times (not following a link) to two hours ago.
void make_old(const std::string& path)
{
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - 7200;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The hidden entries of dir.
std::vector<std::string> hidden_in(const ScratchDir& scratch, const std::string& sub = "")
{
    std::vector<std::string> names;
    for (const char* name : {".norvo-abcdefghij", ".norvo-young12345", ".norvo-held000000", ".norvo-linked0000",
                             ".norvo-symlink000", ".norvo-directory0", ".norvo-abc", ".norvo-ABCDEFGHIJ",
                             ".norvo-abcdefghijk", ".norvo-abcdefghi.", ".norvo-old0000000"}) {
        const std::string path = sub.empty() ? scratch.at(name) : scratch.at(sub + "/" + name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) names.push_back(name);
    }
    return names;
}

TEST(OwnTemporaries, TheNamesItMakesAndKnows)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const std::string name = temporary_name("", attempt);
        EXPECT_TRUE(is_temporary_name(name.c_str())) << name;
        EXPECT_EQ(temporary_name("d/", attempt).rfind("d/.norvo-", 0), 0u);
    }
    for (const char* other : {".norvo-abc", ".norvo-ABCDEFGHIJ", ".norvo-abcdefghijk", "norvo-abcdefghij",
                              ".norvo-abcdefghi.", ".norvo-abcde/ghij", "x.norvo-abcdefghij", ""})
        EXPECT_FALSE(is_temporary_name(other)) << other;
}

// A lock that the holder's descriptor (or a copy of it) keeps, which
// another open of the same file sees, in this process as in any.
TEST(OwnTemporaries, TheLockStaysWithTheDescriptorAndItsCopies)
{
    ScratchDir scratch;
    scratch.make_file("f", "x");
    const int writer = ::open(scratch.at("f").c_str(), O_RDWR);
    const int reader = ::open(scratch.at("f").c_str(), O_RDONLY);
    ASSERT_GE(writer, 0);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(held_in_use(reader));
    ASSERT_TRUE(hold_as_in_use(writer));
    EXPECT_TRUE(held_in_use(reader));
    const int copy = ::dup(writer);
    ::close(writer);
    EXPECT_TRUE(held_in_use(reader)) << "the copy holds it";
    ::close(copy);
    EXPECT_FALSE(held_in_use(reader));
    ::close(reader);
}

// Why a test of removals cannot run in the scratch directory: its file
// system is not one whose leftovers go. Empty where it can.
std::string not_local(const ScratchDir& scratch)
{
    if (on_local_file_system(scratch.path())) return "";
    return "SKIPPED: " + scratch.path() + " is on a file system not known to be local";
}

TEST(StaleTemporaries, OnlyLeftoversOfRunsThatEndedGo)
{
    ScratchDir scratch;
    if (const std::string why = not_local(scratch); !why.empty()) GTEST_SKIP() << why;
    scratch.make_dir("sub");
    for (const char* name : {".norvo-abcdefghij", ".norvo-young12345", ".norvo-held000000",
                             ".norvo-linked0000", ".norvo-abc", ".norvo-ABCDEFGHIJ", ".norvo-abcdefghijk",
                             ".norvo-abcdefghi.", "other"})
        scratch.make_file(name, "left");
    scratch.make_file("sub/.norvo-old0000000", "left");
    scratch.make_dir(".norvo-directory0");
    ::symlink("other", scratch.at(".norvo-symlink000").c_str());
    ::link(scratch.at(".norvo-linked0000").c_str(), scratch.at("linked").c_str());
    for (const char* name : {".norvo-abcdefghij", ".norvo-held000000", ".norvo-linked0000", ".norvo-abc",
                             ".norvo-ABCDEFGHIJ", ".norvo-abcdefghijk", ".norvo-abcdefghi.", "other",
                             ".norvo-directory0", ".norvo-symlink000", "sub/.norvo-old0000000"})
        make_old(scratch.at(name));
    const int live = ::open(scratch.at(".norvo-held000000").c_str(), O_RDWR);
    ASSERT_TRUE(hold_as_in_use(live));

    EXPECT_EQ(remove_stale_temporaries(scratch.path()), 1);
    const std::vector<std::string> kept = {".norvo-young12345", ".norvo-held000000", ".norvo-linked0000",
                                           ".norvo-symlink000", ".norvo-directory0", ".norvo-abc",
                                           ".norvo-ABCDEFGHIJ", ".norvo-abcdefghijk", ".norvo-abcdefghi."};
    EXPECT_EQ(hidden_in(scratch), kept) << "only .norvo-abcdefghij was a leftover";
    EXPECT_EQ(scratch.contents("other"), "left") << "a link's target is never touched";
    EXPECT_EQ(hidden_in(scratch, "sub"), std::vector<std::string>{".norvo-old0000000"})
        << "another directory is not looked into";
    ::close(live);
    EXPECT_EQ(remove_stale_temporaries(scratch.path()), 1) << "held no more";
    scratch.enter();
    EXPECT_EQ(remove_stale_temporaries(""), 0) << "the current directory, nothing left";
    EXPECT_EQ(remove_stale_temporaries("sub/"), 1);
}

// Root runs Norvo too: a file of another user's is never its leftover.
TEST(StaleTemporaries, AnotherUsersFileStays)
{
    if (::geteuid() != 0) GTEST_SKIP() << "SKIPPED: not root, so no file can be given to another user";
    ScratchDir scratch;
    if (const std::string why = not_local(scratch); !why.empty()) GTEST_SKIP() << why;
    scratch.make_file(".norvo-nobody0000", "theirs");
    ASSERT_EQ(::chown(scratch.at(".norvo-nobody0000").c_str(), nobody, nobody), 0);
    make_old(scratch.at(".norvo-nobody0000"));
    EXPECT_EQ(remove_stale_temporaries(scratch.path()), 0);
    EXPECT_EQ(scratch.contents(".norvo-nobody0000"), "theirs");
}

// The temporary files of a run that is at work are held from the moment
// they are made; one whose name turned out taken at its link waits for the
// look without a name at all.
TEST(StaleTemporaries, ALiveRunsTemporaryFilesStay)
{
    ScratchDir scratch;
    if (const std::string why = not_local(scratch); !why.empty()) GTEST_SKIP() << why;
    scratch.enter();
    scratch.make_file("a.out", "old");
    OutputFile replacing("a.out");
    ASSERT_EQ(replacing.place(), OutputFile::Place::taken);
    ASSERT_TRUE(replacing.create(0644));
    OutputFile waiting("b.out");
    ASSERT_EQ(waiting.place(), OutputFile::Place::free);
    ASSERT_TRUE(waiting.create(0644));
    scratch.make_file("b.out", "came meanwhile");
    ASSERT_EQ(waiting.commit(FileId{}), OutputFile::Commit::taken);
    std::vector<std::string> made;
    DIR* d = ::opendir(".");
    while (const dirent* e = d ? ::readdir(d) : nullptr) {
        if (is_temporary_name(e->d_name)) made.push_back(e->d_name);
    }
    if (d) ::closedir(d);
    ASSERT_EQ(made.size(), 1u) << "the replacement's; the other has no name";
    make_old(made[0]);
    EXPECT_EQ(remove_stale_temporaries(""), 0);
    EXPECT_EQ(replacing.commit(FileId{}), OutputFile::Commit::done);
    EXPECT_EQ(scratch.contents("a.out"), "");
    ASSERT_EQ(waiting.place(), OutputFile::Place::taken);
    EXPECT_EQ(waiting.commit(FileId{}), OutputFile::Commit::done) << "named and renamed over";
    EXPECT_EQ(scratch.contents("b.out"), "");
}

}  // namespace
