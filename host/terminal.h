// Whether one of the program's standard streams is a terminal.
#pragma once

// True when the descriptor (0, 1 or 2) is open on a terminal.
bool is_terminal(int fd);

// The width in columns of the terminal on fd; 80 when the system does not
// say.
unsigned terminal_columns(int fd);
