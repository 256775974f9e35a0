// What the data finder tells the scanner about the next piece: whether it
// begins inside data that the program reads from its own file, and what
// the program does around such data. Only the data finder writes it.
#pragma once

#include <cstdint>

struct DataState {
    // The next piece begins inside in-file ASCII85 data (up to its "~>"),
    // or inside in-file hexadecimal data (up to the first character that is
    // neither a digit nor white space).
    bool in_ascii85_data = false;
    bool in_hex_data = false;
    // 1 while the program will read lines back itself (readline) behind
    // the in-file data now being read.
    int16_t lines_after_data = 0;
    // The hex data is read by readhexstring, which reads the hex digits of
    // a comment inside it (it passes over every other character): such a
    // comment is part of the data and stays as it stands.
    bool hex_comments = false;
    // The next piece is a line that the program may read back with
    // readline before its ASCII85 data: it must reach the output as it is.
    bool keeps_line = false;
    // 1 once the program has made an ASCII85 filter on its own file: from
    // then on a "~>" anywhere in code, outside the data found, gives the
    // file up (the data began where Norvo did not see it).
    int16_t reads_ascii85 = 0;
};
