// What the driver says of a file argument that names nothing to convert.
#pragma once

#include <string>

#include "files/match.h"

// The message for a specification `spec` that came to `match` (not
// Match::stored), the name shown shortened when it is long.
std::string no_match_text(Match match, const char* spec);
