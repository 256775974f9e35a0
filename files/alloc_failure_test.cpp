// What the trees and File do when memory runs out. This program replaces
// the global allocation functions so that a chosen nothrow allocation fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "files/file.h"
#include "files/path_tree.h"
#include "files/scratch_dir.h"
#include "files/string_tree.h"

namespace {

// Counts down nothrow allocations of single objects and of arrays; the one
// that brings a count to zero fails. 0 means never.
int fail_object_at = 0;
int fail_array_at = 0;

bool should_fail(int& countdown) { return countdown > 0 && --countdown == 0; }

void* allocate(std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return should_fail(fail_object_at) ? nullptr : std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return should_fail(fail_array_at) ? nullptr : std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

std::vector<std::string> walked;

int16_t collect(String* s)
{
    walked.emplace_back(s->str());
    return 1;
}

TEST(StringTreeOutOfMemory, RootNodeIsNotMadeAndTheProgramGoesOn)
{
    StringTree tree;
    auto* s = new String("a.ps");
    ::testing::internal::CaptureStderr();
    fail_object_at = 1;
    tree.insert(s);  // not stored; the tree releases it all the same
    fail_object_at = 0;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\a\nMemory allocation failure in StringTree::insert\n");
    EXPECT_EQ(tree.count(), 0);
    walked.clear();
    tree.walk(collect);
    EXPECT_TRUE(walked.empty());
    tree.insert(new String("b.ps"));
    tree.walk(collect);
    EXPECT_EQ(walked, std::vector<std::string>{"b.ps"});
}

TEST(StringTreeOutOfMemory, LaterNodeIsNotMadeAndTheOthersStay)
{
    StringTree tree;
    tree.insert(new String("a.ps"));
    auto* s = new String("b.ps");
    ::testing::internal::CaptureStderr();
    fail_object_at = 1;
    tree.insert(s);
    fail_object_at = 0;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\a\nMemory allocation failure in TreeNode::insert\n");
    tree.insert(new String("c.ps"));
    EXPECT_EQ(tree.count(), 2);
    walked.clear();
    tree.walk(collect);
    EXPECT_EQ(walked, (std::vector<std::string>{"a.ps", "c.ps"}));
}

TEST(PathTreeOutOfMemory, NoRecordEndsTheProgram)
{
    EXPECT_EXIT(
        {
            fail_object_at = 1;
            PathTree tree(0x21);
        },
        ::testing::ExitedWithCode(1), "^\a\nMemory allocation failure in PathTree::PathTree\n$");
}

TEST(PathTreeOutOfMemory, NoStringForThePatternEndsTheProgram)
{
    PathTree tree(0x21);
    EXPECT_EXIT(
        {
            fail_object_at = 1;
            tree.insert("*.*");
        },
        ::testing::ExitedWithCode(1), "^\a\nMemory allocation failure in PathTree::insert\\(\\)\n$");
}

TEST(PathTreeOutOfMemory, NoStringForAMatchEndsTheProgram)
{
    ScratchDir dir;
    dir.make_file("a.ps", "");
    std::string pattern = "c:" + dir.path() + "/*.ps";
    PathTree tree(0x21);
    EXPECT_EXIT(
        {
            fail_object_at = 2;  // the first is the pattern's own String
            tree.insert(pattern.c_str());
        },
        ::testing::ExitedWithCode(1), "^\a\nMemory allocation failure in PathTree::insert\\(\\)\n$");
}

TEST(FileOutOfMemory, PrintStatusWithoutRoomEndsTheProgram)
{
    File f(nullptr, File::Kind::WRITE, File::Existence::EITHER);
    EXPECT_EXIT(
        {
            fail_array_at = 1;
            f.print_status();
        },
        ::testing::ExitedWithCode(1), "^\a\nMemory allocation error in File::print_status\\(\\)\n$");
}

TEST(FileOutOfMemory, WithoutItsOwnBufferAFileStillWorks)
{
    ScratchDir dir;
    std::string name = "c:" + dir.path() + "/b.ps";
    {
        fail_array_at = 1;
        File out(name.c_str(), File::Kind::WRITE, File::Existence::MUST_BE_NEW);
        fail_array_at = 0;
        ASSERT_EQ(out.status(), File::Status::OPEN);
        for (int i = 0; i < 100000; ++i) out.write_byte(static_cast<char>('a' + i % 26));
    }
    File in(name.c_str(), File::Kind::READ, File::Existence::MUST_EXIST);
    int n = 0;
    for (int c = in.read_byte(); c != -1; c = in.read_byte()) {
        ASSERT_EQ(c, 'a' + n % 26);
        ++n;
    }
    EXPECT_EQ(n, 100000);
}

}  // namespace
