// The data finder: follows the code that a conversion writes, token by
// token, to find where a program reads data from its own file (after
// currentfile), what kind of data that is, and where it ends.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/convert/counted_stream.h"
#include "engine/core/data_state.h"
#include "engine/core/give_up.h"
#include "engine/core/scan_marks.h"
#include "engine/core/scan_state.h"
#include "engine/core/token_reader.h"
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
class DataFinder {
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
            note_tail(buf);
            return GiveUp::none;
        }
        const GiveUp why = read_written(buf, scan, marks, part);
        if (!awake) note_tail(buf);
        return why;
    }

    // A counted stream begins behind the part just read: the part ends
    // with the name that reads it and its line end, and holds the count.
    // The pass loop hands the stream to write_counted_stream before the
    // next piece; until it takes it, the finder holds it.
    bool holds_counted_stream() const { return counted_ready; }
    // The hex data begun last is read through /ASCIIHexDecode: its '>' ends it.
    bool hex_data_ends_at_angle() const { return data_ends_at_angle; }
    // Takes the stream held: the next call says false.
    bool take_counted_stream(CountedStreamStart& start)
    {
        if (!counted_ready) return false;
        counted_ready = false;
        start = counted;
        return true;
    }
    const DataState& data() const { return data_; }
    // Inside ASCII85 data of the file, under way, with no token, '~',
    // counted stream or line read back pending: a part of data characters
    // and blanks and its line end changes nothing here but the count of parts.
    bool in_plain_ascii85_data() const
    {
        return data_mode == DataMode::ascii85 && !data_fresh && !data_tilde && !tokens.in_word() &&
               !counted_ready &&
               kept_lines == 0;
    }
    // n such parts were written beside the finder (fast lines of data).
    void data_lines_passed(uint32_t n) { parts_read += n; }
    // Lines were written beside the finder (the fast lines: quiet code
    // without braces or currentfile): a literal name that the part before
    // held alone is no longer the last token before the next '{'.
    void lines_passed() { tail_literal.clear(); }
    // Neither awake nor inside a procedure: a part without braces in its
    // code that does not name currentfile changes nothing here.
    bool quiet() const { return !awake && !reading; }

