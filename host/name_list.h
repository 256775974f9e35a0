// The names of a list file (--files-from): one a line, or each ended by a
// NUL byte, read whole before any file is converted.
#pragma once

#include <string>
#include <vector>

// Reads the file at path ("-": standard input) into names, split at
// separator; empty names are left out. False, with the system's error
// number in error, when it cannot be opened or read.
bool read_name_list(const std::string& path, char separator, std::vector<std::string>& names,
                    int& error);
