// no_match_text: the reason a file argument converted nothing, in words.
#include "engine/cli/no_match_text.h"

#include "text/shown_name.h"

namespace {

// Enough of a name to recognise it on one line.
const size_t longest_shown = 120;

}  // namespace

std::string no_match_text(Match match, const char* spec)
{
    const std::string shown = shown_shortened(spec, longest_shown);
    switch (match) {
    case Match::directory: return shown + " is a directory, not a file";
    case Match::fifo: return shown + " is a FIFO, not a file";
    case Match::device: return shown + " is a device, not a file";
    case Match::socket: return shown + " is a socket, not a file";
    case Match::dangling_link: return shown + " is a link to nothing";
    case Match::unreadable: return shown + " cannot be read: permission denied";
    case Match::too_long: return "Name too long: " + shown;
    case Match::stored:
    case Match::none: break;
    }
    return "No file matches " + shown;
}
