// The character rules for one buffered line: line ends to CR LF, comments
// and Control-D characters out, tabs to blanks, string parentheses counted.
#pragma once

#include "files/file.h"
#include "text/buffer.h"

// Works from the cursor to the end of the first line (or of the buffered
// data); may read one byte ahead from in.
void scan_line(Buffer& buf, File& in);
