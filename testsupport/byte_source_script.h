// A script of steps run on a ByteSource, written down as it goes, so that
// two sources over the same bytes can be shown to behave alike.
#pragma once

#include <functional>
#include <string>

#include "files/bytes/byte_source.h"

// Runs the steps of script on source and tells what each gave: r reads a
// byte, b puts the last byte read back, p peeks at up to 4 bytes, s skips
// the bytes the last peek showed, k reads a block of up to 3 bytes, f calls
// fail (when given), which makes the source fail. After each step the states good (g) and end (e) are shown.
std::string run_script(ByteSource& source, const std::string& script,
                       const std::function<void()>& fail = nullptr);
