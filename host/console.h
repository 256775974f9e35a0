// The console's side of a question: on a terminal one key, taken at once
// without waiting for Enter, and echoed (the terminal's modes with it);
// from a pipe or file one line.
#pragma once

#include <string>

class Console {
public:
    // The answer to a question whose default is yes.
    struct Reply {
        enum class Kind { yes, no, unclear, none };
        Kind kind = Kind::none;  // none: the end of the input came first
        std::string typed;       // an unclear answer as typed, without its line end
    };

    // A line read as an answer: y, yes, n or no in any case; an empty line
    // is the default, yes; any other line is unclear.
    static Reply reply_to_line(const std::string& line);

    // Writes question (if any) to standard error, with a flush, and reads
    // the answer: on a terminal one key (y, Y or Enter yes, any other key
    // no), from a pipe or file one line (reply_to_line). On a terminal the
    // question is written after the terminal has been put into its one-key
    // mode, so that a key typed as soon as the question shows is neither
    // echoed by the terminal itself nor left waiting for a line end.
    Reply answer(const char* question = nullptr);
};
