// What the conversion of a file, the file's road and the driver say: the
// one way they reach the console. The program's reporter formats each
// message on the console; with files side by side a file's reporter keeps
// them to be said in its turn; the tests' reporter records them.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/message.h"

// The answer to the replace question.
struct Answer {
    enum class Kind : uint8_t {
        yes,      // replace the output
        no,       // keep it: the file is skipped
        unclear,  // neither, off a terminal: the file is skipped, typed names it
        none,     // the end of the input came first
    };
    Kind kind = Kind::none;
    std::string typed;  // an unclear answer as it was typed, its line end left out
};

class Reporter {
public:
    virtual ~Reporter() = default;

    // Says message; its texts are valid for the call only.
    virtual void say(const Message& message) = 0;
    // Asks question (Say::replace_question) and returns the answer.
    virtual Answer ask(const Message& question) = 0;
};
