// The Reporter that formats each message: the console lines to one stream
// and the messages to another, with or without the bell, and asks through
// a function given: the program's (the console) and the tests' (memory).
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "engine/core/reporter.h"
#include "host/console.h"

class StreamReporter final : public Reporter {
public:
    // Takes the question's whole text and returns the console's reply.
    using Ask = std::function<Console::Reply(const char* question)>;

    // terminal: whether the messages go to a terminal (standard error is
    // one), decided by the one who makes the reporter. There failure
    // messages begin with a bell; elsewhere every line ends with a line
    // end, the answered question and the notes too.
    StreamReporter(std::ostream& lines, std::ostream& messages, bool terminal, Ask ask);

    // Progress and end lines that overwrite each other are kept within
    // this many columns (0: no limit), with the ending they have or may
    // get, long names shortened in their middle.
    void fit_to(unsigned columns) { columns_ = columns; }

    void say(const Message& message) override;
    // Off a terminal the answer gets its line end here, whoever echoed it.
    Answer ask(const Message& question) override;

    // Whether the console failed: the lines (flushed first) or the
    // messages no longer take what is written to them.
    bool failed();

private:
    const char* opening() const;
    // A progress line still standing gets its end before a message; made
    // up again with the line the message names, where it names one.
    void end_progress();
    void end_progress(uint32_t line);
    // The line end that ends a note off a terminal.
    void end_note();
    // "\rinput ==> output (line N" made up in line_, the names fitted to
    // the terminal with room for ending_size more.
    void make_up_line(std::string_view input, std::string_view output, uint32_t line_count,
                      size_t ending_size);
    // line written in one piece and flushed.
    void write_line(const std::string& line);

    void progress(const Message& m);
    void end_line(const Message& m);
    void nesting(const Message& m);
    void gave_up(const Message& m);
    void check_differs(const Message& m);
    void unable_to_split(const Message& m);
    void write_error(const Message& m);
    void cannot_open(const Message& m);
    void onto_itself(const Message& m);
    void written_earlier(const Message& m);
    void skipping(const Message& m);
    void no_answer(const Message& m);
    void kept(const Message& m);
    void unclear_answer(const Message& m);
    void own_output(const Message& m);
    void summary(const Message& m);
    void console_failed();
    // A failure message of the driver's own: its words after the opening.
    void failure(const Message& m);

    std::ostream& lines_;
    std::ostream& messages_;
    bool terminal_;
    Ask ask_;
    unsigned columns_ = 0;
    bool progress_standing_ = false;
    // The names of the progress line standing, as shown.
    std::string progress_input_;
    std::string progress_output_;
    // The progress or end line being made up, kept for the next one.
    std::string line_;
};
