// For the tests: a Reporter that records what is said, as a list of the
// messages and as the texts that the program's reporter would write for
// them, the console lines apart from the messages, without the bell; it
// answers the replace question from lines given as standard input would
// hold them (each echoed after the question without its line end, as from
// a pipe).
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "engine/cli/stream_reporter.h"
#include "engine/core/held_message.h"

struct RecordedConsole {
    std::ostringstream lines;
    std::ostringstream messages;
    std::string keys;
    size_t next_key = 0;

    // The next line of the keys given, echoed to echo: the reply a console
    // off a terminal reads from it; none when no line is left.
    Console::Reply next_answer(std::ostream& echo)
    {
        if (next_key >= keys.size()) return Console::Reply{};
        size_t end = keys.find('\n', next_key);
        if (end == std::string::npos) end = keys.size();
        std::string line = keys.substr(next_key, end - next_key);
        next_key = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        echo << line;
        return Console::reply_to_line(line);
    }
};

class RecordingReporter final : private RecordedConsole, public Reporter {
public:
    RecordingReporter() : RecordingReporter(lines, messages) {}
    // Lines and messages into streams of the caller's (one stream for both
    // keeps their order).
    RecordingReporter(std::ostream& lines_to, std::ostream& messages_to)
        : console_(lines_to, messages_to, false, [this, &messages_to](const char* question) {
              messages_to << question;
              return next_answer(messages_to);
          })
    {
    }

    void say(const Message& message) override
    {
        said_.emplace_back(message);
        console_.say(message);
    }
    Answer ask(const Message& question) override
    {
        said_.emplace_back(question);
        return console_.ask(question);
    }

    // The lines that the next questions get, one each (the last one may
    // lack its line end); none left: the end of the input.
    void answer(const std::string& typed)
    {
        keys = typed;
        next_key = 0;
    }
    // Everything said and asked so far, in its order.
    const std::vector<HeldMessage>& said() const { return said_; }
    std::ostringstream& out() { return lines; }
    std::ostringstream& err() { return messages; }

private:
    StreamReporter console_;
    std::vector<HeldMessage> said_;
};
