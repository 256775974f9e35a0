// For the tests: File's kinds, existence conditions and status codes shown
// by name where GoogleTest prints a value.
#pragma once

#include <iosfwd>

#include "files/file.h"

void PrintTo(File::Kind kind, std::ostream* os);
void PrintTo(File::Existence existence, std::ostream* os);
void PrintTo(File::Status status, std::ostream* os);
