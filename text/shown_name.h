// A name as Norvo shows it in its console lines and messages: control
// characters escaped, so that a name cannot move the cursor, recolour or
// retitle the terminal it is shown on.
#pragma once

#include <cstddef>
#include <string>

// The name with every control character written as a backslash and three
// octal digits (ESC as \033): the bytes 0 to 31 and 127, the C1 controls
// 128 to 159 as UTF-8 encodes them (two bytes each, both escaped) and as
// lone bytes outside any UTF-8 sequence. Everything else, backslashes and
// UTF-8 text included, is shown as it is. A null name shows as nothing.
std::string shown_name(const char* name);
// shown_name(name) appended to shown.
void append_shown_name(std::string& shown, const char* name);

// shown_name of a name that may be too long to show whole: one of more than
// `most` bytes keeps its first two thirds and its last third of that, with
// "..." between, cut between UTF-8 characters.
std::string shown_shortened(const char* name, size_t most);
