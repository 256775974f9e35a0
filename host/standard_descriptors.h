// Standard input, output and error made valid before anything else is
// opened, so that no file the program opens takes their place.
#pragma once

#include "files/file_id.h"

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (a file
// opened later would get the number: its first byte would answer a
// question, or messages would go into an output). False when that fails.
bool open_closed_standard_descriptors();

// True when standard output is the very regular file that standard input
// reads (norvo - - < x.ps >> x.ps): a filter would read what it writes.
bool output_is_input();

// True when standard output is the file id, a regular file a filter reads.
bool output_is_file(const FileId& id);

// Where fd writes into a pipe, waits until its reader has taken every byte
// in it, or until most_ms milliseconds have passed (false then): a filter
// about to end lets its reader have its last lines first (cupsd, which may
// otherwise see the filter end before it reads the reason it gave).
bool wait_until_read(int fd, int most_ms);
