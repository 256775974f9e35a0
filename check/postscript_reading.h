// What a PostScript interpreter reads from one file: turns its bytes into
// canonical bytes (tokens by what they stand for, comments and white space
// left out, in-file data by its decoded bytes) for the output check.
// Shares nothing with the conversion's own scanner.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check/alike_scan.h"
#include "check/read_stream.h"
#include "check/read_unit.h"
#include "check/stream_watch.h"

class PostScriptReading {
public:
    // What one step did with its byte.
    enum class Step : uint8_t {
        taken,      // the byte was read
        again,      // the state changed; the same byte must be read again
    };

    // Reads bytes into `out` as far as it may: it stops before a byte where
    // it stands at a turn and out's position is at least `stop` or `limit`,
    // before a step where it is at least `limit`, and after a run that
    // reaches `limit`. The common
    // states (white space, names, comments, plain strings) are read in
    // runs; the others a step at a time. Returns the bytes read.
    size_t read(const uint8_t* bytes, size_t count, ReadStream& out, uint64_t stop = UINT64_MAX,
                uint64_t limit = UINT64_MAX);
    // Reads one step of one byte.
    Step step(uint8_t byte, ReadStream& out);
    // The file has ended: closes what is open and writes end_of_file.
    void finish(ReadStream& out);

    // True where a stretch of in-file data may begin (between tokens) or a
    // stretch of lines may end (at the start of a line): the place where
    // the caller says which.
    bool at_turn() const;
    // Inside a name or number or a comment: a data mark there ends it.
    bool in_open_token() const;
    void end_open_token(ReadStream& out);
    bool in_lines() const;
    bool in_hex_data() const
    {
        return (state_ == State::hex_data || state_ == State::hex_data_comment) && body_ == Body::none;
    }
    // Hex data ends here (behind a digit or white space), where the
    // conversion says so or, in the input, where the output's ended; a
    // comment it stands in goes on as a comment.
    void end_hex_data(ReadStream& out);
    // At a turn: a stretch of data begins / the stretch of lines ends.
    // (Not a counted stream: the reading finds those itself.)
    void begin_data(DataKind kind, ReadStream& out);
    // Whether the reading stands where the conversion says it wrote a
    // counted stream's count (right before the value of /Length in a
    // dictionary at the top level) or its body (where a body of that kind
    // has just begun).
    bool stands_at_count() const { return state_ == State::count_wait; }
    bool stands_at_body(DataKind kind) const;
    // The conversion marked one where the reading does not stand so.
    void wrong_mark(ReadStream& out);
    // The stream position of the first scan error, from which every byte
    // is read as it is; the largest value where there was none.
    uint64_t failed_at() const { return failed_at_; }
    void end_lines(ReadStream& out);

    // Runs that both files hold alike. Where both readings stand between
    // tokens with nothing pending (stands_plain), the same bytes read the
    // same units and leave both standing as they were; alike_run measures
    // how many of them from here (AlikeScan), and both readings then pass
    // them (pass_alike) with one tag for all of them and their line ends.
    bool stands_plain() const;
    // Where an alike run may begin with the other reading: both plain, or
    // both in the same in-file data with no group begun.
    bool alike_from(const PostScriptReading& other, AlikeScan::From& from) const;
    bool may_begin_alike() const
    {
        AlikeScan::From from = AlikeScan::From::code;
        return alike_from(*this, from);
    }
    static AlikeRun alike_run(const uint8_t* mine, size_t mine_count, const uint8_t* theirs,
                              size_t theirs_count, const PostScriptReading& one,
                              const PostScriptReading& other, AlikeScan::From from);
    void pass_alike(ReadStream& out, uint32_t line_ends);

    // Whether a file begins with a header line, told from its first bytes
    // alone by the rule the reading follows (only white space, Control-D
    // included, before a comment that begins "%!PS"): the check must know
    // it of the input before it reads the input.
    class HeaderLook {
    public:
        enum class Found : uint8_t { unknown, header, none };
        void look(const uint8_t* bytes, size_t count);
        void file_ends()
        {
            if (found_ == Found::unknown) found_ = Found::none;
        }
        Found found() const { return found_; }

