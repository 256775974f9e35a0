// What code does with the file it runs from (currentfile), as the data
// finder's parts note it: the reads of a procedure or a statement, the
// lines a procedure reads before its other data, and the filters made on
// names that may hold the file.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/give_up.h"

// A set of these: what a procedure, or the statement behind a currentfile,
// does with the file when it runs.
enum Reads : uint16_t {
    reads_hex_now = 1,    // readhexstring
    reads_eexec = 2,      // eexec: hexadecimal, or binary
    hex_source = 4,       // an /ASCIIHexDecode filter on the file
    ascii85_source = 8,   // an /ASCII85Decode filter on the file
    reads_lines = 16,     // readline
    draws_image = 32,     // image, imagemask, colorimage
    reads_bytes = 64,     // readstring, read, /SubFileDecode
    reads_binary = 128,   // any other filter on the file
    reads_unknown = 256,  // the file used in another way
    // /SubFileDecode on the file with an empty end string: as many bytes
    // as a count from the stack says (a PDF stream's /Length)
    reads_counted = 512,
    // Not a read: the procedure names /Length, as one that reads a PDF
    // stream by its count does.
    names_length = 1024,
    // readstring or readhexstring on something other than the file: as an
    // image does, it reads a source made on the file before it runs (a
    // filter kept in a dictionary handed to it), whose end its own filter
    // says.
    reads_source = 2048,
    // What reads the file before lines read after it: their count and
    // where they begin are not known.
    reads_data = reads_hex_now | reads_eexec | hex_source | ascii85_source | draws_image |
                 reads_bytes | reads_binary | reads_unknown | reads_counted | reads_source,
};

// The lines that a procedure reads with readline before it reads any
// other data: how many, or unsure when Norvo cannot tell (a readline in a
// procedure within it, one behind other data, or one of a procedure whose
// count is unsure).
struct LinePlan {
    uint16_t before = 0;
    bool unsure = false;
};

// A filter made on a name that is not yet known to hold the file
// (`name /ASCII85Decode filter`): what it reads if the name holds it.
struct NameSource {
    std::string name;
    uint16_t reads = 0;
};

inline bool is_one_of(std::string_view w, std::initializer_list<std::string_view> names)
{
    for (std::string_view n : names)
        if (w == n) return true;
    return false;
}

// What a filter of the given name reads from the file it is made on.
inline uint16_t reads_of_filter(std::string_view filter)
{
    return filter == "ASCII85Decode"    ? ascii85_source
           : filter == "ASCIIHexDecode" ? hex_source
           : filter == "SubFileDecode"  ? reads_bytes
                                        : reads_binary;
}

// Why a procedure that reads so must not run where Norvo does not see it:
// none for hexadecimal data, which reads alike as data or as code, nor for
// what takes a source made before it (an image, a reader of a handed
// source), whose harm is the source's.
inline GiveUp harm_of(uint16_t reads)
{
    const uint16_t harmful =
        reads & ~(reads_hex_now | reads_eexec | hex_source | draws_image | reads_source);
    if ((harmful & (reads_bytes | reads_counted)) != 0) return GiveUp::byte_counted;
    if ((harmful & reads_binary) != 0) return GiveUp::binary_data;
    if ((harmful & ascii85_source) != 0) return GiveUp::foreign_ascii85;
    if ((harmful & reads_lines) != 0) return GiveUp::read_lines;
    return (harmful & ~names_length) != 0 ? GiveUp::unknown_reads : GiveUp::none;
}
