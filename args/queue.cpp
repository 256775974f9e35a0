// Queue: appending at the tail, removing at the head.
#include "args/queue.h"

#include <cstdlib>
#include <iostream>
#include <new>

#include "text/message_opening.h"

namespace {

[[noreturn]] void add_failure()
{
    std::cerr << message_opening() << "Memory allocation error in Queue::add()" << std::endl;
    std::exit(1);
}

}  // namespace

Queue::Queue() : head(nullptr), tail(nullptr), count(0) {}

// Queue's own take, named explicitly: a derived list's take removes at its
// cursor, but a list is always emptied from the head.
Queue::~Queue()
{
    while (count > 0) Queue::take();
}

// A full counter is treated like a failed allocation: wrapping it to 0 would
// make the Queue forget every element it holds.
void Queue::add(const String& s)
{
    if (count == max_count) add_failure();
    QueueNode* node = new (std::nothrow) QueueNode(s);
    if (node == nullptr) add_failure();
    if (count == 0) {
        head = node;
    } else {
        tail->link = node;
    }
    tail = node;
    ++count;
}

String Queue::take()
{
    if (count == 0) return String();
    String copy(*head->item);
    QueueNode* old = head;
    head = head->link;
    discard(old);
    --count;
    if (count == 0) tail = nullptr;
    return copy;
}

void Queue::discard(QueueNode* node)
{
    delete node->item;
    delete node;
}
