// What the driver says of a file argument, or a name of a list, that names
// nothing to convert.
#pragma once

#include <string>

#include "files/match.h"

// The message for a specification `spec` that came to `match` (not
// Match::stored), the name shown shortened when it is long.
std::string no_match_text(Match match, const char* spec);

// The message for a name of a list (--files-from) that cannot be a path;
// empty when it can be one.
std::string listed_name_text(const std::string& name);
