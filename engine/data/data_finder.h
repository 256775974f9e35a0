// The data finder: follows the code that a conversion writes, token by
// token, to find where a program reads data from its own file (after
// currentfile), what kind of data that is, and where it ends. It
// coordinates its parts: the token reader, the procedure model, the
// statement behind currentfile, the stream dictionary of counted streams,
// the runs outside procedures and the in-file data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/data_state.h"
#include "engine/core/fast_path.h"
#include "engine/core/give_up.h"
#include "engine/core/scan_marks.h"
#include "engine/core/scan_state.h"
#include "engine/core/token_reader.h"
#include "engine/data/brace_follower.h"
#include "engine/data/in_file_data.h"
#include "engine/data/procedures.h"
#include "engine/data/statement.h"
#include "engine/data/stream_dictionary.h"
#include "engine/data/top_level_runs.h"
#include "engine/data/word_sieve.h"
#include "text/buffer.h"

// The part of a piece that is written next: the characters before the
// Buffer's cursor.
struct WrittenPart {
    // False for the line end of a comment continuation, which no scan
    // marked.
    bool scanned = true;
    // The Buffer's length after the scan, before the split; a longer Buffer
    // holds a line end that the split inserted.
    uint16_t scanned_length = 0;
    // Where the scan ended (the end of the piece before the split), and
    // where the split put its line end in, if it did.
    uint16_t scan_end = 0;
    uint16_t line_end_at = 0;
};

// One file's, beside its scanner. Until the written code first names
// currentfile it reads only procedures (what they call is remembered by
// name); from then on it reads every token. It writes only its own state,
// and of it the DataState that the scanner reads at the next piece.
class DataFinder final : public FastLineWatch {
public:
    // The bytes the scanner is to watch for: a piece in whose code not
    // both 'f' and 'u' passed cannot name currentfile.
    static constexpr WatchSet watch{{'f', 'u'}};
    // The scan's marks when both bytes of watch passed in code.
    static constexpr uint8_t both_watched = 3;

    // Reads the written part of buf (the scanner's state and marks, and the
    // splitter's line end, as they stand) and sets in data() where in-file
    // data stands when the next piece begins. Says why the file must be
    // given up, if it must. Most parts of most files are neither procedures
    // nor name currentfile: they are passed over at once.
    GiveUp follow(const Buffer& buf, const ScanState& scan, const ScanMarks& marks,
                  const WrittenPart& part)
    {
        if (!awake && (!part.scanned || (!reading && !marks.has_braces() &&
                                         marks.watched != both_watched))) {
            braces.note_tail(buf);
            return GiveUp::none;
        }
        const GiveUp why = read_written(buf, scan, marks, part);
        if (!awake) braces.note_tail(buf);
        return why;
    }

    // A counted stream begins behind the part just read: the part ends
    // with the name that reads it and its line end, and holds the count.
    // The pass loop hands the stream to write_counted_stream before the
    // next piece; until it takes it, the finder holds it.
    bool holds_counted_stream() const { return dictionary.holds(); }
    // The hex data begun last is read through /ASCIIHexDecode: its '>' ends it.
    bool hex_data_ends_at_angle() const { return in_file.ends_at_angle(); }
    // Takes the stream held: the next call says false.
    bool take_counted_stream(CountedStreamStart& start) { return dictionary.take(start); }
    const DataState& data() const { return data_; }
    // Inside ASCII85 data of the file, under way, with no token, '~',
    // counted stream or line read back pending: a part of data characters
    // and blanks and its line end changes nothing here but the count of parts.
    bool in_plain_ascii85_data() const
    {
        return in_file.plain_ascii85() && !tokens.in_word() && !dictionary.holds();
    }
    // n such parts were written beside the finder (fast lines of data).
    void data_lines_passed(uint32_t n) { parts_read += n; }
    // Inside hexadecimal data of the file, under way, with no comment kept
    // in it, no token, counted stream or line read back pending: a part of
    // digits and blanks and its line end changes nothing here but the
    // count of parts and of the data's digits (of which eexec wants four).
    bool in_plain_hex_data() const
    {
        return in_file.plain_hex() && !tokens.in_word() && !dictionary.holds();
    }
    // n such parts, holding digits digits, were written beside the finder.
    void hex_lines_passed(uint32_t n, uint32_t digits)
    {
        parts_read += n;
        in_file.digits_passed(digits);
    }
    // Lines were written beside the finder (the fast lines: code without
    // braces or currentfile, quiet or passed by passes()): a literal name
    // that the part before held alone is no longer the last token before
    // the next '{'.
    void lines_passed()
    {
        braces.forget_tail();
        if (passed_last_.data() != nullptr) note_passed();
    }
    // Neither awake nor inside a procedure: a part without braces in its
    // code that does not name currentfile changes nothing here.
    bool quiet() const { return !awake && !reading; }
    // Whether the fast lines may take the next lines as far as the finder
    // is concerned: it is quiet, or it watches them (below).
    bool lets_lines_pass() const { return quiet() || watches_lines(); }
    // Whether the fast lines are to show each line to passes() first: the
    // finder is awake and at rest (no procedure, statement, dictionary,
    // data or reader's literal under way, nothing handed on, its tokens
    // in code between two), or inside procedures with none waiting for
    // its def. The line must begin in code where the finder is awake.
    bool watches_lines() const { return rests_awake() || rests_inside(); }
    bool passes(const char* line, uint16_t n) override;
    // Awake to currentfile: every token of the code is read.
    bool reads_every_token() const { return awake; }

private:
    // The tokens read last, for the token behind them.
    struct Behind {
        TokenKind kind = TokenKind::other;
        bool known = false;  // false when the token before is in a part not read
        std::string literal;  // the last literal name
        std::string name;     // the last executable name
        // The executable name before the literal before the token being
        // read, for `name /ASCII85Decode filter`.
        std::string name_before_literal;
        bool literal_last() const { return known && kind == TokenKind::literal; }
    };

