// For the tests: a Reporter that records in memory what the program's
// reporter would write, the console lines apart from the messages, without
// the bell, and answers the replace question from lines given as standard
// input would hold them (each echoed after the question without its line
// end, as from a pipe).
#pragma once

#include <sstream>
#include <string>

#include "engine/cli/stream_reporter.h"

struct RecordedConsole {
    std::ostringstream lines;
    std::ostringstream messages;
    std::string keys;
    size_t next_key = 0;
};

class RecordingReporter : private RecordedConsole, public StreamReporter {
public:
    RecordingReporter() : RecordingReporter(lines, messages) {}
    // Lines and messages into streams of the caller's (one stream for both
    // keeps their order).
    RecordingReporter(std::ostream& lines_to, std::ostream& messages_to)
        : StreamReporter(lines_to, messages_to, false,
                         [this, &messages_to](const char* question) {
                             messages_to << question;
                             if (next_key >= keys.size()) return -1;
                             size_t end = keys.find('\n', next_key);
                             if (end == std::string::npos) end = keys.size();
                             std::string line = keys.substr(next_key, end - next_key);
                             next_key = end + 1;
                             if (!line.empty() && line.back() == '\r') line.pop_back();
                             messages_to << line;
                             if (line.empty()) return int{'\r'};
                             return line.size() == 1 ? int{static_cast<unsigned char>(line[0])} : 0;
                         })
    {
    }

    // The lines that the next questions get, one each (the last one may
    // lack its line end); none left: the end of the input.
    void answer(const std::string& typed)
    {
        keys = typed;
        next_key = 0;
    }
    std::ostringstream& out() { return lines; }
    std::ostringstream& err() { return messages; }
};
