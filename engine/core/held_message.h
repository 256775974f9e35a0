// A Message kept beyond the call that said it: with copies of its texts,
// so that it can be said again later, on any thread.
#pragma once

#include <optional>
#include <string>

#include "engine/core/message.h"

class HeldMessage {
public:
    explicit HeldMessage(const Message& said);

    // The message as it was said, its texts those kept here (valid while
    // this one stands unchanged).
    Message message() const;
    Say kind() const { return said_.kind; }

private:
    Message said_;  // its texts are not read: they were the sayer's
    std::optional<std::string> input_;
    std::optional<std::string> output_;
    std::optional<std::string> text_;
};
