// List1: the cursor rules of every read and of removal at the cursor.
#include "args/list1.h"

#include <iostream>

#include "text/message_opening.h"

List1::List1() : cursor(nullptr) {}

List1::~List1()
{
    cursor = nullptr;
}

void List1::add(const String& s)
{
    Queue::add(s);
    cursor = tail;
}

String List1::take()
{
    if (count == 0) return String();
    if (count == 1 || cursor == head) {
        if (cursor != nullptr) cursor = cursor->link;
        return Queue::take();
    }
    // With the cursor on none there is nothing to remove.
    if (cursor == nullptr) return String();
    QueueNode* before = predecessor(cursor);
    String copy(*cursor->item);
    before->link = cursor->link;
    discard(cursor);
    cursor = before->link;
    if (cursor == nullptr) tail = before;
    --count;
    return copy;
}

String List1::first()
{
    if (count == 0) return String();
    cursor = head;
    return *cursor->item;
}

String List1::last()
{
    if (count == 0) return String();
    cursor = tail;
    return *cursor->item;
}

String List1::current()
{
    if (cursor == nullptr) return String();
    return *cursor->item;
}

String List1::next()
{
    if (cursor == nullptr) return String();
    String copy(*cursor->item);
    cursor = cursor->link;
    return copy;
}

String List1::step()
{
    if (cursor == nullptr || cursor->link == nullptr) {
        cursor = nullptr;
        return String();
    }
    String copy(*cursor->item);
    cursor = cursor->link;
    return copy;
}

String List1::prev()
{
    if (count < 2 || cursor == head) return String();
    cursor = predecessor(cursor);
    return *cursor->item;
}

String List1::operator[](uint16_t index)
{
    if (count == 0) return String();
    if (index >= count) {
        std::cerr << message_opening() << "WARNING:  Index out of range in List1::operator []" << std::endl;
        return String();
    }
    cursor = head;
    for (uint16_t i = 0; i < index; ++i) cursor = cursor->link;
    return *cursor->item;
}

void List1::for_each(ItemFunction fn)
{
    for (cursor = head; cursor != nullptr; cursor = cursor->link) {
        if (fn(&cursor->item) == 0) return;
    }
}

void List1::apply(ItemFunction fn)
{
    QueueNode* kept = cursor;
    for_each(fn);
    cursor = kept;
}

// The node whose link is the given one; from none, that is the last node.
// The node must not be the head.
QueueNode* List1::predecessor(const QueueNode* node) const
{
    QueueNode* p = head;
    while (p->link != node) p = p->link;
    return p;
}
