// What the conversion of a file, the file's road and the driver say: the
// one way they reach the console. The program's reporter formats each
// message on the console; with files side by side a file's reporter keeps
// them to be said in its turn; the tests' reporter records them.
#pragma once

#include "engine/core/message.h"

class Reporter {
public:
    virtual ~Reporter() = default;

    // Says message; its texts are valid for the call only.
    virtual void say(const Message& message) = 0;
    // Asks question (Say::replace_question) and returns the key typed, -1
    // at the end of the input.
    virtual int ask(const Message& question) = 0;
};
