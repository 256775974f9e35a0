// The options of a CUPS job as a filter gets them, its fifth argument:
// name=value pairs apart by blanks, a value quoted ('...' or "...") or with
// backslash escapes as cupsd writes it, a collection in braces, and a
// boolean as its bare name (true) or the name behind "no" (false).
#pragma once

#include <string>
#include <vector>

struct CupsOption {
    std::string name;
    // Without its quotes and escapes; a collection ({...}) as it stands.
    std::string value;
    // Written without '=' and a value: a boolean.
    bool bare = false;
};

// Every option of text, in its order; a value left open at the end (an
// unclosed quote or brace) runs to the end.
std::vector<CupsOption> parse_cups_options(const std::string& text);
