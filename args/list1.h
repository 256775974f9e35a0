// A Queue of Strings with a cursor on a current element: indexed access and
// stepping forward and back. Every read returns a copy of the stored String.
#pragma once

#include <cstdint>

#include "args/queue.h"
#include "text/string.h"

// Called with the address of a node's item, through which the stored String
// itself is reached; returns nonzero to go on, 0 to stop.
using ItemFunction = int16_t (*)(String** item);

class List1 : public Queue {
public:
    List1();
    ~List1() override;

    // Appends a copy of s and puts the cursor on it.
    void add(const String& s) override;
    // Removes the cursor element and returns it; the cursor moves to the
    // element that followed it.
    String take() override;

    String first();
    String last();
    String current();
    String next();
    String step();
    String prev();
    String operator[](uint16_t index);

    // Visits the stored elements from the first; the cursor is left on the
    // element for which fn returned 0, or on none after a complete walk.
    void for_each(ItemFunction fn);
    // Visits the stored elements as for_each does, but leaves the cursor
    // where it was, so a list read through its cursor is not disturbed.
    void apply(ItemFunction fn);

protected:
    QueueNode* cursor;

private:
    QueueNode* predecessor(const QueueNode* node) const;
};
