// The Reporter that writes the console lines to one stream and the
// messages to another, with or without the bell, and asks through a
// function given: the program's (the console) and the tests' (memory).
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "engine/core/reporter.h"

class StreamReporter : public Reporter {
public:
    // Takes the question's whole text and returns the key typed.
    using Ask = std::function<int(const char* question)>;

    // terminal: whether the messages go to a terminal (standard error is
    // one), decided by the one who makes the reporter. There failure
    // messages begin with a bell; elsewhere every line ends with a line
    // end, the answered question and the notes too.
    StreamReporter(std::ostream& lines, std::ostream& messages, bool terminal, Ask ask);

    // Progress and end lines that overwrite each other are kept within
    // this many columns (0: no limit), long names shortened in their
    // middle.
    void fit_to(unsigned columns) { columns_ = columns; }

    void begin_progress() override;
    void progress(const std::string& input, const std::string& output,
                  uint32_t line_count) override;
    void end_line(const char* input, const char* output, uint32_t line_count,
                  ConsoleLines lines, bool check) override;
    void nesting(int16_t paren_level) override;
    void gave_up(const char* input, GiveUp why, int read_error, uint32_t line) override;
    void check_differs(const char* input, uint32_t input_line, uint32_t output_line) override;
    void unable_to_split(const char* piece, uint16_t least_length) override;
    void write_error(const char* output, int error) override;
    void cannot_open(const char* name, const char* what, int error) override;
    void onto_itself(const char* input) override;
    void written_earlier(const char* input, const char* output, const char* earlier) override;
    int replace_answer(const char* output) override;
    void skipping(const char* input, const char* output) override;
    void no_answer(const char* input, const char* output) override;
    void kept(const char* input, const char* output) override;

    // The run's count, on the messages' stream.
    void summary(unsigned converted, unsigned not_converted, unsigned skipped);

private:
    const char* opening() const;
    // A progress line still standing gets its end before a message.
    void end_progress();
    // The line end that ends a note off a terminal.
    void end_note();
    // input and output as a line that overwrites another shows them.
    void fit(std::string& input, std::string& output) const;

    std::ostream& lines_;
    std::ostream& messages_;
    bool terminal_;
    Ask ask_;
    unsigned columns_ = 0;
    bool progress_standing_ = false;
    // The end line being made up, kept for the next one.
    std::string line_;
};
