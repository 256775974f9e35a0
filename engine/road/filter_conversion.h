// A filter's conversion (norvo - -, the CUPS filter): the input converted
// onto a descriptor, whole or not at all. The output is held until the
// conversion, and the output check where it is asked for, have ended well,
// so that a reader never gets part of a file that was given up; a regular
// file at its end is written in place and cut back unless it ended well.
#pragma once

#include "engine/convert/convert.h"
#include "engine/core/reporter.h"
#include "engine/core/settings.h"
#include "files/bytes/byte_source.h"

// Where and how the filter's output goes.
struct FilterOutput {
    int fd;
    // How many times the whole output is written, one after the other.
    unsigned copies = 1;
    // Written as it is converted (--stream): nothing is held, and a file
    // given up leaves what went out before.
    bool stream = false;
};

// Converts in (checked when settings.verify), then writes the output:
// converted; not_converted when the input is given up or the check finds a
// difference (reported; nothing written, unless streamed); fatal after a
// write error (reported).
Outcome convert_filter(ByteSource& in, const FilterOutput& output, const ConversionNames& names,
                       const Settings& settings, Reporter& reporter);
