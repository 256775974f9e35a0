// Converts one named file into base name + output extension in the current
// directory, with the replace question and the console lines.
#pragma once

#include <cstdint>

#include "files/file.h"
#include "text/buffer.h"
#include "text/string.h"

int16_t process_file(String* name);       // the walk callback; always 1
int16_t convert_file(File& in, File& out);  // always 1

// Appends up to n bytes of the input and returns how many; 0 after a read
// failure (reported); nul_found after a NUL byte, which the Buffer cannot
// hold, so the conversion gives the file up. The cursor ends at 0. Control-D
// characters that are to be removed are left out here, so that every rule
// sees the neighbours each character will have in the output.
constexpr int16_t nul_found = -1;
int16_t fill_buffer(int16_t n, File& in, Buffer& buf);

// Writes the characters before the cursor and removes them; a failed write
// ends the program with exit code 1.
void flush_buffer(Buffer& buf, File& out);
