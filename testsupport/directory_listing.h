// For the tests: what a directory holds, as one text two runs can be
// compared by.
#pragma once

#include <string>

// Everything under the current directory, a line each in sorted order:
// each file's name and bytes, each link's name and target.
std::string directory_listing();
