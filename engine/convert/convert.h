// The conversion of one file's bytes from a source into a sink, pass by
// pass, and how it ended.
#pragma once

#include <cstdint>

#include "engine/core/reporter.h"
#include "engine/core/settings.h"
#include "engine/marks/data_marks.h"
#include "files/bytes/byte_sink.h"
#include "files/bytes/byte_source.h"
#include "text/buffer.h"
#include "text/string.h"

// How the work on one file ended, for the run's exit status: converted;
// skipped by the user's answer; not converted (given up, unreadable, not
// found, refused; reported); fatal (a write error, reported), which ends
// the run.
enum class Outcome { converted, skipped, not_converted, fatal };

// The names that a conversion's console lines show.
struct ConversionNames {
    const char* input;
    const char* output;
};

// How the passes of a conversion ended, and what its end lines show.
struct Converted {
    Outcome outcome;
    uint32_t line_count;
    int16_t paren_level;
};

// The conversion's own switches, which no user sets: both are on but
// where the conversion is compared with itself or tried again.
struct PassSwitches {
    // Plain lines take the fast way beside the passes (off where the fuzz
    // target and the tests compare both ways).
    bool fast_lines = true;
    // A line that cannot be broken is told the line length that would
    // break it (off while the split hint searches for that length).
    bool split_hint = true;
};

// Converts all of in into out, with its own ConversionState, and writes
// out what out still holds: converted; not_converted when the file is
// given up (reported, and out not finished: what it holds is to be
// dropped); fatal after a write error (reported). marks, when given, is
// told where in-file data begins and ends in the output.
Converted convert_passes(ByteSource& in, ByteSink& out, const ConversionNames& names,
                         const Settings& settings, Reporter& reporter,
                         DataMarks* marks = nullptr, PassSwitches switches = {});
// The end line as lines says (the names shown escaped), and the nesting
// report when the parentheses did not match.
void show_conversion_end(const ConversionNames& names, const Converted& converted,
                         ConsoleLines lines, Reporter& reporter);
// convert_passes, and the end lines when the file is converted.
Outcome convert_file(ByteSource& in, ByteSink& out, const ConversionNames& names,
                     const Settings& settings, Reporter& reporter, DataMarks* marks = nullptr,
                     PassSwitches switches = {});

// Appends up to n bytes of the input and returns how many; read_failed
// after a read failure; nul_found after a NUL byte, which the Buffer cannot
// hold (the input then stands at it). The conversion gives the file up for
// either. The cursor ends at 0. Every byte is taken as it is: the line
// scanner, which knows where strings stand, removes the Control-D
// characters outside strings and escapes those inside.
constexpr int16_t nul_found = -1;
constexpr int16_t read_failed = -2;
int16_t fill_buffer(int16_t n, ByteSource& in, Buffer& buf);

// Writes the characters before the cursor and removes them; false when the
// write failed.
bool flush_buffer(Buffer& buf, ByteSink& out);
