// Converts one named file into base name + output extension in the current
// directory, with the replace question and the console lines.
#pragma once

#include <cstdint>

#include "files/file.h"
#include "text/buffer.h"
#include "text/string.h"

int16_t process_file(String* name);       // the walk callback; always 1
int16_t convert_file(File& in, File& out);  // always 1
int16_t fill_buffer(int16_t n, File& in, Buffer& buf);
void flush_buffer(Buffer& buf, File& out);
