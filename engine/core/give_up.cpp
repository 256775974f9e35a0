// The texts of the reasons for which a file is given up.
#include "engine/core/give_up.h"

// Turns a reason for giving up into a fixed English phrase through one switch that has a case for
// each enumerator. The switch has no default, so a compiler that warns of unhandled enumerators
// can point at a reason added to GiveUp without a text here. The phrases are string literals: they
// stay valid for the whole run and the caller frees nothing.
const char* what_it_holds(GiveUp why)
{
    switch (why) {
    case GiveUp::nul_byte: return "a NUL byte";
    case GiveUp::foreign_ascii85:
        return "ASCII85 data that it reads itself, and Norvo cannot tell where that data begins";
    case GiveUp::byte_counted:
        return "data that it reads itself by byte count (readstring, SubFileDecode)";
    case GiveUp::counted_binary:
        return "binary data that it reads itself by byte count (a stream read by its /Length)";
    case GiveUp::counted_too_long:
        // The size is spelled out in the text, not taken from max_counted_stream, so a change of
        // that limit needs a change here too.
        return "a stream that it reads itself by byte count, longer than the 16 MiB that Norvo "
               "holds to count it";
    case GiveUp::binary_data:
        return "binary data that it reads itself (eexec in binary form, or a binary filter on "
               "currentfile)";
    case GiveUp::read_lines: return "lines that it reads itself with readline";
    case GiveUp::unknown_reads:
        return "data that it reads itself in a way that Norvo does not know";
    case GiveUp::data_on_code_line:
        return "ASCII85 data that it reads itself on the line of the code that reads it";
    case GiveUp::read_line_too_long:
        return "a line that it reads itself with readline, longer than the line length";
    case GiveUp::kept_line_changed:
        return "a line that it reads itself with readline, holding a tab or a Control-D";
    case GiveUp::hex_comment:
        return "a comment inside hex data that it reads itself with readhexstring, which Norvo "
               "cannot keep as it stands";
    case GiveUp::hex_filter_comment:
        return "a comment inside hex data that it reads itself through /ASCIIHexDecode, which "
               "Norvo cannot keep as it stands";
    // 32767 is the most a signed 16-bit level can hold; one more '(' would overflow it.
    case GiveUp::deep_nesting: return "strings nested deeper than 32767 parentheses";
    // The count below zero reaches one further, to -32768.
    case GiveUp::unmatched_closing: return "more than 32768 ')' that close no string";
    case GiveUp::no_break_place: return "a line that cannot be broken";
    // The same range as 0x80 to 0x9F in is_binary_token_start.
    case GiveUp::binary_token:
        return "a byte from 128 to 159 outside strings and comments (a binary token, or binary "
               "data)";
    case GiveUp::not_ascii85:
        return "a byte inside ASCII85 data that ASCII85 data cannot hold (the decoder stops there)";
    case GiveUp::not_seven_bit_code:
        return "a byte outside printable ASCII outside strings, which --seven-bit cannot write";
    case GiveUp::not_seven_bit_kept:
        return "a byte outside printable ASCII in a comment or line that stays as it stands, "
               "which --seven-bit cannot write";
    // Empty rather than null, so the result is a valid string for this reason too.
    case GiveUp::read_error: return "";
    case GiveUp::none: break;
    }
    return "nothing to give up for";
}
