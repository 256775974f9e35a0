// Whether one of the program's standard streams is a terminal, and how a
// message that reports a failure begins, which depends on it.
#pragma once

// True when the descriptor (0, 1 or 2) is open on a terminal.
bool is_terminal(int fd);

// The opening of every failure message (and of the replace question) on
// standard error: a bell and a line end when the message reaches a
// terminal, the line end alone otherwise (a file, a pipe, or standard error
// caught in memory), so that logs get no bells. The line end takes the
// message off a progress line that may still be open.
const char* message_opening();
