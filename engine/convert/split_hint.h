// The least line length with which a line that cannot be broken would be:
// found by converting the line again, in memory, at greater lengths.
#pragma once

#include <cstdint>

#include "engine/core/reporter.h"
#include "engine/core/settings.h"
#include "files/bytes/byte_sink.h"
#include "files/bytes/byte_source.h"
#include "text/buffer.h"

// How the hint converts a line again: by the passes, from in into out with
// the settings given, saying through reporter why they gave it up.
using ConvertAgain = void (*)(ByteSource& in, ByteSink& out, const Settings& settings,
                              Reporter& reporter);

// piece is the Buffer that the splitter could not break, the beginning of
// the line; the rest of the line is read from in (which the conversion
// gives up afterwards). 0 when no length up to max_line_length breaks it.
uint16_t least_split_length(const Buffer& piece, ByteSource& in, const Settings& settings,
                            ConvertAgain convert);