    private:
        Found found_ = Found::unknown;
        uint8_t matched_ = 0;  // bytes of "%!PS" seen
    };

    // Whether this reading has found a header line, and whether it is past
    // the place where it would have found one.
    bool has_header() const { return header_begin_ != UINT64_MAX; }
    bool header_decided() const { return !at_start_ && state_ != State::header_test; }

    // Header bytes from this position on are left out: the other file's
    // header line ends here, and the output's may be a prefix of the input's.
    void drop_header_from(uint64_t position) { header_limit_ = position; }
    // Where this reading's header line ends (its header_end tag), if it
    // has ended; and whether a position is a byte of the header line.
    uint64_t header_end() const { return header_end_; }
    bool in_header(uint64_t position) const { return position > header_begin_ && position < header_end_; }

private:
    enum class State : uint8_t {
        idle, regular, comment, header_test, header, slash,
        string, string_escape, string_octal, string_after_cr, string_escape_cr,
        less, greater, hex_string, ascii85_string, ascii85_string_tilde,
        hex_data, ascii85_data, ascii85_data_tilde, lines, lines_after_cr, raw,
        stream_gap, stream_gap_cr, stream_endword, hex_data_comment,
        // A name the stream watch asks for, read a step at a time; the
        // first byte behind "//"; the value of /Length (before it, its
        // digits), a top-level dictionary that holds a count just closed;
        // the value of /Filter; a body read byte for byte.
        watched, immediate_start, count_wait, count, after_count_dict, filter_wait, stream_bytes,
        // Behind "/SubFileDecode" in a procedure, before the name that
        // should be filter.
        after_subfile,
    };
    // Inside a counted stream's body: how its bytes are read. `tail`: the
    // data has ended before the count, only white space may follow.
    enum class Body : uint8_t { none, content, ascii85, hex, bytes, tail };
    // The kind of name being watched.
    enum class Watched : uint8_t { name, immediate, literal, filter };
    // The unit before a literal name, as the end string of a /SubFileDecode
    // filter: an empty string, the string "~>", or anything else.
    enum class EndString : uint8_t { empty, ascii85_end, other };

    // While a read, step or finish runs: where the next byte is written.
    void open(ReadStream& out, size_t room);
    void close();
    uint64_t position() const { return out_->position_of(w_); }

    const uint8_t* read_piece(const uint8_t* p, const uint8_t* end, uint64_t stop, uint64_t limit);
    const uint8_t* read_white(const uint8_t* p, const uint8_t* end, uint64_t stop, uint64_t limit);
    const uint8_t* read_name(const uint8_t* p, const uint8_t* end);
    const uint8_t* read_comment_run(const uint8_t* p, const uint8_t* end);
    const uint8_t* read_string_run(const uint8_t* p, const uint8_t* end);
    const uint8_t* read_body(const uint8_t* p, const uint8_t* end, ReadStream& out, uint64_t stop,
                             uint64_t limit);
    Step body_step(uint8_t byte);
    bool content_runs_apply() const;
    const uint8_t* read_content_run(const uint8_t* p, const uint8_t* end, uint64_t stop, uint64_t limit);
    void note_content_step(State before, uint8_t byte, Step done);
    void begin_body(uint8_t ended_by);
    void end_body();

    // Counted streams found by the reading itself.
    void watch_name(Watched kind);
    std::string_view watched_name() const;
    std::string_view literal_before_brace() const;
    EndString end_string_before() const;
    void note_brace(uint8_t byte);
    void name_ended(uint8_t ended_by);
    void literal_ended(std::string_view name);
    void end_count();
    void write_count_digits();
    Step read_watched(uint8_t byte);
    Step read_immediate_start(uint8_t byte);
    Step read_count_wait(uint8_t byte);
    Step read_after_count_dict(uint8_t byte);
    Step read_filter_wait(uint8_t byte);
    Step read_after_subfile(uint8_t byte);

