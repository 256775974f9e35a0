// read_ppd_default: the file read whole through File, then its lines
// looked at for the main keyword.
#include "engine/cups/ppd_default.h"

#include <cstring>

#include "files/file.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The choice on line, when it is "*Default" option ":".
bool choice_on(const std::string& line, const std::string& keyword, std::string& choice)
{
    // The keyword must start the line, in exactly this case, and it ends in its colon, so a longer
    // option name that begins alike does not match.
    if (line.compare(0, keyword.size(), keyword) != 0) return false;
    size_t from = keyword.size();
    size_t to = line.size();
    while (from < to && is_blank(line[from])) ++from;
    while (to > from && is_blank(line[to - 1])) --to;
    // "*DefaultNorvoLineLength: 72 " gives "72". With nothing behind the colon the choice is
    // empty, and still counts as found.
    choice = line.substr(from, to - from);
    return true;
}

}  // namespace

// The first matching line decides. choice is written only when one is found, and error only with
// unreadable.
PpdDefault read_ppd_default(const char* path, const char* option, std::string& choice, int& error)
{
    File ppd(nullptr, File::Kind::READ, File::Existence::MUST_EXIST);
    if (ppd.open(path, File::Kind::READ, File::Existence::MUST_EXIST) != File::Status::OPEN) {
        error = ppd.error();
        return PpdDefault::unreadable;
    }
    std::string text;
    char block[65536];
    while (const size_t got = ppd.read_block(block, sizeof block)) text.append(block, got);
    // Asked before the text is searched, so that a file read in part is not taken for one without
    // the keyword.
    if (ppd.bad()) {
        error = ppd.error();
        return PpdDefault::unreadable;
    }
    const std::string keyword = std::string("*Default") + option + ":";
    for (size_t at = 0; at < text.size();) {
        // Either character ends a line; a CR LF pair just gives an empty line between, which
        // matches nothing.
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        if (choice_on(text.substr(at, end - at), keyword, choice)) return PpdDefault::found;
        at = end + 1;
    }
    return PpdDefault::absent;
}
