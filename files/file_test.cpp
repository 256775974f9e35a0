/*
 * Checks what a File does to real files: how opens end for the pairs of kind and existence, how
 * bytes go in and out singly, in runs and in blocks, and which status and error number are left
 * behind. The FileTest cases work with relative names in a scratch directory and compare what is
 * on disk with what File reports. Where a File has written, it is mostly put in an inner scope or
 * told to finish or close first, because bytes wait in its buffer until then. Failures are
 * provoked with devices, file modes, a umask and a file size limit. The FileTexts cases need no
 * files and check the texts made from packed dates and times.
 */
#include "files/file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "testsupport/file_codes.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/stream_capture.h"

namespace {

using Kind = File::Kind;
using Existence = File::Existence;
using Status = File::Status;

// GoogleTest builds a new fixture for every test, so files left by one test are not met by the
// next. The directory is entered before the test body runs, which is why File, the system calls
// and dir can share plain names such as "t.ps".
class FileTest : public ::testing::Test {
protected:
    void SetUp() override { dir.enter(); }

    ScratchDir dir;
};

void write_text(File& f, const std::string& s)
{
    // Goes by the string's length, so NUL bytes are written too. Failures are not looked at here;
    // callers check the status or the file's contents.
    for (char c : s) f.write_byte(c);
}

std::string read_all(File& f)
{
    std::string s;
    // c stays an int until it has been compared, which keeps byte 0xFF apart from -1. A read error
    // also gives -1, so a failed read looks like a shorter string and the File is left with a
    // state flag set.
    for (int c = f.read_byte(); c != -1; c = f.read_byte()) s += static_cast<char>(c);
    return s;
}

// One open() call and what it must lead to: what is on disk before, the value returned, and the
// file once the File is gone.
struct OpenRow {
    Kind kind;
    Existence existence;
    bool exists_before;
    Status result;
    // The file afterwards, when "new!" was written to an opened writable
    // file: its contents, or nullptr when it must not exist.
    const char* after;
};

// The file holds "old!" when it exists before the open.
const OpenRow open_table[] = {
    {Kind::READ, Existence::MUST_EXIST, true, Status::OPEN, "old!"},
    {Kind::READ, Existence::MUST_BE_NEW, true, Status::OPEN, "old!"},
    {Kind::READ, Existence::EITHER, true, Status::OPEN, "old!"},
    {Kind::READ, Existence::MUST_BE_NEW, false, Status::FAILED, nullptr},
    {Kind::READ, Existence::MUST_EXIST, false, Status::FAILED, nullptr},
    {Kind::WRITE, Existence::MUST_EXIST, true, Status::OPEN, "new!"},
    {Kind::WRITE, Existence::MUST_EXIST, false, Status::NOFILE, nullptr},
    {Kind::WRITE, Existence::MUST_BE_NEW, true, Status::EXISTS, "old!"},
    {Kind::WRITE, Existence::MUST_BE_NEW, false, Status::OPEN, "new!"},
    {Kind::WRITE, Existence::EITHER, true, Status::OPEN, "new!"},
    {Kind::WRITE, Existence::EITHER, false, Status::OPEN, "new!"},
    {Kind::WRITE, Existence{9}, true, Status::OPEN, "new!"},  // any other value acts as EITHER
    {Kind::APPEND, Existence::MUST_EXIST, true, Status::OPEN, "old!new!"},
    {Kind::APPEND, Existence::MUST_EXIST, false, Status::NOFILE, nullptr},
    {Kind::APPEND, Existence::MUST_BE_NEW, true, Status::OPEN, "old!new!"},
    {Kind::APPEND, Existence::MUST_BE_NEW, false, Status::OPEN, "new!"},
    {Kind::APPEND, Existence::EITHER, true, Status::OPEN, "old!new!"},
    {Kind::APPEND, Existence::EITHER, false, Status::OPEN, "new!"},
    {Kind::READ_WRITE, Existence::MUST_EXIST, true, Status::OPEN, "new!"},
    {Kind::READ_WRITE, Existence::MUST_EXIST, false, Status::NOFILE, nullptr},
    {Kind::READ_WRITE, Existence::MUST_BE_NEW, true, Status::EXISTS, "old!"},
    {Kind::READ_WRITE, Existence::MUST_BE_NEW, false, Status::OPEN, "new!"},
    {Kind::READ_WRITE, Existence::EITHER, true, Status::OPEN, "new!"},
    {Kind::READ_WRITE, Existence::EITHER, false, Status::OPEN, "new!"},
    {Kind::READ_WRITE, Existence{-1}, false, Status::OPEN, "new!"},
};

TEST_F(FileTest, OpenTableRowByRow)
{
    for (const OpenRow& row : open_table) {
        SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(row.kind) << " existence "
                                          << static_cast<int>(row.existence)
                                          << (row.exists_before ? " existing" : " missing"));
        ::unlink("t.ps");
        // The file of the row before has just been unlinked, so a row marked missing starts with
        // no file and the others with exactly "old!".
        if (row.exists_before) dir.make_file("t.ps", "old!");
        {
            // Built without a name, so the constructor opens nothing and the open() below is the
            // one under test. The kind and existence given here play no part in it.
            File f(nullptr, Kind::WRITE, Existence::EITHER);
            EXPECT_EQ(f.open("t.ps", row.kind, row.existence), row.result);
            if (row.result == Status::OPEN) {
                EXPECT_EQ(f.status(), Status::OPEN);
                if (row.kind == Kind::READ) {
                    EXPECT_EQ(read_all(f), "old!");
                } else {
                    write_text(f, "new!");
                }
            } else {
                // The reason for a failure is in open()'s return value alone; status() says CLOSED
                // whether that was FAILED, NOFILE or EXISTS.
                EXPECT_EQ(f.status(), Status::CLOSED);
            }
        }
        // The File's scope has ended, so its buffered bytes are on disk. Since "old!" and "new!"
        // are equally long, this check cannot tell a file emptied by the open from one overwritten
        // in place; the READ_WRITE test that follows does so with a longer file.
        if (row.after) {
            EXPECT_EQ(dir.contents("t.ps"), row.after);
        } else {
            EXPECT_FALSE(dir.exists("t.ps"));
        }
    }
}

TEST_F(FileTest, ReadWriteOpensAtTheStartAndKeepsTheRest)
{
    // Six bytes with two written over them: "XYcdef" shows that the open kept the file, where
    // emptying it would have left "XY".
    dir.make_file("t.ps", "abcdef");
    {
        File f("t.ps", Kind::READ_WRITE, Existence::MUST_EXIST);
        ASSERT_EQ(f.status(), Status::OPEN);
        EXPECT_EQ(f.read_byte(), 'a');
        // The read has brought more than its one byte into the buffer, so the seek has to drop the
        // rest and put the writes at byte 0, not behind the 'a'.
        f.seekp(0);
        write_text(f, "XY");
    }
    EXPECT_EQ(dir.contents("t.ps"), "XYcdef");
}

