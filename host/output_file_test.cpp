// OutputFile in a scratch directory: what it says stands under a name, the
// temporary file it writes into (hidden, new, with the permissions asked
// for), the rename that ends it, the check for the input just before, and
// the removal on every way out.
#include "host/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "files/dir_index.h"
#include "host/exit_cleanup.h"
#include "testsupport/scratch_dir.h"

namespace {

class Output : public testing::Test {
protected:
    void SetUp() override { scratch.enter(); }

    // The entries of the directory whose names begin with a dot.
    static std::vector<std::string> hidden()
    {
        std::vector<std::string> names;
        DIR* d = ::opendir(".");
        while (const dirent* e = d ? ::readdir(d) : nullptr) {
            const std::string name = e->d_name;
            if (name[0] == '.' && name != "." && name != "..") names.push_back(name);
        }
        if (d) ::closedir(d);
        return names;
    }
    static FileId id_of(const char* name)
    {
        struct stat st {};
        ::stat(name, &st);
        return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    }
    static void write_all(OutputFile& out, const std::string& bytes)
    {
        out.file().write_bytes(bytes.data(), static_cast<uint16_t>(bytes.size()));
        ASSERT_TRUE(out.file().finish());
    }

    ScratchDir scratch;
    const FileId no_input{};
};

TEST_F(Output, WhatStandsUnderTheName)
{
    scratch.make_file("file.out", "x");
    scratch.make_dir("dir.out");
    ::symlink("nowhere", "dangling.out");
    ::symlink("file.out", "link.out");
    ::mkfifo("fifo.out", 0644);
    struct Case { const char* name; OutputFile::Place place; int error; };
    const std::vector<Case> cases = {
        {"new.out", OutputFile::Place::free, ENOENT},
        {"file.out", OutputFile::Place::taken, 0},
        {"FILE.OUT", OutputFile::Place::free, ENOENT},  // a host path: case counts
        {"link.out", OutputFile::Place::taken, 0},
        {"dangling.out", OutputFile::Place::taken, 0},
        {"dir.out", OutputFile::Place::unusable, EISDIR},
        {"fifo.out", OutputFile::Place::unusable, File::not_regular},
        {"no/such/dir.out", OutputFile::Place::free, ENOENT},  // create() will say so
        {"file.out/x.out", OutputFile::Place::unusable, ENOTDIR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputFile out(c.name);
        EXPECT_EQ(out.place(), c.place);
        if (c.place != OutputFile::Place::taken) {
            EXPECT_EQ(out.error(), c.error);
        }
    }
    EXPECT_EQ(OutputFile("FILE.OUT").host_path(), "FILE.OUT") << "taken as it stands";
    OutputFile nowhere("no/such/dir.out");
    EXPECT_FALSE(nowhere.create(0644));
    EXPECT_EQ(nowhere.error(), ENOENT);
}

// Replacing a file, the output is written under a hidden name of its own,
// made new, with the permissions asked for.
TEST_F(Output, TheTemporaryFileIsHiddenNewAndHasThePermissionsAskedFor)
{
    scratch.make_file("a.out", "old");
    const mode_t saved = ::umask(022);
    OutputFile out("a.out");
    ASSERT_EQ(out.place(), OutputFile::Place::taken);
    ASSERT_TRUE(out.create(0640));
    ::umask(saved);
    const std::vector<std::string> temporary = hidden();
    ASSERT_EQ(temporary.size(), 1u);
    EXPECT_EQ(temporary[0].rfind(".norvo-", 0), 0u) << temporary[0];
    struct stat st {};
    ASSERT_EQ(::lstat(temporary[0].c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(scratch.contents("a.out"), "old") << "untouched before the commit";
    write_all(out, "bytes");
    EXPECT_EQ(out.commit(no_input), OutputFile::Commit::done);
    EXPECT_EQ(scratch.contents("a.out"), "bytes");
    EXPECT_EQ(hidden(), std::vector<std::string>{});
}

// Where the name is free, the file has no name at all while it is written:
// nothing is in the directory until the commit, and nothing after a
// discard.
TEST_F(Output, ANewOutputHasNoNameUntilItIsWhole)
{
    const mode_t saved = ::umask(022);
    for (bool kept : {true, false}) {
        SCOPED_TRACE(kept);
        OutputFile out("a.out");
        ASSERT_EQ(out.place(), OutputFile::Place::free);
        ASSERT_TRUE(out.create(0640));
        write_all(out, "bytes");
        EXPECT_EQ(hidden(), std::vector<std::string>{});
        EXPECT_FALSE(scratch.exists("a.out"));
        if (!kept) {
            out.discard();
            EXPECT_FALSE(scratch.exists("a.out"));
            continue;
        }
        EXPECT_EQ(out.commit(no_input), OutputFile::Commit::done);
        EXPECT_EQ(scratch.contents("a.out"), "bytes");
        struct stat st {};
        ::lstat("a.out", &st);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        ::unlink("a.out");
    }
    ::umask(saved);
}

TEST_F(Output, TheModeLessTheUmask)
{
    struct Case { unsigned asked; mode_t umask; unsigned made; };
    for (const Case c : {Case{0666, 022, 0644}, Case{0600, 0, 0600}, Case{0777, 077, 0700},
                         Case{04755, 022, 0755}}) {
        SCOPED_TRACE(c.asked);
        const mode_t saved = ::umask(c.umask);
        OutputFile out("m.out");
        ASSERT_TRUE(out.create(c.asked));
        ::umask(saved);
        ASSERT_EQ(out.commit(no_input), OutputFile::Commit::done);
        struct stat st {};
        ::stat("m.out", &st);
        EXPECT_EQ(st.st_mode & 07777, c.made) << "no set-id bits";
        ::unlink("m.out");
    }
}

TEST_F(Output, DiscardedOrDestroyedTheTemporaryFileGoesAndTheOldOutputStays)
{
    scratch.make_file("a.out", "old");
    {
        OutputFile out("a.out");
        ASSERT_EQ(out.place(), OutputFile::Place::taken);
        ASSERT_TRUE(out.create(0644));
        write_all(out, "new");
        out.discard();
        EXPECT_EQ(hidden(), std::vector<std::string>{});
    }
    {
        OutputFile out("a.out");
        ASSERT_TRUE(out.create(0644));
        write_all(out, "new");
    }
    EXPECT_EQ(hidden(), std::vector<std::string>{});
    EXPECT_EQ(scratch.contents("a.out"), "old");
}

// The check comes at the rename: a link to the input that came after the
// question is found, and the input keeps its bytes.
TEST_F(Output, ANameThatNowLeadsToTheInputIsNotReplaced)
{
    scratch.make_file("in.ps", "input");
    for (bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic);
        scratch.make_file("a.out", "old");
        OutputFile out("a.out");
        ASSERT_EQ(out.place(), OutputFile::Place::taken);
        ASSERT_TRUE(out.create(0644));
        write_all(out, "converted");
        ::unlink("a.out");
        if (symbolic) ::symlink("in.ps", "a.out");
        else ::link("in.ps", "a.out");
        EXPECT_EQ(out.commit(id_of("in.ps")), OutputFile::Commit::same_as_input);
        EXPECT_EQ(scratch.contents("in.ps"), "input");
        EXPECT_EQ(hidden(), std::vector<std::string>{});
        ::unlink("a.out");
    }
}

TEST_F(Output, ALinkUnderTheNameIsReplacedItself)
{
    scratch.make_file("target", "kept");
    ::symlink("target", "a.out");
    OutputFile out("a.out");
    ASSERT_EQ(out.place(), OutputFile::Place::taken);
    ASSERT_TRUE(out.create(0644));
    write_all(out, "new");
    EXPECT_EQ(out.commit(id_of("somewhere")), OutputFile::Commit::done);
    struct stat st {};
    ::lstat("a.out", &st);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(scratch.contents("a.out"), "new");
    EXPECT_EQ(scratch.contents("target"), "kept");
}

// A name that was free when looked at and is taken at the link was taken
// by someone else meanwhile: that file is not replaced, and the temporary
// file stays as it was, without a name, for another look: discarded, it
// goes; after a look that finds the name taken, it replaces that file.
TEST_F(Output, AFileThatCameMeanwhileIsNotReplaced)
{
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced);
        OutputFile out("a.out");
        ASSERT_EQ(out.place(), OutputFile::Place::free);
        ASSERT_TRUE(out.create(0644));
        write_all(out, "new");
        scratch.make_file("a.out", "someone else's");
        EXPECT_EQ(out.commit(no_input), OutputFile::Commit::taken);
        EXPECT_EQ(out.error(), EEXIST);
        EXPECT_EQ(scratch.contents("a.out"), "someone else's");
        EXPECT_EQ(hidden(), std::vector<std::string>{});
        EXPECT_EQ(out.commit(no_input), OutputFile::Commit::taken) << "still free by the last look";
        if (!replaced) {
            out.discard();
            EXPECT_EQ(scratch.contents("a.out"), "someone else's");
            EXPECT_EQ(hidden(), std::vector<std::string>{});
            ::unlink("a.out");
            continue;
        }
        ASSERT_EQ(out.place(), OutputFile::Place::taken);
        EXPECT_EQ(out.commit(no_input), OutputFile::Commit::done);
        EXPECT_EQ(scratch.contents("a.out"), "new");
        EXPECT_EQ(hidden(), std::vector<std::string>{});
        ::unlink("a.out");
    }
}

TEST_F(Output, ADirectoryThatCameMeanwhileFailsTheRename)
{
    scratch.make_file("a.out", "old");
    OutputFile out("a.out");
    ASSERT_EQ(out.place(), OutputFile::Place::taken);
    ASSERT_TRUE(out.create(0644));
    write_all(out, "new");
    ::unlink("a.out");
    scratch.make_dir("a.out");
    EXPECT_EQ(out.commit(no_input), OutputFile::Commit::rename_failed);
    EXPECT_EQ(out.error(), EISDIR);
    EXPECT_EQ(hidden(), std::vector<std::string>{});
}

// A file its owner made read-only is not taken for replacing, and where no
// temporary file can be made that is said before anything is written.
TEST_F(Output, ReadOnlyOutputsAndUnwritableDirectories)
{
    scratch.make_file("ro.out", "old");
    ::chmod("ro.out", 0444);
    scratch.make_dir("locked");
    ::chmod("locked", 0555);
    const int code = scratch.run_unprivileged([] {
        OutputFile ro("ro.out");
        if (ro.place() != OutputFile::Place::unusable || ro.error() != EACCES) return 1;
        OutputFile locked("locked/a.out");
        if (locked.place() != OutputFile::Place::free) return 2;
        if (locked.create(0644) || locked.error() != EACCES) return 3;
        return 0;
    });
    ::chmod("locked", 0755);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(scratch.contents("ro.out"), "old");
}

// The output's name is a host path as it stands: making many outputs in
// one directory reads no directory at all.
TEST_F(Output, NewOutputsReadNoDirectory)
{
    DirIndex::forget();
    const unsigned long before = DirIndex::reads();
    for (const char* name : {"a.out", "b.out", "c.out", "d.out", "e.out"}) {
        OutputFile out(name);
        ASSERT_EQ(out.place(), OutputFile::Place::free);
        ASSERT_TRUE(out.create(0644));
        ASSERT_EQ(out.commit(no_input), OutputFile::Commit::done);
    }
    EXPECT_EQ(DirIndex::reads() - before, 0u);
    EXPECT_EQ(OutputFile("C.OUT").host_path(), "C.OUT");
}

// Several temporary files at once (one for each file converted at the
// same time), each to be removed by a signal until it is in its place or
// gone, each on its own.
TEST_F(Output, SeveralTemporaryFilesAtOnce)
{
    scratch.make_file("a.out", "old a");
    scratch.make_file("b.out", "old b");
    const int before = ExitCleanup::pending();
    OutputFile first("a.out");
    ASSERT_EQ(first.place(), OutputFile::Place::taken);
    ASSERT_TRUE(first.create(0644));
    OutputFile second("b.out");
    ASSERT_EQ(second.place(), OutputFile::Place::taken);
    ASSERT_TRUE(second.create(0644));
    EXPECT_EQ(ExitCleanup::pending(), before + 2);
    EXPECT_EQ(first.commit(no_input), OutputFile::Commit::done);
    EXPECT_EQ(ExitCleanup::pending(), before + 1);
    second.discard();
    EXPECT_EQ(ExitCleanup::pending(), before);
    EXPECT_EQ(scratch.contents("a.out"), "");
    EXPECT_EQ(scratch.contents("b.out"), "old b");
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(scratch.path())) entries += e.exists() ? 1 : 0;
    EXPECT_EQ(entries, 2u) << "no temporary file left";
}

}  // namespace
