// DescriptorSink: the bytes arrive whole and in order, also past its
// buffer; a descriptor that cannot take them leaves it no longer good.
#include "files/bytes/descriptor_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "testsupport/scratch_dir.h"

namespace {

TEST(DescriptorSink, WritesEveryByteInOrder)
{
    ScratchDir dir;
    int fd = ::open(dir.at("out").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    std::string expected;
    {
        DescriptorSink sink(fd);
        for (int i = 0; i < 5000; ++i) {
            std::string piece = std::to_string(i) + (i % 7 == 0 ? std::string(300, 'x') : "") + "\r\n";
            sink.write_bytes(piece.data(), static_cast<uint16_t>(piece.size()));
            expected += piece;
        }
        const std::string big(65535, 'b');
        sink.write_bytes(big.data(), static_cast<uint16_t>(big.size()));
        expected += big;
        EXPECT_TRUE(sink.good());
        EXPECT_TRUE(sink.finish());
    }
    ::close(fd);
    EXPECT_TRUE(dir.contents("out") == expected);
}

// A block written straight goes out behind what the buffer held, and what
// follows it behind the block.
TEST(DescriptorSink, ABlockGoesOutInItsPlace)
{
    ScratchDir dir;
    int fd = ::open(dir.at("out").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    std::string block(200000, 'b');
    block[0] = 'B';
    {
        DescriptorSink sink(fd);
        sink.write_bytes("held ", 5);
        sink.write_block(block.data(), block.size());
        sink.write_bytes(" after", 6);
        EXPECT_TRUE(sink.finish());
    }
    ::close(fd);
    EXPECT_TRUE(dir.contents("out") == "held " + block + " after");
}

// Blocks smaller than the buffer are held with the bytes around them,
// larger ones go out straight: either way every byte lands in its place,
// also where a block just fills the buffer or overruns it by one.
TEST(DescriptorSink, BlocksOfEverySizeGoOutInTheirPlace)
{
    ScratchDir dir;
    int fd = ::open(dir.at("out").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    std::string expected;
    {
        DescriptorSink sink(fd);
        const size_t sizes[] = {1, 700, 40000, 65535, 65536, 65537, 200000, 3, 65000, 65000};
        char mark = 'a';
        for (const size_t size : sizes) {
            const std::string before = std::to_string(size) + "\r\n";
            sink.write_bytes(before.data(), static_cast<uint16_t>(before.size()));
            std::string block(size, mark++);
            block[0] = 'B';
            sink.write_block(block.data(), block.size());
            expected += before + block;
        }
        EXPECT_TRUE(sink.finish());
    }
    ::close(fd);
    EXPECT_TRUE(dir.contents("out") == expected);
}

// A small block costs no write of its own: it waits in the buffer.
TEST(DescriptorSink, ASmallBlockWaitsInTheBuffer)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
    DescriptorSink sink(ends[1]);
    sink.write_bytes("ab", 2);
    sink.write_block("cde", 3);
    char got[8] = {};
    EXPECT_EQ(::read(ends[0], got, sizeof got), -1) << "nothing written yet";
    EXPECT_TRUE(sink.finish());
    EXPECT_EQ(::read(ends[0], got, sizeof got), 5);
    EXPECT_STREQ(got, "abcde");
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(DescriptorSink, NothingIsHeldBackAfterFinish)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    DescriptorSink sink(ends[1]);
    sink.write_bytes("abc", 3);
    EXPECT_TRUE(sink.finish());
    char got[4] = {};
    EXPECT_EQ(::read(ends[0], got, 3), 3);
    EXPECT_STREQ(got, "abc");
    ::close(ends[0]);
    ::close(ends[1]);
}

// Standard output may be a pipe left non-blocking by whoever runs norvo:
// where the pipe is full and the reader slower than the writer, the sink
// waits for room instead of failing, in runs and in blocks alike.
TEST(DescriptorSink, ANonBlockingPipeWithASlowReaderGetsEveryByte)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
    std::string expected;
    for (int i = 0; expected.size() < 260000; ++i) expected += std::to_string(i) + "\r\n";
    std::string got;
    std::thread reader([&] {
        char piece[4096];
        for (;;) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            const ssize_t n = ::read(ends[0], piece, sizeof piece);
            if (n <= 0) break;
            got.append(piece, static_cast<size_t>(n));
        }
    });
    bool good = true;
    {
        DescriptorSink sink(ends[1]);
        const size_t half = expected.size() / 2;
        for (size_t at = 0; at < half; at += 1000)
            sink.write_bytes(expected.data() + at, static_cast<uint16_t>(std::min<size_t>(1000, half - at)));
        sink.write_block(expected.data() + half, expected.size() - half);
        good = sink.finish() && sink.good();
    }
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_TRUE(good);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

TEST(DescriptorSink, AFullDeviceFails)
{
    int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    DescriptorSink sink(fd);
    sink.write_bytes("abc", 3);
    EXPECT_TRUE(sink.good()) << "held until the buffer is written";
    EXPECT_FALSE(sink.finish());
    EXPECT_FALSE(sink.good());
    ::close(fd);
}

TEST(DescriptorSink, APipeWithoutReaderFails)
{
    struct sigaction ignore {}, saved {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &saved);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    DescriptorSink sink(ends[1]);
    sink.write_bytes("abc", 3);
    EXPECT_FALSE(sink.finish());
    EXPECT_FALSE(sink.good());
    ::close(ends[1]);
    ::sigaction(SIGPIPE, &saved, nullptr);
}

}  // namespace
