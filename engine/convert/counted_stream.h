// A counted stream: data that the program reads from its own file by a
// byte count written before it (a PDF stream, <</Length 221>>stream), as
// ps2write writes them. Its bytes are converted by the rules of in-file
// data, held, and written behind the line that holds the count, whose
// number then says the converted length.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/give_up.h"
#include "engine/core/postscript_chars.h"
#include "engine/core/settings.h"
#include "engine/core/token_reader.h"
#include "engine/data/stream_dictionary.h"
#include "files/bytes/byte_sink.h"
#include "files/bytes/byte_source.h"
#include "text/buffer.h"

// A held stream is given up beyond this many converted bytes.
constexpr uint32_t max_counted_stream = 16u << 20;

// Converts the stream's bytes one at a time into output lines no longer
// than line_length, line end included: every line end becomes CR LF,
// ASCII85 and hexadecimal data are broken anywhere (never inside "~>"),
// content only between tokens, inside hexadecimal strings, or inside a
// string with a backslash before the line end where no escape is cut.
// Comments stay and nothing inside the stream counts for the file's
// parentheses.
class CountedStreamBody {
    // Data that no token reader reads: ASCII85 (the stream's, or an inline
    // image's up to its "~>") or hexadecimal, and what may follow its end.
    enum class Data : uint8_t { none, ascii85, ended };

public:
    // What the body has read, beside the lines it writes: where the
    // content's tokens stand, the inline image being read, the data that
    // no token reader reads.
    struct Reading {
        Data data = Data::none;
        TokenReader tokens;
        bool after_cr = false;
        bool tilde = false;      // in ASCII85 data, behind a '~'
        bool in_image = false;   // between BI and ID
        bool image_a85 = false;  // its /F begins with ASCII85
        const char* expects = "";
        bool binary_image = false;     // an inline image whose data is not ASCII85
        bool image_data_next = false;  // the white space behind ID comes next
    };

    // With seven_bit (--seven-bit) a form feed inside a string is written
    // as its escape, and one inside an ASCII85 string as a blank, so that
    // the stream holds printable ASCII and line ends alone.
    CountedStreamBody(StreamKind kind, uint16_t line_length, bool seven_bit = false);
    // Goes on from reading, as it stood at the start of a line (for the
    // split hint, which tries that line alone at other lengths).
    CountedStreamBody(StreamKind kind, uint16_t line_length, bool seven_bit, const Reading& reading);

