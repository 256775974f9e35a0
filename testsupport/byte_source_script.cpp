// The script runner of the byte sources' tests.
#include "testsupport/byte_source_script.h"

// Turns each letter of the script into one call on the source and appends the letter, its result
// and the state flags to a log, so that two sources can be compared by comparing two strings. The
// variables last and shown carry results from one step to a later one: b gives back what the
// latest r read, and s skips what the latest p showed.
std::string run_script(ByteSource& source, const std::string& script,
                       const std::function<void()>& fail)
{
    std::string seen;
    int last = -1;
    uint16_t shown = 0;
    for (char step : script) {
        switch (step) {
        case 'r':
            last = source.read_byte();
            seen += "r" + std::to_string(last);
            break;
        case 'b':
            source.put_back(static_cast<char>(last));
            seen += "b";
            break;
        case 'p': {
            // Goes in as the number wanted and comes back as the number available at run; at 0 run
            // is not read.
            shown = 4;
            const char* run = source.peek_bytes(shown);
            seen += "p[" + (shown > 0 ? std::string(run, shown) : std::string()) + "]";
            break;
        }
        case 's':
            source.skip_bytes(shown);
            seen += "s";
            break;
        case 'k': {
            char block[3];
            const size_t got = source.read_block(block, sizeof block);
            seen += "k[" + std::string(block, got) + "]";
            break;
        }
        case 'f':
            if (fail) fail();
            seen += "f";
            break;
        }
        seen += source.good() ? "g" : "";
        seen += source.eof() ? "e" : "";
        seen += " ";
    }
    return seen;
}
