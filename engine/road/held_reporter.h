// A Reporter that holds what one file's road says, to be said again in its
// place among the other files' lines: for files converted side by side,
// each on its own thread, whose console must read as if one followed the
// other. The question is handed to a function of the run's.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/held_message.h"
#include "engine/core/reporter.h"

class HeldReporter final : public Reporter {
public:
    // Asks in the file's place and returns the answer (the run's console).
    using Ask = std::function<Answer(const Message& question)>;
    explicit HeldReporter(Ask ask) : ask_(std::move(ask)) {}

    // Says everything held so far to to, in its order, and forgets it.
    void replay(Reporter& to);
    // Forgets everything held so far, unsaid.
    void forget() { held_.clear(); }

    void say(const Message& message) override { held_.emplace_back(message); }
    Answer ask(const Message& question) override { return ask_(question); }

private:
    Ask ask_;
    std::vector<HeldMessage> held_;
};
