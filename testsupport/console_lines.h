// What the engine's tests expect on the console: the progress and end lines
// of one file, and repeated text to build inputs from.
#pragma once

#include <string>
#include <vector>

// s, n times over.
std::string repeat(const std::string& s, int n);

// The console lines of one converted file on a terminal: the opening line
// end, a progress line for each number shown, and the end line.
std::string console(const std::string& in, const std::string& out,
                    const std::vector<unsigned>& progress, unsigned lines);
