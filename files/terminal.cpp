// Terminal checks for the standard streams and the opening of messages.
#include "files/terminal.h"

#include <unistd.h>

#include <iostream>

namespace {

// Standard error's own buffer, as the program starts. A message written
// while the stream has another one (caught in memory) goes to no terminal.
std::streambuf* const stderr_buffer = std::cerr.rdbuf();

}  // namespace

bool is_terminal(int fd)
{
    return ::isatty(fd) == 1;
}

const char* message_opening()
{
    const bool to_terminal = std::cerr.rdbuf() == stderr_buffer && is_terminal(STDERR_FILENO);
    return to_terminal ? "\a\n" : "\n";
}
