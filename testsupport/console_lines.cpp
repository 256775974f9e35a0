// The console lines that the engine's tests expect.
#include "testsupport/console_lines.h"

// Puts together expected text by plain appending; a count of zero or less gives an empty string.
std::string repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

std::string console(const std::string& in, const std::string& out,
                    const std::vector<unsigned>& progress, unsigned lines)
{
    std::string text = "\n";
    // Progress {100} and 150 lines give the head twice, only the second ending in (done).
    std::string head = "\r" + in + " ==> " + out + " (line ";
    for (unsigned n : progress) text += head + std::to_string(n) + ")";
    return text + head + std::to_string(lines) + ") (done)";
}