    Step step_byte(uint8_t byte);
    Step read_idle(uint8_t byte);
    Step read_regular(uint8_t byte);
    Step read_comment(uint8_t byte);
    Step read_header_test(uint8_t byte);
    Step read_header(uint8_t byte);
    Step read_slash(uint8_t byte);
    Step read_string(uint8_t byte);
    Step read_escape(uint8_t byte);
    Step read_octal(uint8_t byte);
    Step read_less(uint8_t byte);
    Step read_hex_string(uint8_t byte);
    Step read_ascii85(uint8_t byte);
    Step read_ascii85_tilde(uint8_t byte);
    Step read_hex_data(uint8_t byte);
    Step read_lines(uint8_t byte);
    Step take_lf_after_cr(uint8_t byte, State next);
    Step read_count(uint8_t byte);
    Step read_hex_comment(uint8_t byte);
    Step read_stream_gap(uint8_t byte);
    Step read_stream_endword(uint8_t byte);

    void put_tag(uint8_t tag);
    void put_byte(uint8_t byte)
    {
        if (read_code::needs_escape(byte)) {
            *w_++ = read_code::escape;
            *w_++ = static_cast<uint8_t>(byte - 0x60);
        } else {
            *w_++ = byte;
        }
    }
    void fail(uint8_t reason);
    void ascii85_group_done();
    // LF, CR and CR LF each end a line.
    void count_line(uint8_t byte)
    {
        if (byte == '\r' || (byte == '\n' && !after_cr_)) out_->line_ends(position());
        after_cr_ = byte == '\r';
    }

    ReadStream* out_ = nullptr;
    // Where in the stream the first scan error stands (none: the largest).
    uint64_t failed_at_ = UINT64_MAX;
    uint8_t* w_ = nullptr;

    State state_ = State::idle;
    bool after_cr_ = false;
    // Nothing but white space read yet: a comment here may be the header.
    bool at_start_ = true;
    // Strings: parentheses open; octal escape: value and digits so far.
    uint32_t depth_ = 0;
    uint32_t octal_ = 0;
    uint8_t octal_digits_ = 0;
    // Hex strings: a first digit waits for its second.
    int16_t high_nibble_ = -1;
    // "!PS" matched so far after the first '%'.
    uint8_t header_matched_ = 0;
    // ASCII85: the group so far.
    uint64_t group_ = 0;
    uint8_t group_count_ = 0;
    // Lines: at the start of a line (where the stretch may end).
    bool line_start_ = true;
    // Counted streams: what the file's code says of them; the name being
    // watched (its kind, where its bytes begin, whether it follows a
    // dictionary that holds a count, what stands before a literal); the
    // value of /Length held (its digits as written) until it is known
    // whether a stream follows; whether the next literal is the first
    // filter, and an array of filters has begun.
    StreamWatch watch_;
    Watched watched_ = Watched::name;
    uint64_t watched_from_ = 0;
    bool watched_after_dict_ = false;
    EndString literal_after_ = EndString::other;
    uint64_t count_ = 0;
    bool count_held_ = false;
    uint8_t count_digits_ = 0;
    std::array<uint8_t, 12> count_text_{};
    bool filter_value_ = false;
    bool filter_array_ = false;
    // The body: its kind, its bytes still to come, whether nothing of it
    // has been read yet, whether an LF right at its start is the end of the
    // CR that ended the name before it, and in content how far the name
    // being read is "ID" (1, 2; 3 when it is not), behind which an inline
    // image's ASCII85 data comes.
    Body body_ = Body::none;
    BodyKind body_kind_ = BodyKind::content;
    uint64_t body_left_ = 0;
    bool fresh_body_ = false;
    bool skip_lf_ = false;
    uint8_t id_match_ = 3;
    bool in_image_ = false;
    uint8_t endword_matched_ = 0;
    // Inside a comment in hex data: whether its hex_comment tag is out.
    bool comment_digits_ = false;
    // Hex data read through /ASCIIHexDecode: a '>' ends it, as its part.
    bool hex_filter_ = false;
    // The header line: where its tag and its end stand, and from where its
    // bytes are left out.
    uint64_t header_begin_ = UINT64_MAX;
    uint64_t header_end_ = UINT64_MAX;
    uint64_t header_limit_ = UINT64_MAX;
};
