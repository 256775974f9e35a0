/*
 * Checks how the list's operations move its cursor, what they return and what they leave stored. A
 * probe subclass builds short lists of one-letter Strings, sets the cursor directly and walks the
 * chain itself, so a check does not lean on the operation it judges. A table drives one
 * parameterized test from starting state through one operation to the expected end state; the
 * separate tests cover sequences of calls, copying, callback walks and destruction. The recording
 * callbacks share a global vector, which a test clears before each recorded walk.
 */
#include "args/list1.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "testsupport/stream_capture.h"
#include "text/string.h"

namespace {

// No node has this index, so put_cursor(none) matches nothing and leaves the cursor null.
const int none = -1;

// Opens the list's links to the tests: where the cursor stands, and putting
// it anywhere without going through the operations under test.
class ListProbe : public List1 {
public:
    using List1::head;
    using List1::tail;

    // Filling goes through add, which leaves the cursor on the last element; a test that needs
    // another start must call put_cursor. With n = 3 the list holds a, b, c.
    explicit ListProbe(int n)
    {
        for (int i = 0; i < n; ++i) add(String(1, static_cast<char>('a' + i)));
    }

    // Compares addresses and never follows the cursor, so a cursor left on a removed node shows as
    // -2 instead of being read through.
    int cursor_index() const
    {
        int i = 0;
        for (const QueueNode* p = head; p != nullptr; p = p->link, ++i) {
            if (p == cursor) return i;
        }
        return cursor == nullptr ? none : -2;  // -2: the cursor is on no node of the list
    }

    // An index outside the list leaves the cursor on none, because it is cleared before the
    // search.
    void put_cursor(int index)
    {
        cursor = nullptr;
        QueueNode* p = head;
        for (int i = 0; p != nullptr; p = p->link, ++i) {
            if (i == index) cursor = p;
        }
    }

    // With one-letter elements, a position in the result is also the element's index.
    std::string contents() const
    {
        std::string all;
        for (const QueueNode* p = head; p != nullptr; p = p->link) all += p->item->str();
        return all;
    }

    // Recounts the chain from head and compares it with the stored links. For an empty list last
    // stays null, so a tail still pointing at a removed node fails here.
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
        EXPECT_NE(cursor_index(), -2);
    }
};

std::string text(const String& s) { return std::string(s.str(), s.length()); }

const char* const out_of_range = "\nWARNING:  Index out of range in List1::operator []\n";

using Operation = String (*)(ListProbe&);

// One row: the state before, one operation, and everything expected to hold after it.
struct CursorCase {
    const char* name;
    int size;         // the list holds the first `size` of a, b, c, d
    int cursor;       // where the cursor stands before, or none
    Operation op;
    const char* result;
    int cursor_after;
    const char* contents_after;
    bool warns;       // the out-of-range warning appears on std::cerr
};

// These wrappers give the operations one signature, so that a table row can hold any of them, the
// indexed reads included. The list comes by reference because the test inspects its cursor
// afterwards.
String op_first(ListProbe& l) { return l.first(); }
String op_last(ListProbe& l) { return l.last(); }
String op_current(ListProbe& l) { return l.current(); }
String op_next(ListProbe& l) { return l.next(); }
String op_step(ListProbe& l) { return l.step(); }
String op_prev(ListProbe& l) { return l.prev(); }
String op_take(ListProbe& l) { return l.take(); }
String op_index0(ListProbe& l) { return l[0]; }
String op_index2(ListProbe& l) { return l[2]; }
String op_index3(ListProbe& l) { return l[3]; }
// 0xFFFF is what -1 becomes as a uint16_t. A full list has 65535 elements and a last index of
// 65534, so this index is out of range for every list.
String op_index_minus1(ListProbe& l) { return l[0xFFFF]; }

