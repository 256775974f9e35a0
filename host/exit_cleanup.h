// What must not outlive a program that a signal or an early exit ends: the
// temporary files outputs are being written into, one for each file being
// converted at once, the outputs that files converted side by side put
// in place ahead of their turn, and what a filter wrote in place into the
// file that standard output is. Their paths are Norvo's one program-wide
// state, since a signal handler can reach nothing else.
#pragma once

#include <sys/types.h>

#include <cstdint>

class ExitCleanup {
public:
    // How many temporary files can be pending at once.
    static constexpr int slots = 1024;

    // Once, at the start: every ending signal (see ending_signals) first
    // removes the temporary files and then ends the program as it would have
    // (one that is ignored stays ignored); so does exit(). SIGXFSZ is
    // ignored, so that a file grown past the size limit is a write error.
    static void install();

    // Creates path, which must not exist (O_EXCL), for writing with mode
    // (less the umask; the output check reads it back), holds it as in use
    // (hold_as_in_use, so that no later run takes it for a leftover) and
    // makes it a file to remove, held in slot; the descriptor, or -1 with
    // errno (EBUSY when every slot is taken, EINTR once the program is
    // ending). No signal comes between them. Any thread may call it, and
    // the calls below for its own slot.
    static int create(const char* path, mode_t mode, int& slot);
    // The same for a file that fd holds without a name: held as in use,
    // then linked in under path, which must not exist; false with errno
    // (EEXIST where path is taken).
    static bool name(int fd, const char* path, int& slot);
    // Makes path, which is to name the file of this device and inode (an
    // output linked in ahead of its turn), a file to remove too, held in
    // slot, but only while the name leads to that file: one that came there
    // meanwhile stays. False, with errno as for create(), when it cannot be
    // held. The same three calls below end it (remove() without the check:
    // the caller looks itself).
    static bool hold_placed(const char* path, uint64_t device, uint64_t inode, int& slot);
    // The file has been put in its place: nothing to remove any more.
    static void release(int slot);
    // Removes the file now.
    static void remove(int slot);
    // How many slots hold a file.
    static int pending();

    // The regular file open as fd is to be cut back to length bytes, as it
    // was before the program wrote into it (one such file a program); until
    // keep_written(), a signal or exit() does so.
    static void hold_written(int fd, int64_t length);
    // What was written into it stays.
    static void keep_written();
};
