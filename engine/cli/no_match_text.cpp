// The reason a file argument or a listed name converts nothing, in words.
#include "engine/cli/no_match_text.h"

#include "text/shown_name.h"

namespace {

// Enough of a name to recognise it on one line.
const size_t longest_shown = 120;

// The longest name of a list that is taken as a path; a longer one cannot
// name a file.
const size_t longest_listed_name = 4096;

// Why a listed name cannot be a path; null when it can be one.
const char* listed_name_fault(const std::string& name)
{
    if (name.size() > longest_listed_name) return "is too long for a file name";
    if (name.find('\0') != std::string::npos) return "holds a NUL byte (--null reads such lists)";
    return nullptr;
}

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

std::string listed_name_text(const std::string& name)
{
    const char* why = listed_name_fault(name);
    if (why == nullptr) return "";
    return "Listed name " + shown_name(name.substr(0, 60).c_str()) + "... " + why + "!";
}
