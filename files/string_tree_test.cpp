#include "files/string_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// What the callbacks saw, in order.
std::vector<const String*> seen;
std::vector<std::string> seen_text;
size_t stop_after = 0;  // 0: never stop

int16_t record(String* s)
{
    seen.push_back(s);
    seen_text.emplace_back(s->str());
    return stop_after && seen.size() == stop_after ? 0 : 1;
}

void reset_record()
{
    seen.clear();
    seen_text.clear();
    stop_after = 0;
}

// A String that counts how many of its kind are alive.
int alive = 0;
struct CountedString : String {
    explicit CountedString(const char* s) : String(s) { ++alive; }
    ~CountedString() override { --alive; }
};

std::string name_of(unsigned i)
{
    char text[16];
    std::snprintf(text, sizeof text, "n%06u", i);
    return text;
}

class StringTreeTest : public ::testing::Test {
protected:
    void SetUp() override { reset_record(); }
    void TearDown() override { reset_record(); }
};

TEST_F(StringTreeTest, WalkHandsOutAscendingByteOrder)
{
    StringTree tree;
    for (const char* s : {"b.ps", "a.ps", "c.ps", "B.PS", "a", "a.ps.bak", "\xe9.ps", ""})
        tree.insert(new String(s));
    tree.walk(record);
    EXPECT_EQ(seen_text, (std::vector<std::string>{"", "B.PS", "a", "a.ps", "a.ps.bak", "b.ps", "c.ps",
                                                   "\xe9.ps"}));
    EXPECT_EQ(tree.count(), 8);
}

// The callable carries its caller's context: each call sees it, and what
// one call leaves there the next finds.
TEST_F(StringTreeTest, WalkHandsEachStringToACallableWithItsContext)
{
    StringTree tree;
    for (const char* s : {"b", "c", "a"}) tree.insert(new String(s));
    std::string joined;
    const std::string separator = "+";
    tree.walk([&joined, &separator](String* s) {
        if (!joined.empty()) joined += separator;
        joined += s->str();
        return static_cast<int16_t>(joined.size() < 3 ? 1 : 0);
    });
    EXPECT_EQ(joined, "a+b");
}

TEST_F(StringTreeTest, EqualStringsAreAllKeptInInsertionOrder)
{
    StringTree tree;
    std::vector<const String*> copies;
    // Enough of them, among other keys, for the tree to rotate around them.
    for (int round = 0; round < 50; ++round) {
        tree.insert(new String(name_of(100 - round).c_str()));
        auto* same = new String("same");
        copies.push_back(same);
        tree.insert(same);
        tree.insert(new String(name_of(200 + round).c_str()));
    }
    EXPECT_EQ(tree.count(), 150);
    tree.walk(record);
    std::vector<const String*> handed_out;
    for (const String* s : seen) {
        if (*s == "same") handed_out.push_back(s);
    }
    EXPECT_EQ(handed_out, copies);
    EXPECT_TRUE(std::is_sorted(seen_text.begin(), seen_text.end()));
}

TEST_F(StringTreeTest, OrderHoldsForSortedReversedAndShuffledInput)
{
    const unsigned n = 5000;
    std::vector<unsigned> sorted(n);
    for (unsigned i = 0; i < n; ++i) sorted[i] = i;
    std::vector<unsigned> reversed(sorted.rbegin(), sorted.rend());
    std::vector<unsigned> shuffled = sorted;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));

    for (const auto* order : {&sorted, &reversed, &shuffled}) {
        reset_record();
        StringTree tree;
        for (unsigned i : *order) tree.insert(new String(name_of(i).c_str()));
        tree.walk(record);
        ASSERT_EQ(seen_text.size(), n);
        for (unsigned i = 0; i < n; ++i) ASSERT_EQ(seen_text[i], name_of(i));
        // Balanced: the height stays logarithmic even for sorted input.
        EXPECT_LE(tree.height(), static_cast<int>(1.45 * std::log2(n + 2.0)));
    }
}

// Runs in order go in at the tree's ends, the rest from the root: in every
// mix of the two, with names equal to the first or the last among them,
// the walk hands them out as a stable sort orders them.
TEST_F(StringTreeTest, RunsAtTheEndsAndBetweenKeepTheOrder)
{
    std::vector<unsigned> rising, falling, zigzag, runs;
    for (unsigned i = 0; i < 300; ++i) {
        rising.push_back(i / 3);          // each name three times
        falling.push_back(100 - i / 3);
        zigzag.push_back(i % 2 == 0 ? 500 + i : 500 - i);
    }
    std::mt19937 random(11);
    for (unsigned k = 0; k < 40; ++k) {
        const unsigned from = random() % 100, length = random() % 12;
        const bool up = random() % 2 == 0;
        for (unsigned i = 0; i < length; ++i) runs.push_back(up ? from + i : from - i % (from + 1));
        runs.push_back(random() % 100);
    }
    for (const auto* order : {&rising, &falling, &zigzag, &runs}) {
        reset_record();
        StringTree tree;
        std::vector<std::pair<std::string, const String*>> expected;
        for (unsigned i : *order) {
            auto* s = new String(name_of(i).c_str());
            expected.emplace_back(name_of(i), s);
            tree.insert(s);
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        tree.walk(record);
        ASSERT_EQ(seen.size(), expected.size());
        for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], expected[i].second) << "at " << i;
        EXPECT_LE(tree.height(), static_cast<int>(1.45 * std::log2(order->size() + 2.0)));
        tree.clear();
        tree.insert(new String("again"));
        reset_record();
        tree.walk(record);
        EXPECT_EQ(seen_text, std::vector<std::string>{"again"});
    }
}

