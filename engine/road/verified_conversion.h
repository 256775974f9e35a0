// A conversion checked as it runs (the output check, unless --no-verify):
// the output check reads each block of the input as the conversion takes
// it and each block of the output as it is written, with the data marks as
// the passes make them, beside the conversion on another thread once the
// file is longer than a few blocks (CheckBeside). Nothing is read twice.
#pragma once

#include "engine/convert/convert.h"

// convert_passes with the check: not_converted (reported) when the output
// would read differently from the input. The caller keeps the output (puts
// it in place, writes it out) only when this ends converted.
Converted convert_verified(ByteSource& in, ByteSink& out, const ConversionNames& names,
                           const Settings& settings, Reporter& reporter);
