// HeldSink: nothing reaches the real sink before write_to, and then every
// byte in order, from memory or from the temporary file past the bound,
// which leaves no name behind; a temporary file that cannot be made fails.
#include "host/held_sink.h"

#include <dirent.h>

#include <gtest/gtest.h>

#include <string>

#include "files/bytes/memory_sink.h"
#include "testsupport/scratch_dir.h"

namespace {

// Lines of different lengths, written in pieces and in blocks as the
// conversion writes them; what was written is returned.
std::string write_lines(HeldSink& sink, int lines)
{
    std::string all;
    for (int i = 0; i < lines; ++i) {
        const std::string line = std::to_string(i) + std::string(static_cast<size_t>(i % 97), 'x') + "\r\n";
        if (i % 5 == 0)
            sink.write_block(line.data(), line.size());
        else
            sink.write_bytes(line.data(), static_cast<uint16_t>(line.size()));
        all += line;
    }
    return all;
}

// The names in dir, "." and ".." left out.
int names_in(const std::string& dir)
{
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return -1;
    int n = 0;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") ++n;
    }
    ::closedir(d);
    return n;
}

TEST(HeldSink, GivesEverythingOnlyWhenAskedAndAgain)
{
    ScratchDir dir;
    HeldSink sink(dir.path());
    const std::string written = write_lines(sink, 3000);
    EXPECT_TRUE(sink.finish());
    EXPECT_FALSE(sink.spilled());
    EXPECT_EQ(sink.size(), written.size());
    MemorySink out;
    EXPECT_EQ(sink.write_to(out), HeldSink::Delivery::done);
    EXPECT_TRUE(out.bytes() == written);
    EXPECT_EQ(sink.write_to(out), HeldSink::Delivery::done) << "a second copy";
    EXPECT_TRUE(out.bytes() == written + written);
    EXPECT_EQ(names_in(dir.path()), 0);
}

// Past the bound the bytes held so far and all later ones go to a file
// without a name: the same bytes come back, and the directory stays empty.
TEST(HeldSink, PastTheBoundSpillsIntoAFileWithoutAName)
{
    ScratchDir dir;
    HeldSink sink(dir.path(), 100000);
    const std::string written = write_lines(sink, 40000);
    ASSERT_GT(written.size(), 2000000u) << "past the bound and past a chunk of memory";
    EXPECT_TRUE(sink.spilled());
    EXPECT_TRUE(sink.good());
    EXPECT_EQ(names_in(dir.path()), 0);
    EXPECT_TRUE(sink.finish());
    MemorySink out;
    EXPECT_EQ(sink.write_to(out), HeldSink::Delivery::done);
    EXPECT_EQ(out.bytes().size(), written.size());
    EXPECT_TRUE(out.bytes() == written);
    MemorySink again;
    EXPECT_EQ(sink.write_to(again), HeldSink::Delivery::done);
    EXPECT_TRUE(again.bytes() == written);
}

// A bound met exactly keeps the output in memory; one byte more spills.
TEST(HeldSink, TheBoundItselfStaysInMemory)
{
    ScratchDir dir;
    const std::string block(4096, 'b');
    HeldSink at_bound(dir.path(), block.size());
    at_bound.write_block(block.data(), block.size());
    EXPECT_FALSE(at_bound.spilled());
    at_bound.write_bytes("c", 1);
    EXPECT_TRUE(at_bound.spilled());
    EXPECT_TRUE(at_bound.finish());
    MemorySink out;
    EXPECT_EQ(at_bound.write_to(out), HeldSink::Delivery::done);
    EXPECT_TRUE(out.bytes() == block + "c");
}

TEST(HeldSink, ADirectoryThatIsNoneFailsWithItsReason)
{
    ScratchDir dir;
    HeldSink sink(dir.at("missing"), 10);
    sink.write_bytes("0123456789abc", 13);
    EXPECT_FALSE(sink.good());
    EXPECT_EQ(sink.error(), ENOENT);
    EXPECT_FALSE(sink.finish());
}

TEST(HeldSink, ARealSinkThatFailsIsSaid)
{
    ScratchDir dir;
    HeldSink sink(dir.path());
    write_lines(sink, 100);
    EXPECT_TRUE(sink.finish());
    MemorySink small(10);
    EXPECT_EQ(sink.write_to(small), HeldSink::Delivery::write_failed);
    EXPECT_EQ(small.error(), ENOSPC);
}

}  // namespace
