// WordSieve: every word added passes; words of another first byte or length
// are told apart at once, the empty word among them.
#include "engine/data/word_sieve.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WordSieve, HoldsEveryWordAddedAndTellsOthersByFirstByteAndLength)
{
    WordSieve sieve{"image", "cvx", "load"};
    const std::string long_name(40, 'q');
    sieve.add(long_name);
    for (const char* w : {"image", "cvx", "load"}) EXPECT_TRUE(sieve.may_hold(w)) << w;
    EXPECT_TRUE(sieve.may_hold(long_name));
    EXPECT_TRUE(sieve.may_hold(std::string(33, 'q'))) << "lengths from 31 on share a place";
    EXPECT_TRUE(sieve.may_hold("cvn")) << "the same first byte and length";
    for (const char* w : {"c", "l", "images", "imag", "Tj", "0", "cvxx", ""}) EXPECT_FALSE(sieve.may_hold(w)) << w;
    sieve.add("");
    EXPECT_TRUE(sieve.may_hold(""));
    EXPECT_FALSE(sieve.may_hold("a"));
}

TEST(WordSieve, IsMadeAtCompileTime)
{
    static constexpr WordSieve fixed{"currentfile"};
    static_assert(fixed.may_hold("currentfile"));
    static_assert(!fixed.may_hold("current"));
    SUCCEED();
}

}  // namespace
