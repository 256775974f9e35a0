// The Reporter of the CUPS filter: what a conversion says becomes the
// lines that cupsd reads on a filter's standard error (filter(7)). The
// reason a job fails comes first, as its one ERROR: line (cupsd keeps the
// first as the job's state message); warnings are WARNING: lines, details
// DEBUG: lines. The texts are the program's own, each message on one line.
#pragma once

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cli/stream_reporter.h"
#include "engine/core/reporter.h"

class CupsReporter final : public Reporter {
public:
    CupsReporter();

    void say(const Message& message) override;
    // A filter asks nothing: there is no one to answer.
    Answer ask(const Message&) override { return Answer{}; }

    // The line count of the converted job's end line.
    uint32_t line_count() const { return line_count_; }
    // Everything said, the reasons first, one prefixed line each.
    void write_lines(std::ostream& out) const;

private:
    // What the program's console reporter writes for m, on one line.
    std::string text_of(const Message& m);
    void gave_up(const Message& m);

    std::ostringstream scratch_;
    StreamReporter texts_;
    std::vector<std::string> errors_;
    std::vector<std::string> warnings_;
    std::vector<std::string> details_;
    uint16_t least_length_ = 0;
    uint32_t line_count_ = 0;
};
