// What one file argument came to in the expansion: names stored, or why it
// named no file that can be converted.
#pragma once

enum class Match {
    stored,         // at least one name went into the tree
    none,           // nothing of that name, or nothing the pattern matches
    directory,      // a name without wildcards that is a directory
    fifo,           // ... a FIFO
    device,         // ... a character or block device
    socket,         // ... a socket
    dangling_link,  // ... a symbolic link whose target does not exist
    unreadable,     // ... a file this user may not read
    too_long,       // longer than the system allows for a path or a name
};
