// A name for an open file that has none yet (O_TMPFILE): how an output
// written without a name gets one.
#pragma once

// Links the file that fd holds in under name; 0, or -1 with errno (EEXIST
// where the name is taken: nothing is replaced). Any thread may call it.
int link_held(int fd, const char* name);