private:
    // What a procedure, or the statement behind a currentfile, does with
    // the file when it runs: a set of these.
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
        // /SubFileDecode on the file with an empty end string: as many
        // bytes as a count from the stack says (a PDF stream's /Length)
        reads_counted = 512,
        // Not a read: the procedure names /Length, as one that reads a
        // PDF stream by its count does.
        names_length = 1024,
        // What reads the file before lines read after it: their count and
        // where they begin are not known.
        reads_data = reads_hex_now | reads_eexec | hex_source | ascii85_source | draws_image |
                     reads_bytes | reads_binary | reads_unknown | reads_counted,
    };
    // The lines that a procedure reads with readline before it reads any
    // other data: how many, or unsure when Norvo cannot tell (a readline in
    // a procedure within it, one behind other data, or one of a procedure
    // whose count is unsure).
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
    enum class DataMode : uint8_t { none, hex, ascii85 };
    struct Frame {
        std::string name;  // the literal name before its '{', if any
        uint16_t reads = 0;
        bool name_lost = false;  // its '{' began a piece: the name, if any, is gone
        LinePlan lines;
        std::vector<NameSource> sources;
    };

    GiveUp read_written(const Buffer& buf, const ScanState& scan, const ScanMarks& marks,
                        const WrittenPart& part);
    void follow_braces(const char* t, uint16_t end, const ScanMarks& marks, uint16_t raw_end);
    uint16_t after_closed(const char* t, uint16_t i, uint16_t end);
    Frame name_before(const char* t, uint16_t at, bool starts_in_code) const;
    void note_tail(const Buffer& buf);
    void open_frame(Frame frame);
    bool close_frame();
    void restart(const ScanMarks& marks);
    GiveUp read_part(const char* t, uint16_t end);
    void read_data_from(const char* t, uint16_t& i, uint16_t end, GiveUp& why);
    uint16_t skip_plain_data(const char* t, uint16_t i, uint16_t end);
    uint16_t skip_hex_run(const char* t, uint16_t i, uint16_t end);
    GiveUp read_data(char c, bool& taken);
    GiveUp token(const Token& tok);
    GiveUp code_token(TokenKind kind, std::string_view text);
    GiveUp plain_token(TokenKind kind, std::string_view text, bool after_dictionary);
    GiveUp executable_name(std::string_view text, bool after_dictionary);
    void note_literal_name(std::string_view text);
    GiveUp after_procedure(TokenKind kind, std::string_view text, bool& done);
    GiveUp statement_token(TokenKind kind, std::string_view text);
    uint16_t statement_operator_reads(std::string_view text, bool& decided) const;
    uint16_t filter_reads() const;
    GiveUp end_statement(uint16_t reads);
    GiveUp define(const Frame& frame);
    static GiveUp harm_of(uint16_t reads);
    GiveUp note_computed_name();
    bool runs_computed_name(TokenKind kind, std::string_view text) const;
    GiveUp check_handed_on(TokenKind kind, std::string_view text);
    GiveUp after_reader_literal(TokenKind kind);
    GiveUp run_statement(uint16_t reads);
    GiveUp run_name(uint16_t reads, const LinePlan& plan, const std::vector<NameSource>& sources);
    GiveUp run_with_lines(uint16_t now, const LinePlan& plan);
    void charge(Frame& frame, uint16_t reads, const LinePlan& lines);
    void charge_sources(Frame& frame, const std::vector<NameSource>& sources);
    uint16_t sources_read(const std::vector<NameSource>& sources) const;
    bool names_file(std::string_view name) const;
    GiveUp store_file(std::string_view name);
    void note_name_source(const std::string& filter);
    GiveUp keep_read_lines(const ScanMarks& marks, bool split, bool fresh, const char* t,
                           uint16_t end);
    void begin_data(DataMode kind, bool eexec, bool lines);
    GiveUp end_data();
    bool keeps_comments_in_data() const;
    GiveUp check_kept_comment(const ScanState& scan, const ScanMarks& marks,
                              const WrittenPart& part, bool split, bool fresh) const;
    GiveUp end_part(const ScanState& scan, const ScanMarks& marks, const WrittenPart& part,
                    bool split, const char* t, uint16_t end);
    uint16_t reads_of(std::string_view name) const;
    const LinePlan& line_plan_of(std::string_view name) const;
    const std::vector<NameSource>& sources_of(std::string_view name) const;
    void follow_dictionary(TokenKind kind, std::string_view text);
    void follow_dictionary_entry(TokenKind kind, std::string_view text);
    void read_length_value(TokenKind kind, std::string_view text);
    void read_filter_value(TokenKind kind, std::string_view text);
    GiveUp begin_counted(uint16_t reads, bool after_dictionary);
    GiveUp end_counted(const char* t, uint16_t end, bool split);

    DataState data_;
    bool awake = false;
    bool reading = false;  // awake, or inside a procedure or its definition
    TokenReader tokens;
    DataMode data_mode = DataMode::none;
    bool data_tilde = false;  // in ASCII85 data, behind a '~'
    TokenKind last = TokenKind::other;
    bool last_known = false;  // false when the token before is in a part not read
    std::string last_literal;
    // The literal name that the part before held alone (/name and its
    // line end), for a '{' that begins the next one; empty otherwise.
    std::string tail_literal;
    // The procedures open around the code being read; those nested deeper
    // than deepest_frames are only counted, and what they read goes to the
    // deepest one kept.
    static constexpr size_t deepest_frames = 256;
    std::vector<Frame> frames;
    uint32_t frames_beyond = 0;
    bool closed_waits = false;  // a procedure has closed; a def may follow
    Frame closed;
    bool in_statement = false;  // behind a currentfile whose use is not yet known
    uint8_t statement_tokens = 0;
    std::string filter_name;
    uint16_t pending = 0;  // sources and readers that the next image reads
    // What the procedures in pending read, until an image takes them.
    uint16_t handed_reads = 0;
    // What the procedure read whose literal name came last, if it reads.
    uint16_t literal_reads = 0;
    std::map<std::string, uint16_t, std::less<>> readers;
    std::map<std::string, LinePlan, std::less<>> line_plans;
    std::map<std::string, std::vector<NameSource>, std::less<>> name_sources;
    // The names that hold the file itself (/name currentfile def); a use of
    // one reads as currentfile does.
    std::vector<std::string> file_names;
    // The literal name before the currentfile that opened the statement.
    std::string statement_literal;
    bool file_literal = false;  // the last token is the literal of a name in file_names
    // The executable name before the literal before the token being read,
    // for `name /ASCII85Decode filter`.
    std::string name_before_literal;
    std::string last_name;
    // Lines behind the name that ran a reader, which the program reads back
    // with readline before its ASCII85 data: they stay as they are. all_lines
    // when Norvo cannot tell how many: then every line up to the data's end.
    static constexpr uint32_t all_lines = UINT32_MAX;
    uint32_t kept_lines = 0;
    // A name may be computed at run time (cvn, or a string made executable):
    // a reader then may run where Norvo does not see it.
    bool names_computed = false;
    bool harmful_reader = false;  // a reader is defined whose unseen run would harm its data
    // The in-file data being read.
    bool data_eexec = false;
    bool data_ends_at_angle = false;
    bool data_fresh = false;  // it began in the part being read
    bool data_lines = false;  // the program reads lines behind it
    bool data_comment = false;  // in a comment kept inside hex data
    uint32_t data_digits = 0;
    // Where the last word began in the part, and where it ended.
    uint16_t word_from = 0;
    uint16_t token_end = 0;
    bool string_empty = false;        // the last string read was ()
    bool filter_after_empty = false;  // behind currentfile: () before the filter's name
    // The dictionary written at the top level last (<< ... >>): its /Length
    // when that is a plain number in the part being read, and its first
    // filter. A name that reads by count right behind its >> reads a
    // counted stream.
    struct Dictionary {
        int depth = 0;
        bool just_closed = false;
        const char* expects = "";  // the key whose value comes next
        bool in_filter_array = false;
        bool has_length = false;
        uint32_t length = 0;
        uint16_t length_at = 0;
        uint16_t length_digits = 0;
        uint32_t length_part = 0;
        std::string first_filter;
    };
    Dictionary dict;
    uint32_t parts_read = 0;
    bool counted_ready = false;  // begun in the part being read; checked at its end
    CountedStreamStart counted;
};