TEST_F(FileTest, AppendWritesAtTheEndWhereverTheStreamWasPut)
{
    dir.make_file("t.ps", "old");
    {
        File f("t.ps", Kind::APPEND, Existence::MUST_EXIST);
        ASSERT_EQ(f.status(), Status::OPEN);
        // This seek must not matter for writing: the result is "oldNEW", where writing at byte 0
        // would give "NEW".
        f.seekp(0);
        write_text(f, "NEW");
    }
    EXPECT_EQ(dir.contents("t.ps"), "oldNEW");
}

TEST_F(FileTest, MustBeNewLeavesTheExistingFileThenMustExistEmptiesIt)
{
    dir.make_file("out.pps", "precious");
    File first(nullptr, Kind::WRITE, Existence::EITHER);
    EXPECT_EQ(first.open("out.pps", Kind::WRITE, Existence::MUST_BE_NEW), Status::EXISTS);
    EXPECT_EQ(dir.contents("out.pps"), "precious");
    File second(nullptr, Kind::WRITE, Existence::EITHER);
    EXPECT_EQ(second.open("out.pps", Kind::WRITE, Existence::MUST_EXIST), Status::OPEN);
    // Read while the second File is still open and has written nothing, so it is the open itself
    // that empties the file.
    EXPECT_EQ(dir.contents("out.pps"), "");
}

TEST_F(FileTest, MustBeNewDoesNotFollowALinkToAnotherFile)
{
    dir.make_file("target", "keep");
    ASSERT_EQ(::symlink("target", "link.pps"), 0);
    // A link that leads nowhere is the harder case: its target does not exist, so following it
    // would create "nowhere" and look like a new file. Both links must count as existing names.
    ASSERT_EQ(::symlink("nowhere", "dangling.pps"), 0);
    File f(nullptr, Kind::WRITE, Existence::EITHER);
    EXPECT_EQ(f.open("link.pps", Kind::WRITE, Existence::MUST_BE_NEW), Status::EXISTS);
    File g(nullptr, Kind::WRITE, Existence::EITHER);
    EXPECT_EQ(g.open("dangling.pps", Kind::WRITE, Existence::MUST_BE_NEW), Status::EXISTS);
    EXPECT_EQ(dir.contents("target"), "keep");
    EXPECT_FALSE(dir.exists("nowhere"));
}

TEST_F(FileTest, CreatedFilesGetOrdinaryPermissions)
{
    // Fixes the umask so that the expected mode does not depend on the caller's: 0666 less 022
    // gives 0644. The umask belongs to the whole process, hence the old one is put back at the
    // end.
    mode_t old_mask = ::umask(022);
    const struct {
        Kind kind;
        Existence existence;
    } creating[] = {{Kind::WRITE, Existence::MUST_BE_NEW}, {Kind::WRITE, Existence::EITHER},
                    {Kind::APPEND, Existence::EITHER},     {Kind::READ_WRITE, Existence::EITHER},
                    {Kind::READ_WRITE, Existence::MUST_BE_NEW}};
    int n = 0;
    for (const auto& c : creating) {
        // A fresh name per round, new0.pps to new4.pps, so that each open really creates its file;
        // an existing one would keep the mode it had.
        std::string name = "new" + std::to_string(n++) + ".pps";
        File f(name.c_str(), c.kind, c.existence);
        EXPECT_EQ(f.status(), Status::OPEN) << name;
        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        // The mask drops the file type bits that st_mode carries beside the permissions.
        EXPECT_EQ(st.st_mode & 07777, 0644u) << name;
    }
    ::umask(old_mask);
}

// The new file is written through the open that made it, whatever its mode
// lets anyone do afterwards: a umask that takes the owner's rights gives a
// file that cannot be opened for writing again, yet is filled and keeps
// that mode. Root could write it anyway, so this runs as a user.
TEST_F(FileTest, MustBeNewWritesAFileItsModeLocks)
{
    // The function counts what went wrong and hands the number back, and the test outside asks for
    // 0.
    int failures = dir.run_unprivileged([]() {
        int bad = 0;
        const struct {
            Kind kind;
            mode_t umask;
            // Modes the rows lead to: 0666 less 0222 is 0444, while less 0777 or 0666 it is 0, so
            // those two files cannot even be read by their owner.
            const char* name;
        } rows[] = {{Kind::WRITE, 0222, "w.pps"},
                    {Kind::WRITE, 0777, "w0.pps"},
                    {Kind::READ_WRITE, 0666, "rw.pps"}};
        for (const auto& row : rows) {
            ::umask(row.umask);
            {
                File f(row.name, row.kind, Existence::MUST_BE_NEW);
                if (f.status() != Status::OPEN) ++bad;
                write_text(f, "new!");
            }
            struct stat st {};
            if (::stat(row.name, &st) != 0 || (st.st_mode & 07777) != (0666 & ~row.umask)) ++bad;
            // Comes after the mode check and before the read: with mode 0 the open for reading
            // would fail.
            if (::chmod(row.name, 0600) != 0) ++bad;
            File in(row.name, Kind::READ, Existence::MUST_EXIST);
            if (read_all(in) != "new!") {
                std::fprintf(stderr, "%s: not written\n", row.name);
                ++bad;
            }
        }
        return bad;
    });
    EXPECT_EQ(failures, 0);
}

TEST_F(FileTest, NoNameGivesNonameAndLeavesTheStateAlone)
{
    File f(nullptr, Kind::WRITE, Existence::EITHER);
    // A flag set beforehand shows that an open() without a name neither clears nor adds any:
    // rdstate() must still be exactly badbit. The status stays UNDEFINED in spite of the flag,
    // since the File has no name.
    f.setstate(std::ios::badbit);
    EXPECT_EQ(f.open(nullptr, Kind::READ, Existence::MUST_EXIST), Status::NONAME);
    EXPECT_EQ(f.rdstate(), std::ios::badbit);
    EXPECT_EQ(f.name(), nullptr);
    EXPECT_EQ(f.status(), Status::UNDEFINED);
}

