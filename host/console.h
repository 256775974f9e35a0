// The console's side of a question: on a terminal one key, taken at once
// without waiting for Enter, and echoed (the terminal's modes with it);
// from a pipe or file one line.
#pragma once

class Console {
public:
    // The key, with Enter given as '\r' whatever the terminal sends for it;
    // -1 at the end of the input. Off a terminal the answer is a whole
    // line: '\r' for an empty one, its character for a one-character line,
    // 0 for a longer one.
    int read_key();

    // The same, but question goes to standard error first (with a flush).
    // On a terminal it is written after the terminal has been put into its
    // one-key mode, so that a key typed as soon as the question shows is
    // neither echoed by the terminal itself nor left waiting for a line end.
    int read_key(const char* question);
};
