#include "args/queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/alloc_failure.h"
#include "text/string.h"

namespace {

// Opens the Queue's links to the tests, to check its invariants.
class QueueProbe : public Queue {
public:
    using Queue::head;
    using Queue::tail;

    // count matches the chain from head, tail is its last node, and an empty
    // Queue has neither head nor tail.
    void expect_sound() const
    {
        uint16_t reached = 0;
        const QueueNode* last = nullptr;
        for (const QueueNode* p = head; p != nullptr; p = p->link) {
            ++reached;
            last = p;
        }
        EXPECT_EQ(reached, count);
        EXPECT_EQ(last, tail);
        if (count == 0) {
            EXPECT_EQ(head, nullptr);
            EXPECT_EQ(tail, nullptr);
        }
    }
};

std::string text(const String& s) { return std::string(s.str(), s.length()); }

TEST(Queue, StartsEmpty)
{
    QueueProbe q;
    EXPECT_EQ(q.length(), 0);
    q.expect_sound();
    EXPECT_EQ(text(q.take()), "");
    q.expect_sound();
}

TEST(Queue, TakeReturnsElementsInOrderOfAdding)
{
    QueueProbe q;
    for (const char* s : {"one", "two", "", "four"}) q.add(String(s));
    EXPECT_EQ(q.length(), 4);
    q.expect_sound();

    std::vector<std::string> out;
    while (q.length() > 0) {
        out.push_back(text(q.take()));
        q.expect_sound();
    }
    EXPECT_EQ(out, (std::vector<std::string>{"one", "two", "", "four"}));
    EXPECT_EQ(q.head, nullptr);
    EXPECT_EQ(q.tail, nullptr);
    EXPECT_EQ(text(q.take()), "");
    EXPECT_EQ(q.length(), 0);
}

// After the Queue ran empty its tail must not point at a freed node.
TEST(Queue, AddAfterRunningEmptyStartsAFreshChain)
{
    QueueProbe q;
    q.add(String("a"));
    q.add(String("b"));
    q.take();
    q.take();
    q.add(String("c"));
    q.expect_sound();
    EXPECT_EQ(q.head, q.tail);
    q.add(String("d"));
    q.expect_sound();
    EXPECT_EQ(text(q.take()), "c");
    EXPECT_EQ(text(q.take()), "d");
}

TEST(Queue, KeepsCopiesInAndHandsCopiesOut)
{
    Queue q;
    String s("original");
    q.add(s);
    s.append("-changed");
    s[0] = 'X';
    String out = q.take();
    EXPECT_EQ(text(out), "original");

    q.add(String("abc"));
    q.add(String("def"));
    String first = q.take();
    first[0] = 'Z';
    EXPECT_EQ(text(q.take()), "def");
}

// A String may be added from the Queue's own element without harm.
TEST(Queue, AddsACopyOfAnElementItHolds)
{
    QueueProbe q;
    q.add(String("self"));
    q.add(*q.head->item);
    EXPECT_EQ(text(q.take()), "self");
    EXPECT_EQ(text(q.take()), "self");
}

// Destroying a Queue, also through a base pointer, releases every node and
// String it holds; the sanitizer run reports any leak.
TEST(Queue, DestructionReleasesEverything)
{
    {
        Queue q;
        for (int i = 0; i < 100; ++i) q.add(String(static_cast<uint16_t>(i), 'x'));
    }
    Queue* q = new Queue;
    q->add(String("a"));
    q->add(String("b"));
    delete q;
}

TEST(QueueDeathTest, NodeAllocationFailureEndsTheProgram)
{
    EXPECT_EXIT(
        {
            Queue q;
            q.add(String("a"));
            test_alloc::fail_object_new_after(0);
            q.add(String("b"));
        },
        ::testing::ExitedWithCode(1), "^\nMemory allocation error in Queue::add\\(\\)\n$");
}

// The node is allocated first, the copy of the String inside its constructor.
TEST(QueueDeathTest, CopyAllocationFailureEndsTheProgram)
{
    EXPECT_EXIT(
        {
            Queue q;
            test_alloc::fail_object_new_after(1);
            q.add(String("a"));
        },
        ::testing::ExitedWithCode(1), "^\nMemory allocation error in QueueNode ctor\n$");
}

// The 16-bit counter must not wrap to 0 and lose the elements.
TEST(QueueDeathTest, AFullQueueRefusesOneMore)
{
    EXPECT_EXIT(
        {
            Queue q;
            String s("x");
            for (uint32_t i = 0; i < Queue::max_count; ++i) q.add(s);
            if (q.length() != Queue::max_count) std::exit(2);
            q.add(s);
        },
        ::testing::ExitedWithCode(1), "^\nMemory allocation error in Queue::add\\(\\)\n$");
}

}  // namespace
