// A conversion checked as it runs (--verify where the output is not read
// back from a file: filter mode, --check): the output check reads each
// block of the input as the conversion takes it and each block of the
// output as it is written, with the data marks as the passes make them.
#pragma once

#include "engine/convert/convert.h"

// convert_passes with the check: not_converted (reported) when the output
// would read differently from the input.
Converted convert_verified(ByteSource& in, ByteSink& out, const ConversionNames& names,
                           const Settings& settings, Reporter& reporter);
