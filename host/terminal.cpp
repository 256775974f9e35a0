// Terminal checks for the standard streams.
#include "host/terminal.h"

#include <unistd.h>

bool is_terminal(int fd)
{
    return ::isatty(fd) == 1;
}
