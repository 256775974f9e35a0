// Counts the line ends in text as an editor numbers lines: CR LF, a lone CR
// and a lone LF each end one line, so that a line number can be told.
#pragma once

#include <cstddef>
#include <cstdint>

// The line ends among the n bytes at p. after_cr tells whether the byte
// before them was a CR (whose LF then ends no further line) and is left
// telling it of the last of them, so that a text can be counted in pieces.
uint32_t count_line_ends(const char* p, size_t n, bool& after_cr);