    GiveUp take(unsigned char c);
    // The n bytes at p, as take() would take them one after the other: runs
    // of content (code, strings without escapes, hexadecimal strings, the
    // line end behind them) and of ASCII85 characters a piece at a time,
    // no piece longer than what fills the line, every other byte by take().
    // Where it gives up, at is the byte it gave up at, as take() would have.
    GiveUp take_run(const char* p, size_t n, size_t& at);
    // The count has been read: the last line goes out as it stands.
    GiveUp finish();
    const std::string& bytes() const { return out; }
    uint32_t lines() const { return line_count; }
    // The last byte taken was a line end.
    bool ended_line() const { return line.empty() && !out.empty() && out.back() == LF; }
    // The output line being made, which a give-up names.
    const std::string& line_in_hand() const { return line; }
    // What the body had read where the input's line now being read began.
    Reading line_start() const { return line_start_plain ? fresh_reading() : start_reading; }

private:
    Reading fresh_reading() const;
    bool reads_plain_code() const;
    // How far a walk over content goes, the last two places to break that
    // it met (at indexes of line, with a backslash inside a string), the
    // last outside strings, the line end behind the bytes walked (1 or 2
    // bytes) where it takes it, and whether it ends in code.
    struct CodeWalk {
        size_t length = 0;
        int places = 0;
        uint16_t at[2] = {};
        bool in_string[2] = {};
        uint16_t plain_at = 0;
        size_t line_end = 0;
        bool in_code = false;
        // The bytes up to the last one behind which the walk stood in code
        // with no token begun.
        size_t clean = 0;
        CodeWalk& ended(size_t k)
        {
            length = k;
            return *this;
        }
        void note(uint16_t where, bool place, bool string)
        {
            if (!place || where == 0) return;
            if (!string) plain_at = where;
            if (places == 2) {
                at[0] = at[1];
                in_string[0] = in_string[1];
                places = 1;
            }
            at[places] = where;
            in_string[places] = string;
            ++places;
        }
    };
    bool code_pieces() const;
    CodeWalk walk_code(const char* p, size_t n, size_t stop) const;
    size_t plain_ascii85(const char* p, size_t n) const;
    GiveUp take_code_piece(const char* p, size_t avail, CodeWalk walk, size_t& n);
    bool reader_may_pass(const char* p, const CodeWalk& walk) const;
    uint16_t reader_may_pass_to(const char* p, const CodeWalk& walk) const;
    GiveUp take_ascii85_piece(const char* p, size_t n);
    GiveUp after_piece();
    GiveUp take_ascii85(char c);
    GiveUp take_hex(char c);
    GiveUp take_content(char c);
    void read_token_byte(char c);
    void take_comment_byte(char c);
    void take_string_byte(char c);
    void take_hex_string_byte(char c);
    void take_ascii85_string_byte(char c);
    void take_after_angle(char c);
    GiveUp take_code_byte(char c);
    GiveUp begin_image_data(char c);
    void note_token(const Token& token);
    void note_word(TokenKind kind, std::string_view text);
    void push(char c, bool break_before, bool in_string = false);
    void note_place(uint16_t at, bool in_string);
    void push_escape_tail(char c);
    GiveUp fit();
    static uint16_t behind(uint16_t place_at, uint16_t at);
    void end_line();

    StreamKind kind;
    uint16_t room;  // the bytes of a line before its line end
    bool seven_bit;
    Reading r;
    // What the body had read where the input's line began: a fresh body's
    // (nearly every line of content begins in plain code), else a copy.
    bool line_start_plain = true;
    Reading start_reading;
    std::string line;
    // The last place in line where a line end may go before a character,
    // and whether it goes there with a backslash (inside a string).
    uint16_t place = 0;
    bool place_in_string = false;
    uint16_t earlier_place = 0;  // the place before that one
    uint16_t plain_place = 0;    // the last place outside strings
    bool earlier_in_string = false;
    std::string out;
    uint32_t line_count = 0;
};

class MarkWatch;

// What writing a counted stream came to: why the file is given up, if it
// is, or that the output failed.
struct StreamWritten {
    GiveUp why = GiveUp::none;
    bool write_failed = false;
    // Where a line of the stream cannot be broken: the output line that
    // could not be, and the least line length that breaks the input's
    // line (0: none up to the longest, or not looked for).
    std::string unbroken;
    uint16_t least = 0;

    static StreamWritten ended(GiveUp why, bool write_failed = false)
    {
        StreamWritten w;
        w.why = why;
        w.write_failed = write_failed;
        return w;
    }
};

// The written part of buf ends with the name that reads the stream and its
// line end; the count bytes behind it, in buf and then in the input, are
// the stream, which an end of line and endstream must follow. Writes the
// part with the count of the converted stream in place of the old one
// (into the blanks behind it where they make room), then the converted
// stream; buf keeps what follows it. line_count counts the lines written.
// A watch (--verify) is told where the count and the body stand. Where a
// line cannot be broken, the reading stands at the byte that no break
// made room for, and with hint the least line length that breaks that
// line is looked for.
StreamWritten write_counted_stream(Buffer& buf, ByteSource& in, ByteSink& out,
                                   const CountedStreamStart& start, const Settings& settings,
                                   uint32_t& line_count, MarkWatch* watch = nullptr,
                                   bool hint = false);
