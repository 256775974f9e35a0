// ReusedBlock: a block given back serves the next one of its size on the
// same thread; blocks alive at once are never the same; other threads and
// other sizes get their own.
#include "text/reused_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(ReusedBlock, TheNextBlockOfASizeIsTheOneGivenBack)
{
    char* first = nullptr;
    {
        ReusedBlock block(100000);
        ASSERT_NE(block.get(), nullptr);
        std::memset(block.get(), 'x', 100000);
        first = block.get();
    }
    ReusedBlock again(100000);
    EXPECT_EQ(again.get(), first);
    ReusedBlock other_size(100001);
    EXPECT_NE(other_size.get(), first);
}

// A conversion made inside another (a line converted again at other
// lengths) takes blocks of the same sizes while the outer one holds its
// own; many at once still work, and each is whole.
TEST(ReusedBlock, BlocksAliveAtOnceAreApart)
{
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<ReusedBlock>> alive;
        for (int i = 0; i < 20; ++i) {
            alive.push_back(std::make_unique<ReusedBlock>(70000));
            std::memset(alive.back()->get(), 'a' + i, 70000);
        }
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(alive[i]->get()[0], 'a' + i);
            EXPECT_EQ(alive[i]->get()[69999], 'a' + i);
        }
    }
}

TEST(ReusedBlock, AnotherThreadTakesNoneOfThisThreadsBlocks)
{
    char* given = nullptr;
    {
        ReusedBlock block(90000);
        given = block.get();
    }
    char* taken = nullptr;
    std::thread([&] {
        ReusedBlock block(90000);
        taken = block.get();
    }).join();
    EXPECT_NE(taken, given);
    ReusedBlock here(90000);
    EXPECT_EQ(here.get(), given);
}

}  // namespace
