// MemorySource against File: the same steps over the same bytes give the
// same bytes and the same states, so that what the engine's tests show from
// memory holds for files.
#include "files/bytes/memory_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/file.h"
#include "testsupport/byte_source_script.h"
#include "testsupport/scratch_dir.h"

namespace {

// Each case runs one script against both sources and compares the two transcripts, so a new case
// needs only bytes and a script, not an expected result.
TEST(MemorySource, ReadsAsAFileOverTheSameBytes)
{
    struct Case { const char* name; std::string bytes; std::string script; };
    // The case with a NUL gives its length, 3, because a string built from the bare literal would
    // end before the \x00 and hold one byte.
    const std::vector<Case> cases = {
        {"bytes one by one, then the end", "ab", "rrrr"},
        {"an empty source", "", "prp"},
        {"a byte put back after the end was met", "ab", "rrrbrr"},
        {"a byte put back in the middle", "abc", "rbrrbr"},
        {"runs peeked, partly skipped, then bytes read", "abcdefgh", "pspsprrp"},
        {"a byte read after a run, then put back", "abcde", "psrbpsp"},
        {"all bytes through runs, the end met by a peek", "abc", "psppr"},
        {"bytes above 127 and NUL", std::string("\xff\x00\x80", 3), "rrrr"},
        {"nothing is read after a failure", "abc", "rfrpb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.make_file("in", c.bytes);
        // A null name opens nothing, so the kind and existence given here have no effect.
        File file(nullptr, File::Kind::WRITE, File::Existence::EITHER);
        // A READ open ignores the existence condition, so MUST_BE_NEW still opens the file just
        // made.
        ASSERT_EQ(file.open(dir.at("in").c_str(), File::Kind::READ, File::Existence::MUST_BE_NEW), File::Status::OPEN);
        MemorySource memory(c.bytes);
        const std::string from_memory = run_script(memory, c.script, [&memory] { memory.fail(); });
        // Setting failbit stops reads as fail() does, but leaves the File's error() at 0 where
        // memory gives EIO.
        const std::string from_file =
            run_script(file, c.script, [&file] { file.setstate(std::ios::failbit); });
        EXPECT_EQ(from_memory, from_file);
    }
}

TEST(MemorySource, RunsStayWithinTheRunLimit)
{
    MemorySource source("abcdefg", 3);
    std::string runs;
    for (;;) {
        // Set again on every pass, since peek_bytes overwrites it with the run's length; 10
        // exceeds both the limit and the 7 bytes.
        uint16_t n = 10;
        const char* run = source.peek_bytes(n);
        if (n == 0) break;
        runs += std::string(run, n) + "|";
        // Peeking takes nothing, so without this the loop would see the same run forever.
        source.skip_bytes(n);
    }
    EXPECT_EQ(runs, "abc|def|g|");
    EXPECT_TRUE(source.eof());
}

}  // namespace
