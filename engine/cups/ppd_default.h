// The queue's default choice of a PPD option, read from the queue's PPD
// file (the one cupsd names in $PPD): its "*DefaultOption: choice" line.
#pragma once

#include <string>

enum class PpdDefault { found, absent, unreadable };

// The choice of "*Default" option, without the blanks around it; error is
// the system's error number (File's) when the file cannot be read. The
// path is used as it is, read only.
PpdDefault read_ppd_default(const char* path, const char* option, std::string& choice, int& error);
