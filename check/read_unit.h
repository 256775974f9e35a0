// What a PostScript interpreter reads from a file, as the output check
// compares it: the canonical bytes one reading makes (tokens by what they
// stand for, tags between them, in-file data by its decoded bytes).
#pragma once

#include <cstdint>

// Where in-file data (read by the program itself through currentfile)
// stands in an output. The conversion says where each stretch begins; the
// check reads it by its own rules.
enum class DataKind : uint8_t {
    // Hex digits with white space between (readhexstring, eexec), up to
    // the first other character. A comment inside is no end: readhexstring
    // reads the hex digits in it as data (they follow a hex_comment tag).
    hex,
    // ASCII85 data up to its "~>", white space skipped.
    ascii85,
    // Lines that the program reads back with readline: compared line by
    // line, the form of the line end left aside. Ends where the conversion
    // says.
    lines,
    // Where the conversion wrote a counted stream (<</Length N>>stream ...
    // endstream): stream_count at its count, and one of the body's kind
    // where the body begins. The check reads counted streams by itself on
    // both sides; these marks are the conversion's word, which the output's
    // reading must bear out.
    stream_count,
    stream_content,
    stream_ascii85,
    stream_hex,
    // Hex data read through /ASCIIHexDecode: as hex, but a '>' there is its
    // end marker and part of it.
    hex_filter,
};

// The byte behind a stream_body tag: how the body is read.
enum class BodyKind : uint8_t {
    content = 'c',  // PDF content: PostScript tokens, inline images with ASCII85 data
    ascii85 = 'a',  // the first filter ASCII85Decode (A85)
    hex = 'h',      // the first filter ASCIIHexDecode (AHx)
    bytes = 'b',    // another filter: byte for byte
};

// The canonical bytes. A byte of a token (a string's bytes as they are
// meant, a name's or number's text, decoded data; hex data as one byte per
// digit, its value 0..15; a header line's bytes) stands for itself, except
// the bytes 0x80..0x9F: they are written as `escape` and the byte - 0x60,
// so that they leave room for the tags. A tag is one byte from 0x80 on.
// Two readings are alike where their canonical bytes are equal, and the
// second byte of an escape is never `escape` nor a tag, so a difference is
// always found at a unit or inside an escaped byte of a token.
namespace read_code {
constexpr uint8_t tag = 0x80;
constexpr uint8_t regular = tag + 0;      // a name, number or operator: its text follows
constexpr uint8_t literal = tag + 1;      // /name
constexpr uint8_t immediate = tag + 2;    // //name
constexpr uint8_t string = tag + 3;       // (...), <hex> or <~ascii85~>: its bytes follow
constexpr uint8_t array_open = tag + 4;
constexpr uint8_t array_close = tag + 5;
constexpr uint8_t proc_open = tag + 6;
constexpr uint8_t proc_close = tag + 7;
constexpr uint8_t dict_open = tag + 8;
constexpr uint8_t dict_close = tag + 9;
constexpr uint8_t header = tag + 10;      // the %!PS line at the start: its bytes follow
constexpr uint8_t header_end = tag + 11;
// The turns, data_hex to data_end: where the input must do what the
// output did.
constexpr uint8_t data_hex = tag + 12;    // a stretch of in-file data begins
constexpr uint8_t data_hex_filter = tag + 13;
constexpr uint8_t data_ascii85 = tag + 14;
constexpr uint8_t data_lines = tag + 15;
constexpr uint8_t data_end = tag + 16;
constexpr uint8_t hex_end_marker = tag + 17; // the '>' that ends hex data
constexpr uint8_t line_end = tag + 18;    // inside lines read back, and before endstream
constexpr uint8_t raw = tag + 19;         // from here on every byte as it is
constexpr uint8_t error = tag + 20;       // the scan fails here; a reason byte follows, then raw bytes
constexpr uint8_t end_of_file = tag + 21;
// Counted streams, read by each side itself. A plain number behind /Length
// in a dictionary at the top level is held as a possible count: `held_count`
// stands in its place; where no stream follows the dictionary, `count_digits`
// and its digits follow later, where that is known. Where the name of a
// procedure that reads the file by its count follows, `stream_body` and the
// body's kind (a BodyKind) stand where the body begins: each side's
// count is its own.
constexpr uint8_t held_count = tag + 22;
constexpr uint8_t count_digits = tag + 23;
constexpr uint8_t stream_body = tag + 24;
constexpr uint8_t stream_end = tag + 25;      // the body ends where its count ends
constexpr uint8_t image_data = tag + 26;      // ASCII85 data behind ID in content
constexpr uint8_t image_end = tag + 27;
constexpr uint8_t hex_comment = tag + 28;     // hex digits of a comment inside hex data follow
// In the output: the conversion marked a counted stream's count or body
// where the output's own reading finds none (the input never has it).
constexpr uint8_t wrong_mark = tag + 29;
// On both sides at once: a run of whole tokens that both files hold in the
// same bytes, from where both readings stood alike between tokens, passed
// by both without being read (ReadingCheck, PostScriptReading::alike_run).
constexpr uint8_t alike = tag + 30;
constexpr uint8_t last_tag = alike;
constexpr uint8_t escape = 0x9F;          // a token's byte 0x80..0x9F follows, less 0x60

// Reasons that follow an error tag.
enum Reason : uint8_t {
    unmatched_close = 1,  // ')' or '>' outside any string
    bad_hex = 2,          // a character that is no hex digit in <...>
    bad_ascii85 = 3,      // a character or group that ASCII85 does not allow
    end_in_string = 4,    // the file ends inside a string
    end_in_data = 5,      // the file ends inside ASCII85 data
    bad_count = 6,        // a procedure that reads a counted stream runs where no count stands before it
    bad_stream_end = 7,   // no endstream where the count ends, or a body that ends inside CR LF
    end_in_body = 8,      // a stream's body ends inside a string, or data goes on behind its end
    // a procedure runs that reads the file through a /SubFileDecode filter
    // whose end string is not empty (nor the "~>" of ASCII85 data, which
    // the conversion marks): where its data ends only that string tells
    subfile_end_string = 9,
};

inline bool is_tag(uint8_t byte) { return byte >= tag && byte <= last_tag; }
// Tags where the input reading must do what the output did (a turn).
inline bool is_data_tag(uint8_t byte) { return byte >= data_hex && byte <= data_end; }
inline bool needs_escape(uint8_t byte) { return (byte & 0xE0) == 0x80; }

// The tag of a stretch of data that the conversion marks (no counted
// stream: those are read without the marks).
inline uint8_t data_tag(DataKind kind)
{
    switch (kind) {
    case DataKind::hex: return data_hex;
    case DataKind::hex_filter: return data_hex_filter;
    case DataKind::ascii85: return data_ascii85;
    default: return data_lines;
    }
}

} // namespace read_code
