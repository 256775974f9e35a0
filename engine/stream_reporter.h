// The Reporter that writes the console lines to one stream and the
// messages to another, with or without the bell, and asks through a
// function given: the program's (the console) and the tests' (memory).
#pragma once

#include <functional>
#include <iosfwd>

#include "engine/reporter.h"

class StreamReporter : public Reporter {
public:
    // Takes the question's whole text and returns the key typed.
    using Ask = std::function<int(const char* question)>;

    // bell: whether failure messages begin with a bell (standard error is
    // a terminal), decided by the one who makes the reporter.
    StreamReporter(std::ostream& lines, std::ostream& messages, bool bell, Ask ask);

    void begin_progress() override;
    void progress(const std::string& input, const std::string& output,
                  uint32_t line_count) override;
    void end_line(const char* input, const char* output, uint32_t line_count,
                  ConsoleLines lines) override;
    void nesting(int16_t paren_level) override;
    void gave_up(const char* input, GiveUp why, int read_error, uint32_t line) override;
    void unable_to_split(const char* piece) override;
    void write_error(const char* output, int error) override;
    void cannot_open(const char* name, const char* what, int error) override;
    void onto_itself(const char* input) override;
    void written_earlier(const char* input, const char* output, const char* earlier) override;
    int replace_answer(const char* output) override;
    void skipping(const char* base) override;

private:
    const char* opening() const;

    std::ostream& lines_;
    std::ostream& messages_;
    bool bell_;
    Ask ask_;
};
