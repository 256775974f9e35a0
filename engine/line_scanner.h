// The character rules for one buffered line: line ends to CR LF, comments
// and Control-D characters out, tabs to blanks, string parentheses counted,
// ASCII85 data left as it is.
#pragma once

#include "engine/conversion_state.h"
#include "engine/settings.h"
#include "files/byte_source.h"
#include "text/buffer.h"

// Works from the cursor to the end of the first line (or of the buffered
// data); may read one byte ahead from in. The cursor ends behind the line
// end, or at the end of the data, but before an escape, "<~" or "~>" that
// the data cuts short while more input follows, so that no piece ends
// inside one. Carries the file's paren_level, in_comment and in_ascii85 in
// state on, and leaves there the marks of the piece (scan_marks); stops
// early where scan_marks.foreign_ascii85_end says so.
void scan_line(Buffer& buf, ByteSource& in, ConversionState& state, const Settings& settings);

// The same, keeping the marks of the scan so far: for a piece on which the
// data ran out and that a fill has since topped up.
void scan_on(Buffer& buf, ByteSource& in, ConversionState& state, const Settings& settings);