TEST_F(FileTest, StoredNameIsUsedWhenNoneIsGiven)
{
    File f(nullptr, Kind::WRITE, Existence::EITHER);
    EXPECT_EQ(f.open("missing.ps", Kind::READ, Existence::MUST_EXIST), Status::FAILED);
    // The failed open still stores its name, and the later open(nullptr) takes it up. That second
    // open must also work although the first one failed on the same File.
    EXPECT_STREQ(f.name(), "missing.ps");
    dir.make_file("missing.ps", "x");
    EXPECT_EQ(f.open(nullptr, Kind::READ, Existence::MUST_EXIST), Status::OPEN);
    EXPECT_EQ(read_all(f), "x");
}

TEST_F(FileTest, NameIsAPrivateCopyKeptWhenTheOpenFails)
{
    char name[] = "nothere.ps";
    File f(name, Kind::READ, Existence::MUST_EXIST);
    // Changes the caller's array after the constructor has returned; a File that kept the pointer
    // would now show "Xothere.ps".
    name[0] = 'X';
    EXPECT_STREQ(f.name(), "nothere.ps");
    EXPECT_EQ(f.status(), Status::CLOSED);
}

TEST_F(FileTest, OpeningAnOpenFileFailsAndTouchesNothing)
{
    dir.make_file("a.ps", "aaa");
    dir.make_file("b.ps", "keep");
    File f("a.ps", Kind::READ, Existence::MUST_EXIST);
    ASSERT_EQ(f.status(), Status::OPEN);
    // The File is already open on a.ps, so these opens must fail. The value returned follows the
    // existence asked for: MUST_EXIST gives NOFILE, EITHER gives FAILED and MUST_BE_NEW gives
    // EXISTS.
    EXPECT_EQ(f.open("b.ps", Kind::WRITE, Existence::MUST_EXIST), Status::NOFILE);
    EXPECT_EQ(f.open("b.ps", Kind::WRITE, Existence::EITHER), Status::FAILED);
    EXPECT_EQ(f.open("c.ps", Kind::READ_WRITE, Existence::EITHER), Status::FAILED);
    EXPECT_EQ(f.open("b.ps", Kind::WRITE, Existence::MUST_BE_NEW), Status::EXISTS);
    EXPECT_EQ(dir.contents("b.ps"), "keep");
    EXPECT_FALSE(dir.exists("c.ps"));
    // The name follows the last open() asked for, although the file still open is a.ps.
    EXPECT_STREQ(f.name(), "b.ps");
    EXPECT_TRUE(f.is_open());
    EXPECT_EQ(f.status(), Status::ERROR);
}

TEST_F(FileTest, KindOutsideTheFourOpensNothing)
{
    File f(nullptr, Kind::WRITE, Existence::EITHER);
    // Values just outside the four kinds, on either side. With MUST_BE_NEW too the answer is
    // FAILED, not the EXISTS that a refused WRITE gives.
    EXPECT_EQ(f.open("k.ps", Kind{4}, Existence::EITHER), Status::FAILED);
    EXPECT_EQ(f.open("k.ps", Kind{-1}, Existence::MUST_BE_NEW), Status::FAILED);
    EXPECT_FALSE(dir.exists("k.ps"));
    EXPECT_EQ(f.status(), Status::CLOSED);
}

TEST_F(FileTest, DirectoryDoesNotOpenAsAFile)
{
    dir.make_dir("sub");
    for (Kind kind : {Kind::READ, Kind::WRITE, Kind::APPEND, Kind::READ_WRITE}) {
        File f(nullptr, Kind::WRITE, Existence::EITHER);
        // Asks just that the open is refused; which failure is returned is left open here.
        EXPECT_NE(f.open("sub", kind, Existence::EITHER), Status::OPEN) << static_cast<int>(kind);
        EXPECT_EQ(f.status(), Status::CLOSED);
    }
}

// Reading takes regular files only; a FIFO is found out without waiting
// for a writer, a device without reading it.
TEST_F(FileTest, ReadTakesOnlyRegularFiles)
{
    dir.make_dir("sub");
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    struct Case { const char* name; int error; };
    // A directory has the system's own EISDIR, while the FIFO and the device share File's
    // not_regular. The FIFO has no writer, so a plain blocking open for reading would wait until
    // the alarm ends the test.
    const std::vector<Case> cases = {{"sub", EISDIR}, {"fifo", File::not_regular},
                                     {"/dev/zero", File::not_regular}, {"missing", ENOENT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::alarm(20);  // an open that waited would hang here
        File f(c.name, Kind::READ, Existence::MUST_EXIST);
        ::alarm(0);
        EXPECT_EQ(f.status(), Status::CLOSED);
        EXPECT_EQ(f.error(), c.error);
    }
    // not_regular is File's own code with a text of its own; reason() answers for it as well as
    // for the system's error numbers.
    EXPECT_EQ(File::reason(File::not_regular), "Not a regular file");
    EXPECT_EQ(File::reason(ENOENT), "No such file or directory");
}

TEST_F(FileTest, ReadKnowsItsFileAndItsPermissions)
{
    dir.make_file("a.ps", "a");
    ::chmod("a.ps", 0640);
    ::symlink("a.ps", "link.ps");
    File f("link.ps", Kind::READ, Existence::MUST_EXIST);
    ASSERT_EQ(f.status(), Status::OPEN);
    struct stat st {};
    ::stat("a.ps", &st);
    // Opened through the link but compared with the stat of a.ps: the identity and the mode must
    // be those of the file the link leads to.
    EXPECT_EQ(f.id(), (FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}));
    EXPECT_EQ(f.permissions(), 0640u);
    ::rename("a.ps", "b.ps");
    EXPECT_EQ(read_all(f), "a") << "the file opened, whatever becomes of its name";
}

