// One item of what a PostScript interpreter reads from a file, as the output
// check compares it: a byte of a token or a tag that starts a token or marks
// a stretch of in-file data, with the line it came from.
#pragma once

#include <cstdint>

// Where in-file data (read by the program itself through currentfile)
// stands in an output. The conversion says where each stretch begins; the
// check reads it by its own rules.
enum class DataKind : uint8_t {
    // Hex digits with white space between, up to the first other
    // character; a '>' there is the end marker of /ASCIIHexDecode and is
    // part of the data.
    hex,
    // ASCII85 data up to its "~>", white space skipped.
    ascii85,
    // Lines that the program reads back with readline: compared line by
    // line, the form of the line end left aside. Ends where the conversion
    // says.
    lines,
    // Still to come: counted streams (<</Length N>> stream ... endstream),
    // the body compared byte for byte and the new count checked against
    // it. A kind here, a reading state in PostScriptReading, a unit tag.
};

namespace read_code {
// Codes below 0x100 are the bytes of a token (a string's bytes as they are
// meant, a name's or number's text, decoded data; hex data as one code per
// digit, its value 0..15).
constexpr uint16_t tag = 0x100;
constexpr uint16_t regular = tag + 0;      // a name, number or operator: its text follows
constexpr uint16_t literal = tag + 1;      // /name
constexpr uint16_t immediate = tag + 2;    // //name
constexpr uint16_t string = tag + 3;       // (...), <hex> or <~ascii85~>: its bytes follow
constexpr uint16_t array_open = tag + 4;
constexpr uint16_t array_close = tag + 5;
constexpr uint16_t proc_open = tag + 6;
constexpr uint16_t proc_close = tag + 7;
constexpr uint16_t dict_open = tag + 8;
constexpr uint16_t dict_close = tag + 9;
constexpr uint16_t header = tag + 10;      // the %!PS line at the start: header_byte codes follow
constexpr uint16_t header_end = tag + 11;
constexpr uint16_t data_hex = tag + 12;    // a stretch of in-file data begins
constexpr uint16_t data_ascii85 = tag + 13;
constexpr uint16_t data_lines = tag + 14;
constexpr uint16_t data_end = tag + 15;
constexpr uint16_t hex_end_marker = tag + 16; // the '>' that ends hex data
constexpr uint16_t line_end = tag + 17;    // inside lines read back
constexpr uint16_t raw = tag + 18;         // from here on every byte as it is
constexpr uint16_t error = tag + 19;       // the scan fails here; a reason code follows, then raw bytes
constexpr uint16_t end_of_file = tag + 20;
constexpr uint16_t header_byte = 0x200;    // + the byte: a byte of the header line

// Reasons that follow an error code.
enum Reason : uint16_t {
    unmatched_close = 1,  // ')' or '>' outside any string
    bad_hex = 2,          // a character that is no hex digit in <...>
    bad_ascii85 = 3,      // a character or group that ASCII85 does not allow
    end_in_string = 4,    // the file ends inside a string
    end_in_data = 5,      // the file ends inside ASCII85 data
};

inline uint16_t data_tag(DataKind kind)
{
    switch (kind) {
    case DataKind::hex: return data_hex;
    case DataKind::ascii85: return data_ascii85;
    case DataKind::lines: return data_lines;
    }
    return data_lines;
}
} // namespace read_code

struct ReadUnit {
    uint16_t code = 0;
    // The line of the byte that made it, counted from 1 as a user counts
    // lines: LF, CR and CR LF each end one.
    uint32_t line = 1;
};
