// The signals that end the program when nothing handles them, and that a
// handler can catch, so that what the program leaves can be put right first.
#pragma once

#include <span>

// Asynchronous ones only: a fault in the program's own code (SIGSEGV and
// the like) is not among them, and neither is SIGXFSZ, which Norvo
// ignores so that a file grown past the size limit is a write error.
std::span<const int> ending_signals();