// The rows pin down the edges where similar operations differ. On the last of three, next returns
// "c" but step returns an empty String, and both leave the cursor on none. From none, prev goes to
// the last of three but stays on none in a list of one, while take removes a single element but
// nothing from a longer list. A bad index warns and keeps the cursor; on an empty list it is
// silent.
const CursorCase cursor_cases[] = {
    {"first_empty", 0, none, op_first, "", none, "", false},
    {"first_from_none", 3, none, op_first, "a", 0, "abc", false},
    {"first_from_last", 3, 2, op_first, "a", 0, "abc", false},
    {"last_empty", 0, none, op_last, "", none, "", false},
    {"last_from_first", 3, 0, op_last, "c", 2, "abc", false},
    {"last_from_none", 3, none, op_last, "c", 2, "abc", false},
    {"current_empty", 0, none, op_current, "", none, "", false},
    {"current_on_none", 3, none, op_current, "", none, "abc", false},
    {"current_middle", 3, 1, op_current, "b", 1, "abc", false},
    {"next_empty", 0, none, op_next, "", none, "", false},
    {"next_first", 3, 0, op_next, "a", 1, "abc", false},
    {"next_last", 3, 2, op_next, "c", none, "abc", false},
    {"next_on_none", 3, none, op_next, "", none, "abc", false},
    {"step_empty", 0, none, op_step, "", none, "", false},
    {"step_first", 3, 0, op_step, "a", 1, "abc", false},
    {"step_middle", 3, 1, op_step, "b", 2, "abc", false},
    {"step_last", 3, 2, op_step, "", none, "abc", false},
    {"step_on_none", 3, none, op_step, "", none, "abc", false},
    {"step_single", 1, 0, op_step, "", none, "a", false},
    {"prev_empty", 0, none, op_prev, "", none, "", false},
    {"prev_single_on_none", 1, none, op_prev, "", none, "a", false},
    {"prev_single_on_it", 1, 0, op_prev, "", 0, "a", false},
    {"prev_on_none", 3, none, op_prev, "c", 2, "abc", false},
    {"prev_on_first", 3, 0, op_prev, "", 0, "abc", false},
    {"prev_on_last", 3, 2, op_prev, "b", 1, "abc", false},
    {"prev_on_second", 2, 1, op_prev, "a", 0, "ab", false},
    {"index_first", 4, none, op_index0, "a", 0, "abcd", false},
    {"index_middle", 4, 0, op_index2, "c", 2, "abcd", false},
    {"index_last", 4, 1, op_index3, "d", 3, "abcd", false},
    {"index_past_end", 3, 1, op_index3, "", 1, "abc", true},
    {"index_minus_one", 3, none, op_index_minus1, "", none, "abc", true},
    {"index_on_empty", 0, none, op_index2, "", none, "", false},
    {"index_minus_one_on_empty", 0, none, op_index_minus1, "", none, "", false},
    {"take_empty", 0, none, op_take, "", none, "", false},
    {"take_single_on_it", 1, 0, op_take, "a", none, "", false},
    {"take_single_on_none", 1, none, op_take, "a", none, "", false},
    {"take_first", 3, 0, op_take, "a", 0, "bc", false},
    {"take_middle", 3, 1, op_take, "b", 1, "ac", false},
    {"take_last", 3, 2, op_take, "c", none, "ab", false},
    {"take_on_none", 3, none, op_take, "", none, "abc", false},
    {"take_on_none_of_two", 2, none, op_take, "", none, "ab", false},
};

class CursorRules : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorRules, ResultCursorAndContents)
{
    const CursorCase& c = GetParam();
    ListProbe list(c.size);
    list.put_cursor(c.cursor);
    // Stops the case if the starting state is wrong, since the later checks would then say nothing
    // about the operation.
    ASSERT_EQ(list.cursor_index(), c.cursor);

    StreamCapture err(std::cerr);
    String result = c.op(list);
    std::string said = err.str();

    EXPECT_EQ(text(result), c.result);
    EXPECT_EQ(list.cursor_index(), c.cursor_after);
    EXPECT_EQ(list.contents(), c.contents_after);
    // Each element is one letter, so the expected text's size is also the expected element count.
    EXPECT_EQ(list.length(), std::string(c.contents_after).size());
    // The whole captured text is compared, so an unexpected message fails a row that should be
    // silent.
    EXPECT_EQ(said, c.warns ? out_of_range : "");
    list.expect_sound();
}

// A case shows as its name, in a failure's report too.
void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

// GoogleTest needs a distinct name for each case, so a new row must not reuse one.
INSTANTIATE_TEST_SUITE_P(List1, CursorRules, ::testing::ValuesIn(cursor_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(List1, StartsEmptyWithTheCursorOnNone)
{
    ListProbe list(0);
    EXPECT_EQ(list.cursor_index(), none);
    EXPECT_EQ(list.length(), 0);
    list.expect_sound();
}

// After the third add, next returns "c" and steps off the end; the call after that returns an
// empty String instead of starting over.
TEST(List1, AddPutsTheCursorOnTheNewElement)
{
    ListProbe list(0);
    list.add(String("a"));
    EXPECT_EQ(list.cursor_index(), 0);
    list.add(String("b"));
    list.add(String("c"));
    EXPECT_EQ(list.cursor_index(), 2);
    EXPECT_EQ(text(list.current()), "c");
    EXPECT_EQ(text(list.next()), "c");
    EXPECT_EQ(list.cursor_index(), none);
    EXPECT_EQ(text(list.next()), "");
}

// first leaves the cursor on "a", and next returns the current element before moving, so "a" comes
// twice. Five calls of next then give a, b, c and two empty Strings.
TEST(List1, FirstThenNextReturnsTheFirstElementTwice)
{
    ListProbe list(3);
    std::vector<std::string> seen{text(list.first())};
    for (int i = 0; i < 5; ++i) seen.push_back(text(list.next()));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "a", "b", "c", "", ""}));
}

TEST(List1, IndexLeavesTheCursorForCurrentAndNext)
{
    ListProbe list(4);
    EXPECT_EQ(text(list[2]), "c");
    EXPECT_EQ(text(list.current()), "c");
    EXPECT_EQ(text(list.next()), "c");
    EXPECT_EQ(list.cursor_index(), 3);
}

