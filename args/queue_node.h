// One link of a Queue: the node's own copy of a String and the node after it.
#pragma once

#include <cstdlib>
#include <iostream>
#include <new>

#include "text/message_opening.h"
#include "text/string.h"

struct QueueNode {
    QueueNode* link;
    String* item;  // owned; the Queue that holds the node destroys it

    // The copy is made with a non-throwing new, so that running out of memory
    // ends the program with a message instead of an exception nobody catches.
    explicit QueueNode(const String& s) : link(nullptr), item(new (std::nothrow) String(s))
    {
        if (item == nullptr) {
            std::cerr << message_opening() << "Memory allocation error in QueueNode ctor" << std::endl;
            std::exit(1);
        }
    }
};