TEST_F(StringTreeTest, CallbackReturningZeroEndsTheWalk)
{
    StringTree tree;
    for (const char* s : {"d", "b", "a", "c", "e"}) tree.insert(new String(s));
    stop_after = 2;
    tree.walk(record);
    EXPECT_EQ(seen_text, (std::vector<std::string>{"a", "b"}));
    // A new walk starts afresh.
    reset_record();
    tree.walk(record);
    EXPECT_EQ(seen_text.size(), 5u);
}

TEST_F(StringTreeTest, EmptyTreeWalksNothing)
{
    StringTree tree;
    tree.walk(record);
    EXPECT_TRUE(seen.empty());
}

// Each walk has its own flag: a 0 inside a walk started from a callback
// ends that inner walk alone, and a completed inner walk leaves the outer
// one as it was; a 0 from the outer callback after an inner walk still ends
// the outer one.
StringTree* inner_tree = nullptr;
std::vector<std::string> outer_seen;
int16_t stop_at_first_inner(String*) { return 0; }
int16_t go_on_inner(String*) { return 1; }
WalkCallback inner_callback = nullptr;

int16_t outer(String* s)
{
    outer_seen.emplace_back(s->str());
    if (outer_seen.size() == 2) inner_tree->walk(inner_callback);
    return 1;
}

TEST_F(StringTreeTest, NestedWalksEndByTheirOwnCallbacks)
{
    StringTree tree;
    for (const char* s : {"a", "b", "c", "d"}) tree.insert(new String(s));
    StringTree inner;
    for (const char* s : {"x", "y"}) inner.insert(new String(s));
    inner_tree = &inner;

    outer_seen.clear();
    inner_callback = stop_at_first_inner;
    tree.walk(outer);
    EXPECT_EQ(outer_seen, (std::vector<std::string>{"a", "b", "c", "d"}));

    outer_seen.clear();
    inner_callback = go_on_inner;
    tree.walk(outer);
    EXPECT_EQ(outer_seen, (std::vector<std::string>{"a", "b", "c", "d"}));

    // The same tree walked from inside its own walk, the inner walk stopped
    // at once: the outer walk goes on; the outer stop still stops it.
    std::vector<std::string> seen_outer;
    std::vector<std::string> seen_inner;
    tree.walk([&](String* s) {
        seen_outer.emplace_back(s->str());
        if (seen_outer.size() == 1) {
            tree.walk([&](String* t) {
                seen_inner.emplace_back(t->str());
                return static_cast<int16_t>(0);
            });
        }
        return static_cast<int16_t>(seen_outer.size() < 3 ? 1 : 0);
    });
    EXPECT_EQ(seen_outer, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(seen_inner, (std::vector<std::string>{"a"}));
    inner_tree = nullptr;
}

TEST_F(StringTreeTest, Contains)
{
    StringTree tree;
    String probe("b.ps");
    EXPECT_EQ(tree.contains(&probe), 0);
    for (unsigned i = 0; i < 300; ++i) tree.insert(new String(name_of(i * 2).c_str()));
    tree.insert(new String("b.ps"));
    EXPECT_EQ(tree.contains(&probe), 1);
    for (unsigned i = 0; i < 600; ++i) {
        String s(name_of(i).c_str());
        EXPECT_EQ(tree.contains(&s), i % 2 == 0 ? 1 : 0) << i;
    }
    String prefix("b.p");
    String longer("b.ps ");
    EXPECT_EQ(tree.contains(&prefix), 0);
    EXPECT_EQ(tree.contains(&longer), 0);
}

TEST_F(StringTreeTest, ClearAndDestructionDestroyEveryString)
{
    alive = 0;
    {
        StringTree tree;
        for (unsigned i = 0; i < 1000; ++i) tree.insert(new CountedString(name_of(i % 37).c_str()));
        EXPECT_EQ(alive, 1000);
        tree.clear();
        EXPECT_EQ(alive, 0);
        EXPECT_EQ(tree.count(), 0);
        EXPECT_EQ(tree.height(), 0);
        tree.walk(record);
        EXPECT_TRUE(seen.empty());
        // Usable again after clear.
        tree.insert(new CountedString("again"));
        tree.insert(new CountedString("again"));
        EXPECT_EQ(alive, 2);
        EXPECT_EQ(tree.count(), 2);
    }
    EXPECT_EQ(alive, 0);
}

TEST_F(StringTreeTest, CountSaturatesAt65535)
{
    StringTree tree;
    const unsigned n = 70000;
    for (unsigned i = 0; i < n; ++i) tree.insert(new String(name_of(i).c_str()));
    EXPECT_EQ(tree.count(), 65535);
    // Everything is still there.
    tree.walk(record);
    EXPECT_EQ(seen.size(), n);
    String last(name_of(n - 1).c_str());
    EXPECT_EQ(tree.contains(&last), 1);
}

}  // namespace
