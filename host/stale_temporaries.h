// The temporary files that a run of Norvo leaves behind when nothing could
// remove them (SIGKILL, a crash, the machine going down), which a later run
// removes from the directory it writes into.
#pragma once

#include <string>

// Removes from dir (a path; empty: the current directory) each file that
// is a leftover of a run that has ended: a regular file of this user's,
// with one link, named exactly as Norvo names its temporary files, last
// written more than a minute ago, and held as in use by no process (every
// run holds its own so from the moment it makes one). Nothing where dir is
// on a file system not known to be local: a run on another machine may
// hold one there without this machine seeing its lock. How many it
// removed.
int remove_stale_temporaries(const std::string& dir);

// Whether dir is on a file system whose leftovers remove_stale_temporaries
// removes: one known to be local.
bool on_local_file_system(const std::string& dir);
