// Converts one named file into base name + output extension in the current
// directory, with the replace question and the console lines.
#pragma once

#include <cstdint>

#include "engine/settings.h"
#include "files/byte_sink.h"
#include "files/byte_source.h"
#include "files/console.h"
#include "text/buffer.h"
#include "text/string.h"

// Opens the file that name (a host path, as the expansion found it) names
// and its output, asking on the console before an existing output is
// replaced, and converts the one into the other. The walk's callback;
// always 1.
int16_t process_file(String* name, const Settings& settings, Console& console);

// The names that a conversion's console lines show.
struct ConversionNames {
    const char* input;
    const char* output;
};

// Converts all of in into out, with its own ConversionState: 1 when it is
// done (the end line shown as settings.console_lines says), 0 when it was
// given up (reported on standard error, what was written before stays).
// The names are shown escaped.
int16_t convert_file(ByteSource& in, ByteSink& out, const ConversionNames& names,
                     const Settings& settings);

// Appends up to n bytes of the input and returns how many; 0 after a read
// failure (reported); nul_found after a NUL byte, which the Buffer cannot
// hold, so the conversion gives the file up. The cursor ends at 0. Control-D
// characters that are to be removed are left out here, so that every rule
// sees the neighbours each character will have in the output.
constexpr int16_t nul_found = -1;
int16_t fill_buffer(int16_t n, ByteSource& in, Buffer& buf, const Settings& settings);

// Writes the characters before the cursor and removes them; a failed write
// ends the program with exit code 1.
void flush_buffer(Buffer& buf, ByteSink& out);
