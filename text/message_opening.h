// How a message that reports a failure begins on standard error, for the
// classes below the program that report their own failures (allocation,
// an index out of range).
#pragma once

// Whether the opening rings the bell: set once as the program starts, from
// whether standard error is a terminal. Without it there is no bell.
void set_message_bell(bool bell);

// A bell and a line end when the bell is set, the line end alone otherwise
// (a file, a pipe), so that logs get no bells. The line end takes the
// message off a progress line that may still be open.
const char* message_opening();
// The same for a bell given.
const char* message_opening(bool bell);
