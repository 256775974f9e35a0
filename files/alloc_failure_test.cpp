// What the trees and File do when memory runs out: a chosen nothrow
// allocation fails.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "files/file.h"
#include "files/path_tree.h"
#include "files/string_tree.h"
#include "testsupport/alloc_failure.h"
#include "testsupport/file_codes.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/stream_capture.h"

namespace {

// Makes one chosen allocation fail and checks what follows: StringTree prints a message and
// carries on, PathTree and print_status end the program with code 1, and a File keeps working
// without its buffer. The number given when arming is how many allocations still succeed first.
// The exit tests arm inside EXPECT_EXIT, so the failure stays in the child process; the others
// disarm it themselves before going on.
std::vector<std::string> walked;

int16_t collect(String* s)
{
    walked.emplace_back(s->str());
    return 1;
}

TEST(StringTreeOutOfMemory, RootNodeIsNotMadeAndTheProgramGoesOn)
{
    StringTree tree;
    // Made before the failure is armed, so that the allocation that fails is the tree's own node
    // and not this String.
    auto* s = new String("a.ps");
    {
        StreamCapture err(std::cerr);
        test_alloc::fail_object_new_after(0);
        tree.insert(s);  // not stored; the tree releases it all the same
        test_alloc::disarm();
        EXPECT_EQ(err.str(), "\nMemory allocation failure in StringTree::insert\n");
    }
    EXPECT_EQ(tree.count(), 0);
    walked.clear();
    tree.walk(collect);
    EXPECT_TRUE(walked.empty());
    tree.insert(new String("b.ps"));
    tree.walk(collect);
    // walked was left empty by the walk before, so it needs no clearing here.
    EXPECT_EQ(walked, std::vector<std::string>{"b.ps"});
}

TEST(StringTreeOutOfMemory, LaterNodeIsNotMadeAndTheOthersStay)
{
    StringTree tree;
    tree.insert(new String("a.ps"));
    auto* s = new String("b.ps");
    {
        StreamCapture err(std::cerr);
        test_alloc::fail_object_new_after(0);
        tree.insert(s);
        test_alloc::disarm();
        // The root already holds a.ps, so the failure comes from TreeNode::insert and not, as with
        // an empty tree, from StringTree::insert.
        EXPECT_EQ(err.str(), "\nMemory allocation failure in TreeNode::insert\n");
    }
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
            test_alloc::fail_object_new_after(0);
            PathTree tree(0x21);
        },
        ::testing::ExitedWithCode(1), "^\nMemory allocation failure in PathTree::PathTree\n$");
}

TEST(PathTreeOutOfMemory, NoStringForThePatternEndsTheProgram)
{
    // Built before arming, so the constructor gets its record and the failure falls in insert.
    PathTree tree(0x21);
    EXPECT_EXIT(
        {
            test_alloc::fail_object_new_after(0);
            tree.insert("*.*");
        },
        ::testing::ExitedWithCode(1), "^\nMemory allocation failure in PathTree::insert\\(\\)\n$");
}

TEST(PathTreeOutOfMemory, NoStringForAMatchEndsTheProgram)
{
    ScratchDir dir;
    dir.make_file("a.ps", "");
    std::string pattern = "c:" + dir.path() + "/*.ps";
    PathTree tree(0x21);
    EXPECT_EXIT(
        {
            test_alloc::fail_object_new_after(1);  // the first is the pattern's own String
            tree.insert(pattern.c_str());
        },
        ::testing::ExitedWithCode(1), "^\nMemory allocation failure in PathTree::insert\\(\\)\n$");
}

TEST(FileOutOfMemory, PrintStatusWithoutRoomEndsTheProgram)
{
    File f(nullptr, File::Kind::WRITE, File::Existence::EITHER);
    EXPECT_EXIT(
        {
            test_alloc::fail_array_new_after(0);
            f.print_status();
        },
        ::testing::ExitedWithCode(1), "^\nMemory allocation error in File::print_status\\(\\)\n$");
}

TEST(FileOutOfMemory, WithoutItsOwnBufferAFileStillWorks)
{
    ScratchDir dir;
    std::string name = dir.path() + "/b.ps";
    {
        // out ends with this block, before the file is opened again for reading.
        File out(name.c_str(), File::Kind::WRITE, File::Existence::MUST_BE_NEW);
        ASSERT_EQ(out.status(), File::Status::OPEN);
        // The buffer is made at the first write.
        test_alloc::fail_array_new_after(0);
        out.write_byte('a');
        test_alloc::disarm();
        // Starts at 1 because byte 0 was written above; byte i is 'a' + i % 26, so byte 27 is 'b'.
        for (int i = 1; i < 100000; ++i) out.write_byte(static_cast<char>('a' + i % 26));
    }
    File in(name.c_str(), File::Kind::READ, File::Existence::MUST_EXIST);
    int n = 0;
    for (int c = in.read_byte(); c != -1; c = in.read_byte()) {
        ASSERT_EQ(c, 'a' + n % 26);
        ++n;
    }
    // Catches a file cut short, which the loop alone would accept.
    EXPECT_EQ(n, 100000);
}

}  // namespace
