// Why a file is given up before its end: it holds something that a
// conversion would corrupt without a word, or that no break can shorten,
// or the input could not be read. Each reason has its text.
#pragma once

enum class GiveUp {
    none,
    nul_byte,
    // "~>" in code: ASCII85 data that the program reads itself, which Norvo
    // has been rewriting as code (or data that is not ASCII85 where Norvo
    // took it to begin).
    foreign_ascii85,
    // readstring, read or /SubFileDecode on the file itself.
    byte_counted,
    // A counted stream (a PDF stream read by its /Length) with bytes that no
    // rule may touch: binary data, a binary filter, an inline image that is
    // not ASCII85.
    counted_binary,
    // A counted stream longer than Norvo holds (max_counted_stream).
    counted_too_long,
    // A binary filter straight on the file, or eexec in binary form.
    binary_data,
    // readline on the file itself, where Norvo cannot tell which lines.
    read_lines,
    // currentfile used in a way that Norvo does not know.
    unknown_reads,
    // ASCII85 data that begins on the line of the code that reads it.
    data_on_code_line,
    // A line that the program reads back itself is too long to keep.
    read_line_too_long,
    // A line that the program reads back with readline holds a tab or a
    // Control-D, which the conversion would change.
    kept_line_changed,
    // A comment inside or behind hex data that readhexstring reads (it
    // reads the comment's hex digits), which cannot stay as it stands: on
    // the line of the code that reads the data, or longer than the line
    // length.
    hex_comment,
    // A comment inside hex data that the program reads through
    // /ASCIIHexDecode, which stops at its '%': on the line of the code that
    // reads the data, or longer than the line length.
    hex_filter_comment,
    // Strings nested deeper than paren_level can count, or more closing
    // parentheses than it can count below 0.
    deep_nesting,
    unmatched_closing,
    // A line that no break can shorten to the line length.
    no_break_place,
    // A byte from 128 to 159 in code, which begins a binary token.
    binary_token,
    // A byte inside ASCII85 data that such data cannot hold.
    not_ascii85,
    // With --seven-bit, a byte outside printable ASCII outside strings, or
    // in a comment or line that stays as it stands: no escape writes it.
    not_seven_bit_code,
    not_seven_bit_kept,
    // The input could not be read; the system words the reason.
    read_error,
};

// What the file holds, to follow "it holds " in the message; empty for a
// read error.
const char* what_it_holds(GiveUp why);
