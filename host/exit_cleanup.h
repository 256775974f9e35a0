// What must not outlive a program that a signal or an early exit ends: the
// temporary file an output is being written into. Its path is Norvo's one
// program-wide state, since a signal handler can reach nothing else.
#pragma once

#include <sys/types.h>

class ExitCleanup {
public:
    // Once, at the start: every ending signal (see ending_signals) first
    // removes the temporary file and then ends the program as it would have
    // (one that is ignored stays ignored); so does exit(). SIGXFSZ is
    // ignored, so that a file grown past the size limit is a write error.
    static void install();

    // Creates path, which must not exist (O_EXCL), for writing with mode
    // (less the umask; read back by the output check) and makes it the file
    // to remove; the descriptor, or
    // -1 with errno. No signal comes between the two. One at a time.
    static int create(const char* path, mode_t mode);
    // The file has been put in its place: nothing to remove any more.
    static void release();
    // Removes the file now.
    static void remove();
};
