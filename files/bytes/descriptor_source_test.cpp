// DescriptorSource against File: the same steps over the same bytes give the
// same bytes and the same states, from a file and from a pipe that delivers
// its bytes in pieces; blocks read straight; and a descriptor that cannot be read.
#include "files/bytes/descriptor_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "files/file.h"
#include "testsupport/byte_source_script.h"
#include "testsupport/scratch_dir.h"

namespace {

struct Case {
    const char* name;
    std::string bytes;
    std::string script;
};

const std::vector<Case> cases = {
    {"bytes one by one, then the end", "ab", "rrrr"},
    {"an empty source", "", "prp"},
    {"a byte put back after the end was met", "ab", "rrrbrr"},
    {"a byte put back in the middle", "abc", "rbrrbr"},
    {"runs peeked, partly skipped, then bytes read", "abcdefgh", "pspsprrp"},
    {"a byte read after a run, then put back", "abcde", "psrbpsp"},
    {"all bytes through runs, the end met by a peek", "abc", "psppr"},
    {"bytes above 127 and NUL", std::string("\xff\x00\x80", 3), "rrrr"},
    {"every byte read and put back once", "abcdef", "rbrrbrrbrrbrrbrrbrr"},
    {"blocks of the bytes held, then the end", "abcdefgh", "rkkkkr"},
    {"a block read straight, then runs and bytes", "abcdefgh", "kpsrkk"},
    {"blocks of an empty source", "", "kkr"},
};

std::string file_script(const ScratchDir& dir, const Case& c)
{
    File file(nullptr, File::Kind::WRITE, File::Existence::EITHER);
    EXPECT_EQ(file.open(dir.at("in").c_str(), File::Kind::READ, File::Existence::MUST_BE_NEW),
              File::Status::OPEN);
    return run_script(file, c.script);
}

TEST(DescriptorSource, ReadsAsAFileOverTheSameBytes)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.make_file("in", c.bytes);
        int fd = ::open(dir.at("in").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        DescriptorSource source(fd);
        EXPECT_EQ(run_script(source, c.script), file_script(dir, c));
        ::close(fd);
    }
}

// A pipe hands its bytes over as they come, one byte to a write here, so
// that every byte is read from a refill of its own. Peeked runs and blocks
// are as long as what has come, so only the scripts of single bytes compare
// step by step.
TEST(DescriptorSource, APipeInPiecesReadsAsAFile)
{
    for (const Case& c : cases) {
        if (c.script.find_first_of("pk") != std::string::npos) continue;
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.make_file("in", c.bytes);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        std::thread writer([&] {
            for (char b : c.bytes) {
                (void)!::write(ends[1], &b, 1);
                ::usleep(200);
            }
            ::close(ends[1]);
        });
        DescriptorSource source(ends[0]);
        EXPECT_EQ(run_script(source, c.script), file_script(dir, c));
        // What the script left is drained, so that the writer can finish.
        while (source.read_byte() != -1) {
        }
        writer.join();
        ::close(ends[0]);
    }
}

TEST(DescriptorSource, ALargeInputPassesWhole)
{
    std::string bytes;
    for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 7 % 251);
    ScratchDir dir;
    dir.make_file("in", bytes);
    int fd = ::open(dir.at("in").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    DescriptorSource source(fd);
    std::string got;
    for (;;) {
        uint16_t n = 1000;
        const char* run = source.peek_bytes(n);
        if (n == 0) break;
        got.append(run, n);
        source.skip_bytes(n);
    }
    ::close(fd);
    EXPECT_TRUE(got == bytes);
    EXPECT_TRUE(source.eof());
}

// Runs peeked and skipped while the bytes come in pieces, with a byte read
// and handed back after each run: all of them, in order.
TEST(DescriptorSource, RunsFromAPipeInPiecesGiveEveryByte)
{
    std::string bytes;
    for (int i = 0; i < 2000; ++i) bytes += static_cast<char>('a' + i % 26);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
        for (size_t at = 0; at < bytes.size(); at += 37) {
            (void)!::write(ends[1], bytes.data() + at, std::min<size_t>(37, bytes.size() - at));
            ::usleep(100);
        }
        ::close(ends[1]);
    });
    DescriptorSource source(ends[0]);
    std::string got;
    for (;;) {
        uint16_t n = 50;
        const char* run = source.peek_bytes(n);
        if (n == 0) break;
        got.append(run, n);
        source.skip_bytes(n);
        const int c = source.read_byte();
        if (c == -1) break;
        source.put_back(static_cast<char>(c));
        EXPECT_TRUE(source.good());
    }
    writer.join();
    ::close(ends[0]);
    EXPECT_TRUE(got == bytes);
    EXPECT_TRUE(source.eof());
}

TEST(DescriptorSource, AReadThatFailsIsNoEnd)
{
    ScratchDir dir;
    int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    DescriptorSource source(fd);
    EXPECT_EQ(source.read_byte(), -1);
    EXPECT_FALSE(source.good());
    EXPECT_FALSE(source.eof());
    uint16_t n = 4;
    EXPECT_EQ(source.peek_bytes(n), nullptr);
    EXPECT_EQ(n, 0);
    ::close(fd);
}

}  // namespace
