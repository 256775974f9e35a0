// Terminal checks for the standard streams.
#include "host/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

bool is_terminal(int fd)
{
    return ::isatty(fd) == 1;
}

unsigned terminal_columns(int fd)
{
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}