// A device that fails a read is an error of the File, with the system's
// reason; no exception leaves it.
TEST_F(FileTest, AReadErrorIsAnErrorNotAnException)
{
    // On Linux this is a regular file, so it passes the check made at the open, but reading its
    // byte 0 means reading address 0 of the process, which is not mapped and gives EIO.
    File mem("/proc/self/mem", Kind::READ, Existence::MUST_EXIST);
    ASSERT_EQ(mem.status(), Status::OPEN);
    EXPECT_EQ(mem.read_byte(), -1);
    EXPECT_EQ(mem.status(), Status::ERROR);
    // A return of -1 stands for the end and for an error alike; eof() and status() tell them
    // apart.
    EXPECT_FALSE(mem.eof());
    EXPECT_EQ(mem.error(), EIO);

    // A new File for each way of reading, so that the error seen comes from that call and not from
    // a flag left by the one before.
    File again("/proc/self/mem", Kind::READ, Existence::MUST_EXIST);
    uint16_t n = 10;
    EXPECT_EQ(again.peek_bytes(n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(again.error(), EIO);
    File runs("/proc/self/mem", Kind::READ, Existence::MUST_EXIST);
    char to[10];
    EXPECT_EQ(runs.read_bytes(to, 10), 0);
    EXPECT_EQ(runs.error(), EIO);
    EXPECT_FALSE(runs.eof());
}

// The line ends in what was taken, counted in the file itself: what was
// put back is not taken, and what is still in the stream buffer neither.
TEST_F(FileTest, LineEndsTakenSoFar)
{
    // Six line ends: "\r\n" counts once, then the lone "\r", the "\n" behind c, the "\n" behind d,
    // the "\r" right after it, and the last "\n". The order "\n\r" is thus two ends, not one.
    dir.make_file("a.ps", "a\r\nb\rc\nd\n\re\n");
    File f("a.ps", Kind::READ, Existence::MUST_EXIST);
    EXPECT_EQ(f.line_ends_taken(), 0u);
    uint16_t n = 6;
    // Looks at two bytes more than are skipped; the "\r" among them must not count until it is
    // taken.
    f.peek_bytes(n);
    f.skip_bytes(4);  // "a\r\nb"
    EXPECT_EQ(f.line_ends_taken(), 1u);
    f.read_byte();    // "\r"
    EXPECT_EQ(f.line_ends_taken(), 2u);
    const int c = f.read_byte();
    f.put_back(static_cast<char>(c));
    EXPECT_EQ(f.line_ends_taken(), 2u);
    read_all(f);
    EXPECT_EQ(f.line_ends_taken(), 6u);
}

// Where reading stands after a seek, or after a read straight past the
// buffer, is where the count goes to, as after bytes taken one by one.
TEST_F(FileTest, LineEndsTakenAfterASeekOrAStraightRead)
{
    dir.make_file("a.ps", "a\r\nb\rc\nd\n\re\n");
    File sought("a.ps", Kind::READ, Existence::MUST_EXIST);
    // Seven bytes in, with nothing read before: the count has to come from the file's contents,
    // not from bytes that passed through the File.
    sought.seekp(7);  // "a\r\nb\rc\n"
    EXPECT_EQ(sought.line_ends_taken(), 3u);
    File straight("a.ps", Kind::READ, Existence::MUST_EXIST);
    char block[5];
    ASSERT_EQ(straight.read_block(block, sizeof block), 5u);  // "a\r\nb\r"
    EXPECT_EQ(straight.line_ends_taken(), 2u);
}

TEST_F(FileTest, AnOutputTakenOverByItsDescriptor)
{
    const int fd = ::open("made", O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    File f(nullptr, Kind::WRITE, Existence::EITHER);
    // The name is for showing only: the bytes land in "made", which the descriptor was opened on,
    // and no file "shown.out" is needed.
    EXPECT_EQ(f.adopt_output(fd, "shown.out"), Status::OPEN);
    EXPECT_STREQ(f.name(), "shown.out");
    write_text(f, "bytes");
    f.close();
    EXPECT_TRUE(f.good());
    EXPECT_EQ(dir.contents("made"), "bytes");
    // F_GETFD fails on a descriptor that is not open, which makes -1 the sign that it was closed.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the File closed the descriptor";

    const int second = ::open("second", O_WRONLY | O_CREAT | O_EXCL, 0600);
    File open_already("made", Kind::READ, Existence::MUST_EXIST);
    // Refused because this File is open already. The descriptor is closed all the same, so after
    // adopt_output() the caller must not close it; FileBuffer::attach() differs and leaves a
    // refused one with its caller.
    EXPECT_EQ(open_already.adopt_output(second, "x"), Status::FAILED);
    EXPECT_EQ(::fcntl(second, F_GETFD), -1) << "closed also when it was not taken";
}

TEST_F(FileTest, AFailedWriteKnowsItsReason)
{
    File full("/dev/full", Kind::WRITE, Existence::EITHER);
    ASSERT_EQ(full.status(), Status::OPEN);
    // /dev/full opens normally and fails writes with ENOSPC. The bytes gather in the 65536-byte
    // block first, so the failure shows only once that is full; 200000 rounds are well past it.
    for (int i = 0; i < 200000 && full.good(); ++i) full.write_byte('x');
    EXPECT_EQ(full.error(), ENOSPC);
    File last("/dev/full", Kind::WRITE, Existence::EITHER);
    // A single byte stays in the buffer, so this write succeeds and the failure appears in
    // finish(), which has to write it out.
    last.write_byte('x');
    EXPECT_FALSE(last.finish());
    EXPECT_EQ(last.error(), ENOSPC);
}

TEST_F(FileTest, ReadOnlyFile)
{
    dir.make_file("ro.pps", "keep");
    ASSERT_EQ(::chmod(dir.at("ro.pps").c_str(), 0444), 0);
    dir.make_dir("locked");
    ASSERT_EQ(::chmod(dir.at("locked").c_str(), 0555), 0);
    // As root the file would be writable anyway; the checks run as a user.
    int failures = dir.run_unprivileged([]() {
        int bad = 0;
        // Stands in for the EXPECT macros: a mismatch is printed and counted in bad, which goes
        // back to the test as the result. The casts to int let one lambda compare statuses and
        // attribute bits.
        auto expect = [&bad](auto got, auto want, const char* what) {
            if (got != want) {
                std::fprintf(stderr, "%s: got %d, want %d\n", what, static_cast<int>(got),
                             static_cast<int>(want));
                ++bad;
            }
        };
        File w(nullptr, Kind::WRITE, Existence::EITHER);
        expect(w.open("ro.pps", Kind::WRITE, Existence::MUST_EXIST), Status::NOFILE,
               "write must-exist");
        File e(nullptr, Kind::WRITE, Existence::EITHER);
        expect(e.open("ro.pps", Kind::WRITE, Existence::EITHER), Status::FAILED, "write either");
        File a(nullptr, Kind::WRITE, Existence::EITHER);
        expect(a.open("ro.pps", Kind::APPEND, Existence::MUST_EXIST), Status::NOFILE,
               "append must-exist");
        File n(nullptr, Kind::WRITE, Existence::EITHER);
        // EXISTS although there is no such file: with MUST_BE_NEW a failure to create the file is
        // reported this way too. A caller cannot take EXISTS as proof that the name is in use.
        expect(n.open("locked/new.pps", Kind::WRITE, Existence::MUST_BE_NEW), Status::EXISTS,
               "must-be-new, no room");
        File r(nullptr, Kind::WRITE, Existence::EITHER);
        expect(r.open("ro.pps", Kind::READ, Existence::MUST_EXIST), Status::OPEN, "read");
        // Mode 0444 has no write permission, which adds READ_ONLY to the ARCHIVE that an ordinary
        // file shows.
        expect(r.entry().attributes, READ_ONLY | ARCHIVE, "attributes");
        return bad;
    });
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(dir.contents("ro.pps"), "keep");
    EXPECT_FALSE(dir.exists("locked/new.pps"));
}

TEST_F(FileTest, ReadingToTheEnd)
{
    dir.make_file("in.ps", "ab");
    // For reading, MUST_BE_NEW does not ask for a new file; the existing one is opened.
    File f("in.ps", Kind::READ, Existence::MUST_BE_NEW);
    EXPECT_EQ(f.read_byte(), 'a');
    EXPECT_EQ(f.read_byte(), 'b');
    // Both bytes are taken, yet the end is not known: it takes a read that finds nothing to set
    // it.
    EXPECT_EQ(f.status(), Status::OPEN);
    EXPECT_EQ(f.read_byte(), -1);
    EXPECT_EQ(f.status(), Status::EOF_STATUS);
    EXPECT_FALSE(f.good());
    EXPECT_TRUE(f.eof());
    std::ios::iostate state = f.rdstate();
    EXPECT_EQ(f.read_byte(), -1);
    // Reading again at the end gives -1 once more and adds no further flag.
    EXPECT_EQ(f.rdstate(), state);
    f.clear();
    EXPECT_EQ(f.status(), Status::OPEN);
}

TEST_F(FileTest, PutBackGivesTheByteAgainAlsoAfterTheEnd)
{
    dir.make_file("in.ps", "xy");
    File f("in.ps", Kind::READ, Existence::MUST_EXIST);
    EXPECT_EQ(f.read_byte(), 'x');
    f.put_back('x');
    EXPECT_EQ(f.read_byte(), 'x');
    EXPECT_EQ(f.read_byte(), 'y');
    EXPECT_EQ(f.read_byte(), -1);
    // The end has been met, yet the last byte can still go back: the refill that found nothing
    // kept 'y' in front of the block. Putting it back also takes away the end state, so the next
    // read gives 'y' and the one after it -1.
    f.put_back('y');
    EXPECT_FALSE(f.eof());
    EXPECT_EQ(f.read_byte(), 'y');
    EXPECT_EQ(f.read_byte(), -1);
}

TEST_F(FileTest, BytesPassUnchanged)
{
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    // Makes 262 bytes with the 256 values before them. Line ends must not be translated, and no
    // byte value may be taken for the end of the file.
    all += "\r\n\n\r\x1a\x04";
    {
        File out("bytes.bin", Kind::WRITE, Existence::MUST_BE_NEW);
        write_text(out, all);
    }
    EXPECT_EQ(dir.contents("bytes.bin"), all);
    File in("bytes.bin", Kind::READ, Existence::MUST_EXIST);
    EXPECT_EQ(read_all(in), all);
}

TEST_F(FileTest, LargeFileGoesThroughTheBuffer)
{
    std::string big;
    // 300000 bytes are four blocks of 65536 and 37856 more, so both full blocks and a part-filled
    // last one are met.
    for (int i = 0; i < 300000; ++i) big += static_cast<char>('a' + i % 26);
    {
        File out("big.ps", Kind::WRITE, Existence::EITHER);
        write_text(out, big);
        EXPECT_EQ(out.status(), Status::OPEN);
    }
    File in("big.ps", Kind::READ, Existence::MUST_EXIST);
    EXPECT_EQ(read_all(in), big);
}

// Runs of bytes read and written through the stream buffer must give what
// the single-byte reads and writes give, across the buffer's refills (64 KB)
// and with NUL bytes at its edges.
std::string large_text_with_nuls()
{
    std::string big;
    for (int i = 0; i < 300000; ++i) big += static_cast<char>('a' + i % 26);
    // The first byte, the last of the first block, the first of the second, the last of the second
    // and the last of the file. A run that stops behind a NUL thus stops right at a refill.
    for (size_t at : {size_t(0), size_t(65535), size_t(65536), size_t(131071), size_t(299999)})
        big[at] = '\0';
    return big;
}

// A single read between two runs must not lose or repeat a byte; false at
// the end of the file.
bool read_one_between(File& in, std::string& got)
{
    const int c = in.read_byte();
    if (c < 0) return false;
    got += static_cast<char>(c);
    return true;
}

void expect_all_read(File& in, const std::string& got, const std::string& big)
{
    EXPECT_EQ(got.size(), big.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 300000 bytes;
    // the sizes above give the first hint.
    EXPECT_TRUE(got == big);
    EXPECT_TRUE(in.eof());
}

TEST_F(FileTest, ReadRunsGiveWhatSingleReadsGive)
{
    const std::string big = large_text_with_nuls();
    dir.make_file("big.ps", big);
    for (uint16_t run : {uint16_t(1), uint16_t(7), uint16_t(255), uint16_t(4096), uint16_t(65535)}) {
        SCOPED_TRACE(run);
        File in("big.ps", Kind::READ, Existence::MUST_EXIST);
        std::string got;
        std::string chunk(run, '?');
        for (;;) {
            const uint16_t k = in.read_bytes(chunk.data(), run);
            got.append(chunk, 0, k);
            // A run may end early for two reasons. A NUL as its last byte means more may follow:
            // the first call gives 1 byte, as byte 0 is a NUL. A short run without one means the
            // end, so read_bytes() has to carry on across refills to fill the rest of a run.
            if (k > 0 && chunk[k - 1] == '\0') continue;  // stopped behind a NUL
            if (k < run || !read_one_between(in, got)) break;
        }
        expect_all_read(in, got, big);
        EXPECT_EQ(in.read_bytes(chunk.data(), run), 0);
    }
}

TEST_F(FileTest, ReadRunStopsBehindANulAndAtTheEnd)
{
    // The length is given because a string made from the literal alone would stop at the NUL.
    dir.make_file("in.ps", std::string("ab\0cd", 5));
    File in("in.ps", Kind::READ, Existence::MUST_EXIST);
    char t[10] = {};
    EXPECT_EQ(in.read_bytes(t, 10), 3);
    EXPECT_EQ(std::string(t, 3), std::string("ab\0", 3));
    EXPECT_TRUE(in.good());
    // Asks for exactly the two bytes left, so the end is not touched; the next call wants more and
    // finds it.
    EXPECT_EQ(in.read_bytes(t, 2), 2);
    EXPECT_EQ(std::string(t, 2), "cd");
    EXPECT_TRUE(in.good());  // the end is found only by a read that wants more
    EXPECT_EQ(in.read_bytes(t, 10), 0);
    EXPECT_EQ(in.status(), Status::EOF_STATUS);
    in.put_back('d');
    // The byte put back is all there is: one byte comes back although ten were asked for.
    EXPECT_EQ(in.read_bytes(t, 10), 1);
    EXPECT_EQ(t[0], 'd');
}

TEST_F(FileTest, PeekedRunsGiveWhatSingleReadsGive)
{
    const std::string big = large_text_with_nuls();
    dir.make_file("big.ps", big);
    for (uint16_t run : {uint16_t(1), uint16_t(80), uint16_t(65535)}) {
        SCOPED_TRACE(run);
        File in("big.ps", Kind::READ, Existence::MUST_EXIST);
        std::string got;
        for (;;) {
            // Set anew each round, since peek_bytes() changes n to the number of bytes shown. That
            // may be fewer than asked for without the end being near, so just 0 ends the loop.
            uint16_t n = run;
            const char* p = in.peek_bytes(n);
            if (n == 0) break;
            EXPECT_LE(n, run);
            // Copied before the File is called again: a later refill reads over the block.
            got.append(p, n);
            in.skip_bytes(n);
            if (!read_one_between(in, got)) break;
        }
        expect_all_read(in, got, big);
    }
}

// What a peek of up to n bytes shows.
std::string peek(File& in, uint16_t n)
{
    const char* p = in.peek_bytes(n);
    // "(none)" keeps a null result apart from an empty run. n is this function's own copy, so the
    // caller's number is left alone.
    return p == nullptr ? std::string("(none)") : std::string(p, n);
}

TEST_F(FileTest, PeekTakesNothingUntilSkippedAndSeesWhatWasPutBack)
{
    dir.make_file("in.ps", "abcdef");
    File in("in.ps", Kind::READ, Existence::MUST_EXIST);
    EXPECT_EQ(peek(in, 4), "abcd");
    EXPECT_EQ(peek(in, 4), "abcd");
    in.skip_bytes(2);
    EXPECT_EQ(in.read_byte(), 'c');
    in.put_back('c');
    // Asks for 100 and gets the four bytes left, beginning with the 'c' put back; a short peek is
    // not the end.
    EXPECT_EQ(peek(in, 100), "cdef");
    in.skip_bytes(4);
    EXPECT_TRUE(in.good());  // the end is found only by a peek that wants more
    uint16_t n = 100;
    EXPECT_EQ(in.peek_bytes(n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(in.status(), Status::EOF_STATUS);
    // With a state flag set nothing is shown.
    in.put_back('f');
    // The byte put back is there to be shown, so what hides it is the failbit.
    in.setstate(std::ios::failbit);
    EXPECT_EQ(peek(in, 5), "(none)");
}

TEST_F(FileTest, WriteRunsGiveWhatSingleWritesGive)
{
    const std::string big = large_text_with_nuls();
    for (uint16_t run : {uint16_t(1), uint16_t(80), uint16_t(65535)}) {
        SCOPED_TRACE(run);
        {
            File out("big.out", Kind::WRITE, Existence::EITHER);
            for (size_t at = 0; at < big.size();) {
                // The last run is cut to what is left: with runs of 80 and a single byte after
                // each, 3703 rounds of 81 bytes leave 57. Runs of 65535 plus one byte come to
                // exactly one block.
                const size_t k = std::min<size_t>(run, big.size() - at);
                out.write_bytes(big.data() + at, static_cast<uint16_t>(k));
                at += k;
                if (at < big.size()) out.write_byte(big[at++]);
            }
            EXPECT_EQ(out.status(), Status::OPEN);
        }
        EXPECT_TRUE(dir.contents("big.out") == big);
    }
}

// Blocks written straight land between the bytes written through the
// buffer, in their order; blocks read take what the buffer holds first,
// then read straight past it, and meet the end as a peek would.
TEST_F(FileTest, BlocksGoInAndOutInTheirPlace)
{
    const std::string big = large_text_with_nuls();
    {
        File out("big.out", Kind::WRITE, Existence::EITHER);
        out.write_bytes(big.data(), 10);
        // The ten bytes before it are still in the buffer and must go out first. The pieces are
        // 10, 100000, 1 and 199989 bytes, 300000 together; both blocks are larger than the buffer.
        out.write_block(big.data() + 10, 100000);
        out.write_byte(big[100010]);
        out.write_block(big.data() + 100011, big.size() - 100011);
        EXPECT_TRUE(out.finish());
    }
    ASSERT_TRUE(dir.contents("big.out") == big);
    File in("big.out", Kind::READ, Existence::MUST_EXIST);
    // One byte read first fills the buffer, so read_block() has held bytes to hand out before it
    // can read past them.
    std::string got(1, static_cast<char>(in.read_byte()));
    std::vector<char> block(70000);
    for (size_t n; (n = in.read_block(block.data(), block.size())) > 0;) got.append(block.data(), n);
    EXPECT_TRUE(got == big);
    EXPECT_EQ(in.status(), Status::EOF_STATUS);
}

// Blocks smaller than the buffer are copied into it with the bytes around
// them, larger ones written straight: every byte lands in its place, also
// where a block just fills the buffer or overruns it by one, and a small
// block waits in the buffer until it is written out.
TEST_F(FileTest, BlocksOfEverySizeGoOutInTheirPlace)
{
    std::string expected;
    {
        File out("sizes.out", Kind::WRITE, Existence::EITHER);
        out.write_block("abc", 3);
        struct stat st {};
        ASSERT_EQ(::stat(dir.at("sizes.out").c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 0) << "a small block waits in the buffer";
        expected = "abc";
        // Sizes one below, at and one above the block's 65536: by write_straight() the first is
        // copied and the other two are written directly. The small ones between them check the way
        // back to the buffer.
        const size_t sizes[] = {1, 700, 40000, 65535, 65536, 65537, 200000, 3, 65000, 65000};
        char mark = 'a';
        for (const size_t size : sizes) {
            // A few bytes such as "65536\r\n" go ahead of each block, so the buffer is not empty
            // when the block arrives and the order of the two is tested.
            const std::string before = std::to_string(size) + "\r\n";
            out.write_bytes(before.data(), static_cast<uint16_t>(before.size()));
            // Letters 'a' to 'j', one per block, with a 'B' at the front: a block out of its place
            // or shifted by a byte changes the comparison.
            std::string block(size, mark++);
            block[0] = 'B';
            out.write_block(block.data(), block.size());
            expected += before + block;
        }
        EXPECT_TRUE(out.finish());
        // finish() writes out what is held but does not close the File.
        EXPECT_EQ(out.status(), Status::OPEN);
    }
    EXPECT_TRUE(dir.contents("sizes.out") == expected);
}

TEST_F(FileTest, FailedWriteRunToTheDeviceSetsError)
{
    File full("/dev/full", Kind::WRITE, Existence::EITHER);
    ASSERT_EQ(full.status(), Status::OPEN);
    const std::string piece(1000, 'x');
    // 65 runs make 65000 bytes and still fit the block; the 66th overruns it and brings the first
    // write to the device.
    for (int i = 0; i < 200 && full.good(); ++i) full.write_bytes(piece.data(), 1000);
    EXPECT_EQ(full.status(), Status::ERROR);
}

// After a write failed, later writes (runs up to the largest, single bytes
// and the final flush) must stay inside the block and keep the error: a
// full device, and a file size limit that lets a write through part way.
void write_on_after_failure(File& out)
{
    const std::string run(65535, 'r');
    for (int i = 0; i < 8; ++i) out.write_bytes(run.data(), 65535);
    EXPECT_EQ(out.status(), Status::ERROR);
    // Each round offers 65535 + 70000 + 1 bytes, more than two blocks. If a failed flush left its
    // bytes counted in the block, the next ones would be stored beyond its end;
    // FileBuffer::flush() empties the block before it writes.
    for (int i = 0; i < 4; ++i) {
        out.write_bytes(run.data(), 65535);
        for (int k = 0; k < 70000; ++k) out.write_byte('b');
        out.write_bytes(run.data(), 1);
    }
    EXPECT_FALSE(out.finish());
    EXPECT_EQ(out.status(), Status::ERROR);
}

TEST_F(FileTest, WritesAfterAFailedWriteStayInTheBlock)
{
    {
        SCOPED_TRACE("/dev/full");
        File full("/dev/full", Kind::WRITE, Existence::EITHER);
        ASSERT_EQ(full.status(), Status::OPEN);
        write_on_after_failure(full);
    }
    // The limit stops a write part way through a block: the child's file
    // ends at the limit, and the child reports what it saw in its status.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends a process that writes beyond the limit. Ignored, it lets the
        // write fail with an error that File can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The first block of 65536 bytes fits, the second gets 34464 in, and the write of its
        // remainder then fails.
        const rlimit limit{100000, 100000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        File out("limited.out", Kind::WRITE, Existence::EITHER);
        if (out.status() != Status::OPEN) _exit(4);
        const std::string run(65535, 'r');
        for (int i = 0; i < 8; ++i) out.write_bytes(run.data(), 65535);
        if (out.status() != Status::ERROR) _exit(5);
        for (int i = 0; i < 4; ++i) {
            out.write_bytes(run.data(), 65535);
            for (int k = 0; k < 70000; ++k) out.write_byte('b');
        }
        // _exit() runs no destructors and no exit handlers, so the child does not clean up the
        // directory its parent still uses. The status tells what failed: 3 the limit, 4 the open,
        // 5 no error seen, 6 an error lost by the end.
        _exit(out.finish() || out.status() != Status::ERROR ? 6 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An end by signal means that the child crashed, as writing outside the block could make it
    // do.
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The partial write counts up to the limit and holds nothing but bytes of the first runs: no
    // 'b' written after the failure got in.
    EXPECT_EQ(dir.contents("limited.out"), std::string(100000, 'r'));
}

TEST_F(FileTest, StatusCodes)
{
    File unnamed(nullptr, Kind::WRITE, Existence::EITHER);
    EXPECT_EQ(unnamed.status(), Status::UNDEFINED);
    File failed("nothing.ps", Kind::READ, Existence::MUST_EXIST);
    // A name without an open file is CLOSED; UNDEFINED is kept for a File that has no name.
    EXPECT_EQ(failed.status(), Status::CLOSED);
    dir.make_file("a.ps", "a");
    File reader("a.ps", Kind::READ, Existence::MUST_EXIST);
    EXPECT_EQ(reader.status(), Status::OPEN);
    // Writing to a file opened for reading fails.
    reader.write_byte('x');
    EXPECT_EQ(reader.status(), Status::ERROR);
}

TEST_F(FileTest, FailedWriteToTheDeviceSetsError)
{
    File full("/dev/full", Kind::WRITE, Existence::EITHER);
    ASSERT_EQ(full.status(), Status::OPEN);
    for (int i = 0; i < 200000 && full.good(); ++i) full.write_byte('x');
    EXPECT_EQ(full.status(), Status::ERROR);
}

std::string print_status_of(const File& f)
{
    // Catches std::cerr before print_status() writes to it; the text is taken while the capture
    // still exists.
    StreamCapture err(std::cerr);
    f.print_status();
    return err.str();
}

TEST_F(FileTest, PrintStatus)
{
    File unnamed(nullptr, Kind::WRITE, Existence::EITHER);
    EXPECT_EQ(print_status_of(unnamed), "\nStatus of <\?\?\?> is UNDEFINED");
    File failed("none.ps", Kind::READ, Existence::MUST_EXIST);
    EXPECT_EQ(print_status_of(failed), "\nStatus of none.ps is CLOSED");
    dir.make_file("a.ps", "");
    File f("a.ps", Kind::READ, Existence::MUST_EXIST);
    EXPECT_EQ(print_status_of(f), "\nStatus of a.ps is OPEN");
    f.read_byte();
    EXPECT_EQ(print_status_of(f), "\nStatus of a.ps is EOF");
    // Takes away the end state, so that the ERROR below comes from writing to a file opened for
    // reading.
    f.clear();
    f.write_byte('x');
    EXPECT_EQ(print_status_of(f), "\nStatus of a.ps is ERROR");
    // A name beyond 128 characters is shown whole.
    std::string long_name(300, 'n');
    // Also longer than the 255 bytes Linux file systems commonly allow for a name, so the open
    // fails and the name must still be kept in full.
    File l(long_name.c_str(), Kind::READ, Existence::MUST_EXIST);
    EXPECT_EQ(print_status_of(l), "\nStatus of " + long_name + " is CLOSED");
}

TEST(FileTexts, Date)
{
    const struct {
        unsigned day, month, year_field;
        const char* text;
    } cases[] = {
        {7, 3, 0, " 7-Mar-1980"},  {31, 12, 0, "31-Dec-1980"}, {1, 1, 44, " 1-Jan-2024"},
        {15, 6, 127, "15-Jun-2107"}, {9, 0, 10, " 9-\?\?\?-1990"}, {9, 13, 10, " 9-\?\?\?-1990"},
        {0, 15, 0, " 0-\?\?\?-1980"},
    };
    for (const auto& c : cases) {
        // The day is in the low 5 bits, the month in the next 4 and the years since 1980 in the
        // top 7: 7 March 1980 is 3 * 32 + 7 = 103. The largest year field, 127, gives 2107.
        auto packed = static_cast<uint16_t>(c.year_field << 9 | c.month << 5 | c.day);
        char* text = File::date_text(packed);
        // A day below 10 is padded with a space, and a month outside 1 to 12 becomes question
        // marks rather than an index past the names.
        EXPECT_STREQ(text, c.text);
        // The text is an array made for the caller, who has to delete it.
        delete[] text;
    }
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (unsigned m = 1; m <= 12; ++m) {
        char* text = File::date_text(static_cast<uint16_t>(m << 5 | 10));
        EXPECT_EQ(std::string(text), std::string("10-") + months[m - 1] + "-1980");
        delete[] text;
    }
}

TEST(FileTexts, Time)
{
    const struct {
        unsigned hours, minutes, halves;
        const char* text;
    } cases[] = {
        {9, 5, 2, "09:05:04"}, {0, 0, 0, "00:00:00"}, {23, 59, 29, "23:59:58"}, {12, 30, 1, "12:30:02"},
    };
    for (const auto& c : cases) {
        // Seconds are kept in twos, in the low 5 bits: 29 stands for 58. 09:05:04 is 9 * 2048 + 5
        // * 32 + 2 = 18594.
        auto packed = static_cast<uint16_t>(c.hours << 11 | c.minutes << 5 | c.halves);
        char* text = File::time_text(packed);
        EXPECT_STREQ(text, c.text);
        delete[] text;
    }
}

TEST_F(FileTest, EntryDateAndTimeComeFromTheOpenedFile)
{
    dir.make_file("Dated.PS", "12345");
    std::tm when {};
    when.tm_year = 1995 - 1900;
    when.tm_mon = 6;
    when.tm_mday = 14;
    when.tm_hour = 13;
    when.tm_min = 45;
    when.tm_sec = 31;
    // Leaves it to mktime() whether summer time holds on that day, so that 13:45 is local time in
    // whatever zone the test runs.
    when.tm_isdst = -1;
    // Access and modification time are set alike, so the checks below do not show which of them
    // File uses.
    struct timespec times[2] = {{std::mktime(&when), 0}, {std::mktime(&when), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "Dated.PS", times, 0), 0);

    File f(nullptr, Kind::WRITE, Existence::EITHER);
    EXPECT_STREQ(f.date(), "");
    EXPECT_STREQ(f.time(), "");
    ASSERT_EQ(f.open("Dated.PS", Kind::READ, Existence::MUST_EXIST), Status::OPEN);
    EXPECT_STREQ(f.date(), "14-Jul-1995");
    // Set at 31 seconds, shown as 30: the packed time counts in steps of two.
    EXPECT_STREQ(f.time(), "13:45:30");
    EXPECT_STREQ(f.entry().name, "Dated.PS");
    EXPECT_EQ(f.entry().file_size, 5u);
    EXPECT_EQ(f.entry().attributes, ARCHIVE);
}

// A name is a host path byte for byte: no case folding, no drive, no
// backslash separators. Those are read in what the user types, by the
// expansion, never in a name that reaches a File.
TEST_F(FileTest, NamesAreHostPathsAsTheyStand)
{
    dir.make_dir("Docs");
    dir.make_file("Docs/Report.PS", "report");
    File in(nullptr, Kind::WRITE, Existence::EITHER);
    ASSERT_EQ(in.open("Docs/Report.PS", Kind::READ, Existence::MUST_BE_NEW), Status::OPEN);
    EXPECT_EQ(read_all(in), "report");
    EXPECT_STREQ(in.name(), "Docs/Report.PS");
    // Each differs from the existing name in one way: letter case, the separator, a drive in
    // front. A File that read any of these as DOS does would open the report.
    for (const char* other : {"docs/report.ps", "Docs\\Report.PS", "c:Docs/Report.PS"}) {
        File f(other, Kind::READ, Existence::MUST_EXIST);
        EXPECT_EQ(f.status(), Status::CLOSED) << other;
    }
    File made("DOCS/New.pps", Kind::WRITE, Existence::MUST_BE_NEW);
    EXPECT_EQ(made.status(), Status::CLOSED) << "there is no directory DOCS";
    EXPECT_FALSE(dir.exists("Docs/New.pps"));
}

TEST_F(FileTest, NamesWithDosSeparatorsNameFilesOfTheirOwn)
{
    dir.make_dir("sub");
    dir.make_file("sub/a.ps", "in sub");
    for (const char* name : {"sub\\a.ps", "c:sub\\a.ps", "c:a.ps", "a;b.ps"}) {
        {
            // MUST_BE_NEW makes the open itself a check: were "sub\a.ps" taken for sub/a.ps, it
            // would fail with EXISTS.
            File out(name, Kind::WRITE, Existence::MUST_BE_NEW);
            ASSERT_EQ(out.status(), Status::OPEN) << name;
            // Each file holds its own name, so two names that led to one file would show up in the
            // contents.
            write_text(out, name);
        }
        EXPECT_EQ(dir.contents(name), name);
    }
    EXPECT_EQ(dir.contents("sub/a.ps"), "in sub");
}

TEST_F(FileTest, OutputThatExistsInAnotherCaseIsAnotherFile)
{
    dir.make_file("REPORT.PPS", "old output");
    File out(nullptr, Kind::WRITE, Existence::EITHER);
    // Would be EXISTS if the name were matched without regard to case.
    EXPECT_EQ(out.open("report.pps", Kind::WRITE, Existence::MUST_BE_NEW), Status::OPEN);
    write_text(out, "fresh");
    // Closed before the comparison, since "fresh" may still be in the buffer until then.
    out.close();
    EXPECT_EQ(dir.contents("REPORT.PPS"), "old output");
    EXPECT_EQ(dir.contents("report.pps"), "fresh");
}

TEST_F(FileTest, AbsolutePathsOpen)
{
    dir.make_file("Abs.PS", "absolute");
    // The joined path is a temporary that ends with this statement; the File lives on with its own
    // copy of the name.
    File f((dir.path() + "/Abs.PS").c_str(), Kind::READ, Existence::MUST_EXIST);
    EXPECT_EQ(read_all(f), "absolute");
}

TEST_F(FileTest, NonAsciiNamesPassAsBytes)
{
    dir.make_file("\xc3\x89T\xc3\x89.PS", "summer");
    File f("\xc3\x89T\xc3\x89.PS", Kind::READ, Existence::MUST_EXIST);
    EXPECT_EQ(read_all(f), "summer");
    // The same name but for other bytes and small letters; without any folding it names no file
    // here.
    File g("\xc3\xa9t\xc3\xa9.ps", Kind::READ, Existence::MUST_EXIST);
    EXPECT_EQ(g.status(), Status::CLOSED);
}

}  // namespace
