// A first-in, first-out chain of Strings; it keeps its own copy of each String
// added and hands out copies.
#pragma once

#include <cstdint>

#include "args/queue_node.h"
#include "text/string.h"

class Queue {
public:
    // The most elements a Queue can count in its 16-bit counter.
    static constexpr uint16_t max_count = 0xFFFF;

    Queue();
    virtual ~Queue();
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    // Appends a copy of s after the last element.
    virtual void add(const String& s);
    // Removes the first element and returns a copy of it; empty when none.
    virtual String take();

    uint16_t length() const { return count; }

protected:
    QueueNode* head;
    QueueNode* tail;
    uint16_t count;

    // Destroys a removed node together with the String it owns.
    static void discard(QueueNode* node);
};
