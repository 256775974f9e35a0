// How a run's temporary files are known as its own: their names (hidden,
// beside the output, made anew for each try) and the lock that the run
// holds on each while it lives, so that a later run tells the leftovers of
// a run that was killed from the files of one that is still at work.
#pragma once

#include <string>

// A name in dir (a path with its '/', or empty) for try attempt:
// ".norvo-" and ten letters or digits.
std::string temporary_name(const std::string& dir, int attempt);
// Whether name (a last name) has the form temporary_name() gives.
bool is_temporary_name(const char* name);

// Marks the file that fd (open for writing) holds as in use, for as long
// as this or any descriptor duplicated from it stays open: an open file
// description's write lock, which a process on this machine sees whichever
// kind of lock it takes. False where the system has no such locks.
bool hold_as_in_use(int fd);
// Whether some process holds the file that fd (open for reading) holds as
// in use; also true where that cannot be told.
bool held_in_use(int fd);