// The tail must follow a removal at the end, or the next add would link the
// new element to a freed node.
TEST(List1, AddAfterTakingTheLastElementLinksBehindTheNewLast)
{
    ListProbe list(3);
    list.put_cursor(2);
    EXPECT_EQ(text(list.take()), "c");
    // Two elements remain, so the node after head must be the last.
    EXPECT_EQ(list.tail, list.head->link);
    list.add(String("d"));
    EXPECT_EQ(list.contents(), "abd");
    EXPECT_EQ(list.cursor_index(), 2);
    list.expect_sound();
}

// Queue's own take would return "a" from the head; getting "b" shows that the call reaches the
// override that removes at the cursor.
TEST(List1, TakeWorksThroughAQueueReference)
{
    ListProbe list(3);
    list.put_cursor(1);
    Queue& q = list;
    EXPECT_EQ(text(q.take()), "b");
    EXPECT_EQ(list.contents(), "ac");
    EXPECT_EQ(list.cursor_index(), 1);
}

TEST(List1, TakingAtTheCursorEmptiesTheList)
{
    ListProbe list(4);
    // Needed for the loop to end: construction leaves the cursor on "d", and taking that moves it
    // to none, where take removes nothing while three elements remain.
    list.first();
    std::string taken;
    while (list.length() > 0) {
        taken += text(list.take());
        list.expect_sound();
    }
    EXPECT_EQ(taken, "abcd");
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.cursor_index(), none);
}

TEST(List1, ReadsHandOutCopies)
{
    ListProbe list(3);
    String s("zz");
    list.add(s);
    s[0] = 'y';
    EXPECT_EQ(text(list.last()), "zz");

    String got = list.first();
    got[0] = 'Q';
    // Both this append and the assignment below change only a temporary copy; the index also moves
    // the cursor to "b", which current then returns.
    list[1].append("more");
    list.current()[0] = 'R';
    EXPECT_EQ(list.contents(), "abczz");
}

// Global because an ItemFunction is a plain function pointer and has no argument for a test's own
// data.
std::vector<std::string> visited;

int16_t record(String** item)
{
    visited.push_back((*item)->str());
    return 1;
}

// Records before it decides, so the "c" that stops the walk is among the visited elements.
int16_t record_until_c(String** item)
{
    visited.push_back((*item)->str());
    return (*item)->str()[0] == 'c' ? 0 : 1;
}

int16_t double_up(String** item)
{
    (*item)->append((*item)->str());
    return 1;
}

// The function may also put a String of its own in the node's place.
int16_t replace_with_x(String** item)
{
    // The node owns its String, so the old one must be deleted before its pointer is overwritten.
    // The replacement must come from new, because the list later deletes it.
    delete *item;
    *item = new String("x");
    return 1;
}

TEST(List1, ForEachStopsWhereTheFunctionSaysSo)
{
    ListProbe list(4);
    visited.clear();
    list.for_each(record_until_c);
    EXPECT_EQ(visited, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(list.cursor_index(), 2);
}

// Starting with the cursor on "b" shows that the walk begins at the head and not at the cursor.
TEST(List1, ForEachVisitsAllAndEndsOnNone)
{
    ListProbe list(3);
    list.put_cursor(1);
    visited.clear();
    list.for_each(record);
    EXPECT_EQ(visited, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(list.cursor_index(), none);

    ListProbe empty(0);
    visited.clear();
    empty.for_each(record);
    EXPECT_TRUE(visited.empty());
}

TEST(List1, ForEachReachesTheStoredElements)
{
    ListProbe list(3);
    list.for_each(double_up);
    EXPECT_EQ(list.contents(), "aabbcc");
    list.for_each(replace_with_x);
    EXPECT_EQ(list.contents(), "xxx");
    EXPECT_EQ(text(list[1]), "x");
}

TEST(List1, ApplyLeavesTheCursorWhereItWas)
{
    for (int at : {none, 0, 1, 2}) {
        ListProbe list(3);
        list.put_cursor(at);
        list.apply(double_up);
        EXPECT_EQ(list.contents(), "aabbcc");
        EXPECT_EQ(list.cursor_index(), at);
    }
    // The walk stops on "c", index 2, while the cursor stands on 3, so an early stop must leave it
    // alone too; for_each would have moved it to 2.
    ListProbe list(4);
    list.put_cursor(3);
    visited.clear();
    list.apply(record_until_c);
    EXPECT_EQ(visited, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(list.cursor_index(), 3);
}

// Destroying a list releases every String, wherever its cursor stands; the
// sanitizer run reports any leak.
TEST(List1, DestructionReleasesEverything)
{
    for (int at : {none, 0, 2, 3}) {
        ListProbe list(4);
        list.put_cursor(at);
    }
    // Deleting through the base pointer runs List1's destructor because Queue's is virtual.
    Queue* q = new List1;
    q->add(String("a"));
    q->add(String("b"));
    delete q;
}

}  // namespace