    bool rests_awake() const;
    bool rests_inside() const { return !awake && procedures.inside() && !procedures.waits(); }
    bool passes_awake(const char* t, uint16_t n);
    bool passes_inside(const char* t, uint16_t n) const;
    bool may_hold_acting_token(const char* t, uint16_t n, bool& holds_token) const;
    bool tokens_stay_at_rest(const char* t, uint16_t n);
    bool stays_at_rest(const Token& tok) const;
    bool may_act_on_name(std::string_view text) const;
    bool may_act_on_literal(std::string_view text) const;
    int last_tokens(std::string_view line, Token (&last)[2]);

    void note_passed();

    GiveUp read_written(const Buffer& buf, const ScanState& scan, const ScanMarks& marks,
                        const WrittenPart& part);
    void restart(const ScanMarks& marks);
    GiveUp read_part(const char* t, uint16_t end);
    GiveUp token(const Token& tok);
    GiveUp code_token(TokenKind kind, std::string_view text);
    void note_behind(TokenKind kind, std::string_view text);
    GiveUp plain_token(TokenKind kind, std::string_view text, bool after_dictionary,
                       bool of_statement);
    GiveUp executable_name(std::string_view text, bool after_dictionary);
    void note_literal_name(std::string_view text);
    GiveUp after_procedure(TokenKind kind, std::string_view text, bool& done);
    GiveUp after_reader_literal(TokenKind kind);
    GiveUp check_handed_on(TokenKind kind, std::string_view text);
    GiveUp statement_token(TokenKind kind, std::string_view text);
    GiveUp end_statement(uint16_t reads);
    GiveUp run(const RunOutcome& run);
    bool runs_computed_name(TokenKind kind, std::string_view text) const;
    GiveUp end_part(const ScanState& scan, const ScanMarks& marks, const WrittenPart& part,
                    bool split, const char* t, uint16_t end);

    DataState data_;
    bool awake = false;
    bool reading = false;  // awake, or inside a procedure or its definition
    TokenReader tokens;
    Behind behind;
    // What the last string read stands for: no byte, "~>" or another.
    Statement::StringValue string_read = Statement::StringValue::other;
    // Where the last word began in the part, and where it ended.
    uint16_t word_from = 0;
    uint16_t token_end = 0;
    // What the procedure read whose literal name came last, if it reads.
    uint16_t literal_reads = 0;
    bool file_literal = false;  // the last token is the literal of a name that holds the file
    uint32_t parts_read = 0;
    // The last two lines that held a token, of those passed beside the
    // finder awake since the last lines_passed(): their bytes stand in the
    // fast lines' output block until then.
    std::string_view passed_last_;
    std::string_view passed_before_;
    // The reader of the lines shown to passes() awake.
    TokenReader line_reader;
    BraceFollower braces;
    Procedures procedures;
    Statement statement;
    StreamDictionary dictionary;
    TopLevelRuns top;
    InFileData in_file;
};
