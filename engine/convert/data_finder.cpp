// The data finder: reads the written code as an interpreter would, keeps
// what each procedure does with currentfile, and marks where the data that
// such code reads begins and ends.
#include "engine/convert/data_finder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <charconv>
#include <cstring>
#include <string_view>

#include "engine/core/postscript_chars.h"

namespace {

// Whether the letters 'f' and 'u' both stand in the code of the scanned
// piece at t: in the text that the scanner read by the rules for code and
// strings, outside its data stretches and a kept header or comment, and not
// right behind a backslash. Only such a piece may name currentfile. The
// marks count the piece as scanned; the line end that a split put in
// shifts what follows it.
bool code_holds_both_letters(const char* t, const ScanMarks& marks, const WrittenPart& part,
                             uint16_t inserted)
{
    uint16_t code_end = part.scan_end;
    if (marks.header < code_end) code_end = marks.header;
    if (marks.kept_comment < code_end) code_end = marks.kept_comment;
    bool f = false;
    bool u = false;
    char before = '\0';
    for (uint16_t j = 0; j < code_end; ++j) {
        const char c = t[j < part.line_end_at ? j : j + inserted];
        const bool escaped = before == '\\';
        before = c;
        if ((c != 'f' && c != 'u') || escaped) continue;
        if (marks.ascii85_at(j) != 0 || marks.hex_at(j) != 0) continue;
        (c == 'f' ? f : u) = true;
        if (f && u) return true;
    }
    return false;
}

// Whether the n characters at t may name an image (image, imagemask,
// colorimage, or a procedure whose name holds the word) or make a filter,
// which may be made on a name that holds the file.
bool holds_image(const char* t, uint16_t n)
{
    const std::string_view v(t, n);
    return v.find("image") != std::string_view::npos || v.find("filter") != std::string_view::npos;
}

// What a filter of the given name reads from the file it is made on.
uint16_t reads_of_filter(const std::string& filter, uint16_t hex, uint16_t ascii85,
                         uint16_t bytes, uint16_t binary)
{
    return filter == "ASCII85Decode"    ? ascii85
           : filter == "ASCIIHexDecode" ? hex
           : filter == "SubFileDecode"  ? bytes
                                        : binary;
}

bool starts_in_code(const ScanMarks::Start& s)
{
    return s.paren_level == 0 && s.in_ascii85 == 0 && s.in_hex == 0;
}

bool is_one_of(std::string_view w, std::initializer_list<std::string_view> names)
{
    for (std::string_view n : names)
        if (w == n) return true;
    return false;
}

int count_bits(unsigned v)
{
    int n = 0;
    for (; v != 0; v &= v - 1) ++n;
    return n;
}

}  // namespace

GiveUp DataFinder::read_written(const Buffer& buf, const ScanState& scan, const ScanMarks& marks,
                                const WrittenPart& part)
{
    const char* const t = buf.str();
    const uint16_t end = buf.pos();
    const bool split = part.scanned && buf.length() != part.scanned_length;
    const uint16_t inserted = split ? static_cast<uint16_t>(buf.length() - part.scanned_length) : 0;
    if (!awake) {
        if (marks.watched == both_watched && names_currentfile(t, end) &&
            code_holds_both_letters(t, marks, part, inserted)) {
            awake = true;
            restart(marks);
        } else if (!reading && !marks.has_braces()) {
            return GiveUp::none;
        } else if (holds_image(t, end)) {
            restart(marks);
        } else {
            follow_braces(t, end, marks, static_cast<uint16_t>(end - inserted));
            reading = !frames.empty() || closed_waits;
            return GiveUp::none;
        }
    }
    GiveUp why = read_part(t, end);
    if (why == GiveUp::none) why = end_part(scan, marks, part, split, t, end);
    reading = awake || !frames.empty() || closed_waits;
    return why;
}

// Before the first currentfile nothing is read from the file, but which
// procedures are defined, and which of them draw an image, counts later. A
// part that may name an image is read token by token; in any other part
// only the braces that the scan marked matter: the literal name before a
// '{' names its procedure, a def behind its '}' defines it.
void DataFinder::follow_braces(const char* t, uint16_t end, const ScanMarks& marks,
                               uint16_t raw_end)
{
    uint16_t i = closed_waits ? after_closed(t, 0, end) : 0;
    for (const ScanMarks::Brace& b : marks.braces) {
        if (b.at >= raw_end) break;
        if (b.at < i) continue;
        if (b.step > 0) {
            open_frame(name_before(t, b.at, starts_in_code(marks.start)));
        } else if (close_frame()) {
            i = after_closed(t, static_cast<uint16_t>(b.at + 1), end);
        }
    }
    // A procedure that reads a PDF stream by its count names /Length.
    if (!frames.empty() && memmem(t, end, "/Length", 7) != nullptr)
        frames.back().reads |= names_length;
}

// The procedure that a '{' at index at opens, named by the literal name
// right before it: nameless when another token stands there, its name lost
// when the part begins first.
DataFinder::Frame DataFinder::name_before(const char* t, uint16_t at, bool starts_in_code) const
{
    uint16_t i = at;
    while (i > 0 && is_white(t[i - 1])) --i;
    if (i == 0) {
        if (starts_in_code && !tail_literal.empty()) return Frame{tail_literal, 0, false, {}, {}};
        return Frame{"", 0, true, {}, {}};
    }
    uint16_t from = i;
    while (from > 0 && is_word_char(t[from - 1])) --from;
    const bool literal =
        from > 0 && from < i && t[from - 1] == '/' && !(from > 1 && t[from - 2] == '/');
    return Frame{literal ? std::string(t + from, static_cast<size_t>(i - from)) : "", 0, false, {}, {}};
}

// The words behind a procedure that has closed, from index i: "bind def"
// and the like define it; anything else leaves it nameless. Returns where
// the words end; at the end of the part the procedure still waits.
uint16_t DataFinder::after_closed(const char* t, uint16_t i, uint16_t end)
{
    while (closed_waits) {
        while (i < end && is_white(t[i])) ++i;
        if (i == end) break;
        uint16_t j = i;
        while (j < end && is_word_char(t[j])) ++j;
        const std::string_view w(t + i, static_cast<size_t>(j - i));
        if (!w.empty() && is_one_of(w, {"bind", "readonly", "executeonly", "noaccess"})) {
            i = j;
            continue;
        }
        closed_waits = false;
        if (w == "def") {
            define(closed);
            i = j;
        }
    }
    return i;
}

// Reading begins anew with a part whose start the scan knows: inside a
// string, a hexadecimal or an ASCII85 string, or in code.
void DataFinder::restart(const ScanMarks& marks)
{
    const ScanMarks::Start& s = marks.start;
    Lexical where = Lexical::code;
    if (s.in_ascii85 == in_literal)
        where = Lexical::ascii85_string;
    else if (s.in_hex == in_literal)
        where = Lexical::hex_string;
    else if (s.paren_level > 0)
        where = Lexical::string;
    tokens.restart(where, s.paren_level > 0 ? s.paren_level : 1);
    last_known = false;
    if (where == Lexical::code && !tail_literal.empty()) {
        last = TokenKind::literal;
        last_literal = tail_literal;
        last_known = true;
    }
}

// The part token by token, and the in-file data that a token begins.
GiveUp DataFinder::read_part(const char* t, uint16_t end)
{
    GiveUp why = GiveUp::none;
    ++parts_read;
    uint16_t i = 0;
    Token tok;
    while (i < end && why == GiveUp::none) {
        if (data_mode != DataMode::none) {
            read_data_from(t, i, end, why);
            continue;
        }
        if (!tokens.next(t, i, end, tok)) break;
        why = token(tok);
    }
    return why;
}

// In-file data from i on, plain runs at once, else a character at a time,
// up to the end of the span or of the data (i then on the code behind it).
void DataFinder::read_data_from(const char* t, uint16_t& i, uint16_t end, GiveUp& why)
{
    while (i < end && data_mode != DataMode::none) {
        if (data_comment) {
            data_comment = !ends_comment(t[i]);
            ++i;
            continue;
        }
        const uint16_t past = skip_plain_data(t, i, end);
        if (past > i) {
            i = past;
            continue;
        }
        bool taken = true;
        why = read_data(t[i], taken);
        if (why != GiveUp::none) return;
        if (taken) ++i;
    }
}

namespace {

// The end of the run of ASCII85 characters and blanks from i on.
uint16_t ascii85_run_end(const char* t, uint16_t i, uint16_t end)
{
    uint16_t j = i;
#if defined(__SSE2__)
    // '!' to 'u' and 'z' are data; of the bytes below '!' only the
    // blanks, which are those of 9, 10, 12, 13 and 32.
    while (end - j >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + j));
        const __m128i low = _mm_sub_epi8(x, _mm_set1_epi8('!'));
        __m128i ok = _mm_cmpeq_epi8(_mm_min_epu8(low, _mm_set1_epi8('u' - '!')), low);
        ok = _mm_or_si128(ok, _mm_cmpeq_epi8(x, _mm_set1_epi8('z')));
        ok = _mm_or_si128(ok, _mm_cmpeq_epi8(x, _mm_set1_epi8(' ')));
        ok = _mm_or_si128(ok, _mm_cmpeq_epi8(x, _mm_set1_epi8(LF)));
        ok = _mm_or_si128(ok, _mm_cmpeq_epi8(x, _mm_set1_epi8(CR)));
        ok = _mm_or_si128(ok, _mm_cmpeq_epi8(x, _mm_set1_epi8(TAB)));
        ok = _mm_or_si128(ok, _mm_cmpeq_epi8(x, _mm_set1_epi8(FF)));
        const unsigned bad = ~static_cast<unsigned>(_mm_movemask_epi8(ok)) & 0xFFFFu;
        if (bad != 0) return static_cast<uint16_t>(j + __builtin_ctz(bad));
        j = static_cast<uint16_t>(j + 16);
    }
#endif
    while (j < end) {
        const char c = t[j];
        if (!(is_ascii85_digit(c) || is_white(c))) break;
        ++j;
    }
    return j;
}

}  // namespace

// The run of data characters from i on that read_data would take one by
// one without a word: ASCII85 characters and blanks once the data is under
// way and no '~' waits, hexadecimal digits (counted) and blanks where a
// digit is no fault. Returns where the run ends (i when it is empty).
uint16_t DataFinder::skip_plain_data(const char* t, uint16_t i, uint16_t end)
{
    if (data_mode == DataMode::ascii85) {
        if (data_fresh || data_tilde) return i;
        return ascii85_run_end(t, i, end);
    }
    if (data_fresh && data_lines) return i;
    return skip_hex_run(t, i, end);
}

// The end of the run of hexadecimal digits and blanks from i on; its
// digits count towards the data's.
uint16_t DataFinder::skip_hex_run(const char* t, uint16_t i, uint16_t end)
{
    uint16_t j = i;
    uint32_t digits = 0;
    while (j < end) {
        const char c = t[j];
        if (is_hex_digit(c))
            ++digits;
        else if (!is_white(c))
            break;
        ++j;
    }
    data_digits += digits;
    return j;
}

// One character of in-file data. taken is false when the data has ended
// before it, so that it is code.
GiveUp DataFinder::read_data(char c, bool& taken)
{
    taken = true;
    if (data_mode == DataMode::hex) {
        if (c == '%' && !data_fresh && keeps_comments_in_data()) {
            data_comment = true;
            return GiveUp::none;
        }
        if (is_hex_digit(c)) {
            ++data_digits;
            return data_fresh && data_lines ? GiveUp::data_on_code_line : GiveUp::none;
        }
        if (is_white(c)) return GiveUp::none;
        const bool angle = data_ends_at_angle && c == '>';
        const GiveUp why = end_data();
        taken = angle;
        return why;
    }
    if (data_fresh && !is_white(c)) return GiveUp::data_on_code_line;
    if (data_tilde) {
        data_tilde = false;
        if (c != '>') return GiveUp::foreign_ascii85;
        return end_data();
    }
    if (c == '~') {
        data_tilde = true;
        return GiveUp::none;
    }
    // What else stands there is no ASCII85 data: the data began elsewhere.
    if (is_white(c) || is_ascii85_digit(c)) return GiveUp::none;
    return GiveUp::foreign_ascii85;
}

// eexec in hexadecimal form begins with four hexadecimal digits; anything
// else is its binary form.
GiveUp DataFinder::end_data()
{
    const bool eexec = data_eexec && data_mode == DataMode::hex;
    data_mode = DataMode::none;
    data_eexec = false;
    return eexec && data_digits < 4 ? GiveUp::binary_data : GiveUp::none;
}

// One token of the code: it may close a definition, decide what a
// currentfile before it reads, open or close a procedure, or run a name.
GiveUp DataFinder::token(const Token& tok)
{
    if (tok.kind == TokenKind::string && tok.parens) string_empty = tok.empty;
    if (tok.kind <= TokenKind::number) {
        token_end = tok.end;
        word_from = tok.from;
    }
    return code_token(tok.kind, tok.text);
}

GiveUp DataFinder::code_token(TokenKind kind, std::string_view text)
{
    GiveUp why = GiveUp::none;
    bool done = false;
    const bool after_dictionary = dict.just_closed;
    dict.just_closed = false;
    if (file_literal) {
        // The literal name of a stored file is only for defining it again.
        file_literal = false;
        if (kind != TokenKind::name || text != "currentfile") return GiveUp::unknown_reads;
    }
    if (frames.empty()) follow_dictionary(kind, text);
    if (literal_reads != 0) why = after_reader_literal(kind);
    if (why == GiveUp::none && closed_waits) why = after_procedure(kind, text, done);
    if (why == GiveUp::none && !done && handed_reads != 0 && frames.empty())
        why = check_handed_on(kind, text);
    if (why == GiveUp::none && !done && in_statement) why = statement_token(kind, text);
    if (why == GiveUp::none && !done) why = plain_token(kind, text, after_dictionary);
    if (kind == TokenKind::literal && last == TokenKind::name && last_known)
        name_before_literal = last_name;
    else if (!name_before_literal.empty())
        name_before_literal.clear();
    if (why == GiveUp::none && runs_computed_name(kind, text)) why = note_computed_name();
    if (kind == TokenKind::name) last_name = text;
    last = kind;
    last_known = true;
    if (kind == TokenKind::literal) last_literal = text;
    return why;
}

// A token that no reader before it has claimed: a procedure's brace, a
// name that may read the file, a literal that names a reader or /Length.
GiveUp DataFinder::plain_token(TokenKind kind, std::string_view text, bool after_dictionary)
{
    switch (kind) {
    case TokenKind::proc_open:
        open_frame(Frame{last_known && last == TokenKind::literal ? last_literal : "", 0, !last_known, {}, {}});
        return GiveUp::none;
    case TokenKind::proc_close: close_frame(); return GiveUp::none;
    case TokenKind::name:
    case TokenKind::immediate: return executable_name(text, after_dictionary);
    case TokenKind::literal: note_literal_name(text); return GiveUp::none;
    default: return GiveUp::none;
    }
}

// currentfile opens a statement; a name known to read the file reads it
// now at the top level, or marks the procedure it stands in.
GiveUp DataFinder::executable_name(std::string_view text, bool after_dictionary)
{
    const bool current = std::string_view(text) == "currentfile";
    if (current || names_file(text)) {
        in_statement = true;
        statement_tokens = 0;
        filter_name.clear();
        statement_literal.clear();
        if (current && last_known && last == TokenKind::literal) statement_literal = last_literal;
        return GiveUp::none;
    }
    if (text == "filter" && !frames.empty() && last_known && last == TokenKind::literal &&
        !name_before_literal.empty())
        note_name_source(last_literal);
    const uint16_t r = reads_of(text);
    const std::vector<NameSource>& sources = sources_of(text);
    if (r == 0 && sources.empty()) return GiveUp::none;
    if (!frames.empty()) {
        charge(frames.back(), r, line_plan_of(text));
        charge_sources(frames.back(), sources);
        return GiveUp::none;
    }
    if ((r & reads_counted) != 0) return begin_counted(r, after_dictionary);
    return run_name(r, line_plan_of(text), sources);
}

// `name /Filter filter` in a procedure, where the name is not (yet) known
// to hold the file: should it be, the filter reads the file.
void DataFinder::note_name_source(const std::string& filter)
{
    const std::string& name = name_before_literal;
    if (name == "currentfile" || names_file(name)) return;
    frames.back().sources.push_back(NameSource{
        name, reads_of_filter(filter, hex_source, ascii85_source, reads_bytes, reads_binary)});
}

// A name computed at run time (cvn) that is looked up or made executable at
// once, or a string made executable: either may run any reader.
bool DataFinder::runs_computed_name(TokenKind kind, std::string_view text) const
{
    if (kind != TokenKind::name || !last_known) return false;
    if (last == TokenKind::string) return text == "cvx";
    return last == TokenKind::name && last_name == "cvn" &&
           is_one_of(text, {"cvx", "load", "get", "where"});
}

// A name computed at run time may run any reader: where one is defined whose
// data would suffer, the file is given up; one defined later gives it up then.
GiveUp DataFinder::note_computed_name()
{
    names_computed = true;
    return harmful_reader ? GiveUp::unknown_reads : GiveUp::none;
}

bool DataFinder::names_file(std::string_view name) const
{
    if (file_names.empty()) return false;
    for (const std::string& n : file_names)
        if (n == name) return true;
    return false;
}

// `/name currentfile def`: from now on the name reads as currentfile.
GiveUp DataFinder::store_file(std::string_view name)
{
    if (!names_file(name)) file_names.emplace_back(name);
    if (readers.count(name) != 0 || name_sources.count(name) != 0) return GiveUp::unknown_reads;
    return GiveUp::none;
}

// What the frame reads gets what a statement, a procedure within it or a
// reader that it calls reads. Lines read before anything else are counted;
// those read behind an image are read behind its data.
void DataFinder::charge(Frame& frame, uint16_t reads, const LinePlan& lines)
{
    if ((reads & reads_lines) != 0 && (frame.reads & draws_image) == 0) {
        if ((frame.reads & reads_data) != 0 || !frame.sources.empty() || lines.unsure ||
            frame.lines.before > UINT16_MAX - lines.before)
            frame.lines.unsure = true;
        else
            frame.lines.before = static_cast<uint16_t>(frame.lines.before + lines.before);
    }
    frame.reads |= reads;
}

void DataFinder::charge_sources(Frame& frame, const std::vector<NameSource>& sources)
{
    frame.sources.insert(frame.sources.end(), sources.begin(), sources.end());
}

// What the filters made on names read, of those names that hold the file.
uint16_t DataFinder::sources_read(const std::vector<NameSource>& sources) const
{
    uint16_t r = 0;
    for (const NameSource& s : sources)
        if (names_file(s.name)) r |= s.reads;
    return r;
}

void DataFinder::note_literal_name(std::string_view text)
{
    if (!frames.empty() && text == "Length") frames.back().reads |= names_length;
    if (const auto found = readers.find(text); found != readers.end())
        literal_reads = found->second;
    if (names_file(text)) file_literal = true;
}

void DataFinder::open_frame(Frame frame)
{
    if (frames.size() < deepest_frames)
        frames.push_back(std::move(frame));
    else
        ++frames_beyond;
}

// True when a procedure that was kept has closed and waits for its def.
bool DataFinder::close_frame()
{
    if (frames_beyond > 0) {
        --frames_beyond;
        return false;
    }
    if (frames.empty()) return false;
    closed = std::move(frames.back());
    frames.pop_back();
    closed_waits = true;
    return true;
}

// The token after a procedure that has closed: "bind def" and the like
// give it a name; anything else leaves it nameless, and at the top level
// what it reads goes to the next image. A procedure defined inside another
// one is not run by it: the outer one only makes the name, whose later
// uses say what runs.
GiveUp DataFinder::after_procedure(TokenKind kind, std::string_view text, bool& done)
{
    if (kind == TokenKind::name && is_one_of(text, {"bind", "readonly", "executeonly", "noaccess"})) {
        done = true;
        return GiveUp::none;
    }
    closed_waits = false;
    if (kind == TokenKind::name && text == "def") {
        done = true;
        return define(closed);
    }
    if (!frames.empty()) {
        // It may run any number of times, or not at all (if, ifelse, loop).
        charge(frames.back(), closed.reads, LinePlan{0, true});
        charge_sources(frames.back(), closed.sources);
        return GiveUp::none;
    }
    // A procedure that runs at once reads as code outside procedures does:
    // its data begins behind the exec.
    if (kind == TokenKind::name && text == "exec" && frames.empty()) {
        done = true;
        return closed.reads != 0 || !closed.sources.empty()
                   ? run_name(closed.reads, closed.lines, closed.sources)
                   : GiveUp::none;
    }
    if (closed.reads != 0) {
        pending |= closed.reads;
        handed_reads |= closed.reads;
        if ((closed.reads & ascii85_source) != 0) data_.reads_ascii85 = 1;
    }
    return GiveUp::none;
}

// The token behind the literal name of a procedure that reads the file:
// a '{' defines it again; anything else may hand the procedure on as data
// (load, get, where) to run under a name that Norvo does not know. Inside a
// procedure what it reads is charged to that procedure; at the top level,
// where its data would suffer, the file is given up.
GiveUp DataFinder::after_reader_literal(TokenKind kind)
{
    const uint16_t reads = literal_reads;
    literal_reads = 0;
    if (kind == TokenKind::proc_open) return GiveUp::none;
    if (!frames.empty()) {
        charge(frames.back(), reads, LinePlan{0, true});
        return GiveUp::none;
    }
    return define(Frame{"", reads, true, {}, {}});
}

// Behind a procedure that reads the file, left at the top level for an
// image: operands of the image (numbers, strings, names as keys, true and
// false, brackets of its dictionary or matrix, its other procedures) may
// stand before it. Any other operator stores the procedure or hands it on
// (put, def of a dictionary or array that holds it, begin): where it runs
// then is not known, and where its data would suffer the file is given up,
// as for a procedure whose name was lost.
GiveUp DataFinder::check_handed_on(TokenKind kind, std::string_view text)
{
    if (kind != TokenKind::name && kind != TokenKind::immediate) return GiveUp::none;
    if (is_one_of(text, {"true", "false", "image", "imagemask", "colorimage"})) return GiveUp::none;
    const uint16_t reads = handed_reads;
    handed_reads = 0;
    return define(Frame{"", reads, true, {}, {}});
}

// A procedure that reads from the file under a name that Norvo lost (its
// '{' began a written part) cannot be followed where it runs: where its
// data would suffer, the file is given up.
GiveUp DataFinder::define(const Frame& frame)
{
    if (frame.name_lost || frame.name.empty())
        return harm_of(frame.reads | sources_read(frame.sources));
    if ((frame.reads & ~names_length) != 0)
        readers[frame.name] = frame.reads;
    else
        readers.erase(frame.name);
    if ((frame.reads & reads_lines) != 0)
        line_plans[frame.name] = frame.lines;
    else
        line_plans.erase(frame.name);
    if (!frame.sources.empty())
        name_sources[frame.name] = frame.sources;
    else
        name_sources.erase(frame.name);
    if (names_file(frame.name)) return GiveUp::unknown_reads;
    if (harm_of(frame.reads) != GiveUp::none || !frame.sources.empty()) {
        harmful_reader = true;
        if (names_computed) return GiveUp::unknown_reads;
    }
    return GiveUp::none;
}

// Why a procedure that reads so must not run where Norvo does not see it:
// none for hexadecimal data, which reads alike as data or as code.
GiveUp DataFinder::harm_of(uint16_t reads)
{
    const uint16_t harmful = reads & ~(reads_hex_now | reads_eexec | hex_source | draws_image);
    if ((harmful & (reads_bytes | reads_counted)) != 0) return GiveUp::byte_counted;
    if ((harmful & reads_binary) != 0) return GiveUp::binary_data;
    if ((harmful & ascii85_source) != 0) return GiveUp::foreign_ascii85;
    if ((harmful & reads_lines) != 0) return GiveUp::read_lines;
    return (harmful & ~names_length) != 0 ? GiveUp::unknown_reads : GiveUp::none;
}

// The tokens behind currentfile up to the operator that says what it
// reads: operands (numbers, strings, names, the filter's name) and stack
// operators may stand between. Where the file itself is stored (def, put,
// a dictionary or array that closes), what it reads later is not known.
GiveUp DataFinder::statement_token(TokenKind kind, std::string_view text)
{
    uint16_t reads = reads_unknown;
    bool decided = true;
    if (kind == TokenKind::number || kind == TokenKind::string) {
        decided = false;
    } else if (kind == TokenKind::literal) {
        filter_name = text;
        filter_after_empty = last == TokenKind::string && string_empty;
        decided = false;
    } else if (kind == TokenKind::name && text == "def" && statement_tokens == 0 &&
               !statement_literal.empty()) {
        in_statement = false;
        return store_file(statement_literal);
    } else if (kind == TokenKind::name) {
        reads = statement_operator_reads(text, decided);
    } else if (kind == TokenKind::immediate) {
        decided = false;
    }
    if (!decided && ++statement_tokens < 8) return GiveUp::none;
    return end_statement(reads);
}

// What the operator behind currentfile reads from it; decided turns false
// for a stack operator or an operand, which leave the statement open.
uint16_t DataFinder::statement_operator_reads(std::string_view text, bool& decided) const
{
    if (is_one_of(text, {"exch", "dup", "index", "copy", "roll"})) {
        decided = false;
        return reads_unknown;
    }
    if (text == "eexec") return reads_eexec;
    if (text == "readhexstring") return reads_hex_now;
    if (is_one_of(text, {"readstring", "read"})) return reads_bytes;
    if (text == "readline") return reads_lines;
    if (is_one_of(text, {"closefile", "flushfile", "status", "fileposition", "bytesavailable",
                         "resetfile", "token", "cvx", "pop"}))
        return 0;
    if (text == "filter") return filter_reads();
    if (is_one_of(text, {"image", "imagemask", "colorimage"}))
        return reads_binary;  // the file itself as the data source
    if (!is_one_of(text, {"def", "put", "store", "exec", "load"}))
        decided = false;  // an operand, such as the name of a string
    return reads_unknown;
}

// What a filter on currentfile reads, by the filter's name before it.
uint16_t DataFinder::filter_reads() const
{
    return filter_name == "ASCII85Decode"    ? ascii85_source
           : filter_name == "ASCIIHexDecode" ? hex_source
           : filter_name == "SubFileDecode"  ? (filter_after_empty ? reads_counted : reads_bytes)
           : filter_name.empty()             ? reads_unknown
                                             : reads_binary;
}

// The statement is decided: what it reads marks the procedure it stands
// in, or is read now at the top level.
GiveUp DataFinder::end_statement(uint16_t reads)
{
    in_statement = false;
    if (reads == 0) return GiveUp::none;
    if (!frames.empty()) {
        charge(frames.back(), reads, LinePlan{1, false});
        return GiveUp::none;
    }
    return run_statement(reads);
}

GiveUp DataFinder::run_statement(uint16_t reads)
{
    if ((reads & (reads_hex_now | reads_eexec)) != 0) {
        begin_data(DataMode::hex, (reads & reads_eexec) != 0, false);
        return GiveUp::none;
    }
    if ((reads & (hex_source | ascii85_source)) != 0) {
        pending |= reads;
        if ((reads & ascii85_source) != 0) data_.reads_ascii85 = 1;
        return GiveUp::none;
    }
    if ((reads & (reads_bytes | reads_counted)) != 0) return GiveUp::byte_counted;
    if ((reads & reads_binary) != 0) return GiveUp::binary_data;
    if ((reads & reads_lines) != 0) return GiveUp::read_lines;
    return GiveUp::unknown_reads;
}

// A name runs outside procedures. An image takes the sources made for it;
// the data of a reader begins right behind the name.
GiveUp DataFinder::run_name(uint16_t reads, const LinePlan& plan,
                            const std::vector<NameSource>& sources)
{
    uint16_t r = reads | sources_read(sources);
    if ((r & draws_image) != 0) {
        r |= pending;
        pending = 0;
        handed_reads = 0;
    }
    if ((r & (reads_bytes | reads_counted)) != 0) return GiveUp::byte_counted;
    if ((r & reads_binary) != 0) return GiveUp::binary_data;
    if ((r & reads_unknown) != 0) return GiveUp::unknown_reads;
    const uint16_t now = r & (reads_hex_now | reads_eexec);
    const uint16_t source = r & (hex_source | ascii85_source);
    const bool lines = (r & reads_lines) != 0;
    if (lines && source == ascii85_source && (r & draws_image) != 0)
        return run_with_lines(now, plan);
    if (count_bits(now | source) > 1) return GiveUp::unknown_reads;
    if (now != 0) {
        begin_data(DataMode::hex, now == reads_eexec, lines);
        return GiveUp::none;
    }
    if (source != 0 && (r & draws_image) != 0) {
        begin_data(source == ascii85_source ? DataMode::ascii85 : DataMode::hex, false, lines);
        data_ends_at_angle = source == hex_source;
        return GiveUp::none;
    }
    if (source != 0) {
        pending |= source;
        if (source == ascii85_source) data_.reads_ascii85 = 1;
    }
    return lines ? GiveUp::read_lines : GiveUp::none;
}

// A reader that reads lines with readline, then ASCII85 data through an
// image: the lines it reads first stay as they are, and only behind them may
// the data be broken. Where Norvo cannot tell how many lines it reads, every
// line up to the data's end stays; hexadecimal data read there, as by a
// colour map, then stays as it is too.
GiveUp DataFinder::run_with_lines(uint16_t now, const LinePlan& plan)
{
    if (now != 0 && (now != reads_hex_now || !plan.unsure)) return GiveUp::unknown_reads;
    begin_data(DataMode::ascii85, false, true);
    kept_lines = plan.unsure ? all_lines : plan.before;
    return GiveUp::none;
}

void DataFinder::begin_data(DataMode kind, bool eexec, bool lines)
{
    kept_lines = 0;
    data_mode = kind;
    data_eexec = eexec;
    data_ends_at_angle = false;
    data_fresh = true;
    data_lines = lines;
    data_comment = false;
    data_digits = 0;
    data_tilde = false;
}

// Tokens end with the part (Norvo breaks code only between tokens). Data
// that began in this part must begin on a line of its own where its
// neighbours matter: ASCII85 data, which the scan has taken for code up to
// here, and data behind which the program reads lines.
GiveUp DataFinder::end_part(const ScanState& scan, const ScanMarks& marks,
                            const WrittenPart& part, bool split, const char* t, uint16_t end)
{
    Token tok;
    GiveUp why = tokens.finish(end, tok) ? token(tok) : GiveUp::none;
    if (why == GiveUp::none) why = end_counted(t, end, split);
    if (why != GiveUp::none) return why;
    const bool in_data = data_mode == DataMode::ascii85 || data_mode == DataMode::hex;
    const bool fresh = data_fresh;
    if (data_fresh) {
        data_fresh = false;
        if (split && (data_mode == DataMode::ascii85 || data_lines)) return GiveUp::data_on_code_line;
    }
    if (kept_lines != 0) {
        why = keep_read_lines(marks, split, fresh, t, end);
        if (why != GiveUp::none) return why;
    }
    why = check_kept_comment(scan, marks, part, split, fresh);
    if (why != GiveUp::none) return why;
    data_.keeps_line = kept_lines != 0 && data_mode == DataMode::ascii85;
    data_.lines_after_data = in_data && data_lines ? 1 : 0;
    data_.hex_comments = keeps_comments_in_data();
    data_.in_ascii85_data = data_mode == DataMode::ascii85;
    data_.in_hex_data = data_mode == DataMode::hex;
    return GiveUp::none;
}

// Whether a comment inside the hex data stays as it stands and the data
// goes on behind it: readhexstring reads every hex digit of the comment,
// and eexec stops at its '%' with an error, so that taking the comment out
// would change what either reads (not /ASCIIHexDecode's data, which its
// '>' ends).
bool DataFinder::keeps_comments_in_data() const
{
    return data_mode == DataMode::hex && !data_ends_at_angle;
}

// A comment that the scan kept inside in-file data, or behind data that the
// program reads lines after, must stand whole and as it was. In the part in
// which readhexstring data began the scan took the data for code: a comment
// there (behind the data's start) was taken out.
GiveUp DataFinder::check_kept_comment(const ScanState& scan, const ScanMarks& marks,
                                      const WrittenPart& part, bool split, bool fresh) const
{
    if (!part.scanned) return GiveUp::none;
    if (fresh && keeps_comments_in_data() && marks.removed_comment) return GiveUp::hex_comment;
    if (marks.kept_comment == no_header || !(split || scan.in_comment != 0)) return GiveUp::none;
    // The data state the part began with says whose comment it kept.
    return data_.in_hex_data && data_.hex_comments ? GiveUp::hex_comment
                                                   : GiveUp::read_line_too_long;
}

// A part behind a reader that reads lines before its data, which began in
// the part with the name that runs it (fresh): each line read back must stay
// whole and as it was, and the data must not end inside the lines counted.
GiveUp DataFinder::keep_read_lines(const ScanMarks& marks, bool split, bool fresh, const char* t,
                                   uint16_t end)
{
    // The first line read is the rest of the name's own line behind the one
    // white-space character that ended the name, which the scan read as code
    // (a tab there became a blank): the name must end its line.
    if (fresh && data_mode == DataMode::ascii85 &&
        !(token_end + 2 == end && t[end - 2] == CR && t[end - 1] == LF))
        return GiveUp::data_on_code_line;
    if (!fresh && split) return GiveUp::read_line_too_long;
    if (!fresh && marks.kept_line_changed) return GiveUp::kept_line_changed;
    if (data_mode != DataMode::ascii85) {
        const bool inside = !fresh && kept_lines != all_lines;
        kept_lines = 0;
        return inside ? GiveUp::read_lines : GiveUp::none;
    }
    if (!fresh && kept_lines != all_lines && end > 0 && t[end - 1] == LF) --kept_lines;
    return GiveUp::none;
}

const DataFinder::LinePlan& DataFinder::line_plan_of(std::string_view name) const
{
    static const LinePlan none;
    if (line_plans.empty()) return none;
    const auto found = line_plans.find(name);
    return found == line_plans.end() ? none : found->second;
}

const std::vector<DataFinder::NameSource>& DataFinder::sources_of(std::string_view name) const
{
    static const std::vector<NameSource> none;
    if (name_sources.empty()) return none;
    const auto found = name_sources.find(name);
    return found == name_sources.end() ? none : found->second;
}

uint16_t DataFinder::reads_of(std::string_view name) const
{
    if (is_one_of(name, {"image", "imagemask", "colorimage"})) return draws_image;
    if (readers.empty()) return 0;
    const auto found = readers.find(name);
    return found == readers.end() ? 0 : found->second;
}

// The top-level dictionary being written: its /Length, when that is a
// plain number, and its first /Filter.
void DataFinder::follow_dictionary(TokenKind kind, std::string_view text)
{
    if (kind == TokenKind::other && text == "<<") {
        if (dict.depth == 0) dict = Dictionary{};
        ++dict.depth;
        return;
    }
    if (dict.depth == 0) return;
    if (kind == TokenKind::other && text == ">>") {
        dict.expects = "";
        if (--dict.depth == 0) dict.just_closed = true;
        return;
    }
    if (dict.depth == 1) follow_dictionary_entry(kind, text);
}

// A token directly in the top-level dictionary: the key /Length or
// /Filter, or the value of the key before it.
void DataFinder::follow_dictionary_entry(TokenKind kind, std::string_view text)
{
    const std::string_view expects = dict.expects;
    dict.expects = "";
    if (expects == "Length") {
        read_length_value(kind, text);
    } else if (expects == "Filter") {
        read_filter_value(kind, text);
    } else if (kind == TokenKind::literal && (text == "Length" || text == "Filter")) {
        dict.expects = text == "Length" ? "Length" : "Filter";
        if (text == "Length") dict.has_length = false;
    }
}

// /Length's value counts only as a plain number of up to nine digits.
void DataFinder::read_length_value(TokenKind kind, std::string_view text)
{
    if (kind == TokenKind::number && text.find_first_not_of("0123456789") == std::string::npos &&
        text.size() <= 9) {
        dict.has_length = true;
        std::from_chars(text.data(), text.data() + text.size(), dict.length);
        dict.length_at = word_from;
        dict.length_digits = static_cast<uint16_t>(text.size());
        dict.length_part = parts_read;
    }
}

// /Filter's value: a name, the first name of an array, or something else.
void DataFinder::read_filter_value(TokenKind kind, std::string_view text)
{
    if (kind == TokenKind::other && text == "[" && !dict.in_filter_array) {
        dict.in_filter_array = true;
        dict.expects = "Filter";
    } else if (kind == TokenKind::literal) {
        dict.first_filter = text;
    } else {
        dict.first_filter = "?";
    }
}

// A name that reads by count runs at the top level. It reads a counted
// stream only where it does nothing else with the file, names /Length,
// and stands right behind a dictionary whose /Length is a number in the
// part being read; anywhere else the file is given up as before.
GiveUp DataFinder::begin_counted(uint16_t reads, bool after_dictionary)
{
    if (!after_dictionary || reads != (reads_counted | names_length) || !dict.has_length ||
        dict.length_part != parts_read)
        return GiveUp::byte_counted;
    const std::string_view filter = dict.first_filter;
    StreamKind kind = StreamKind::content;
    if (filter == "ASCII85Decode" || filter == "A85")
        kind = StreamKind::ascii85;
    else if (filter == "ASCIIHexDecode" || filter == "AHx")
        kind = StreamKind::hex;
    else if (!filter.empty())
        return GiveUp::counted_binary;
    counted = CountedStreamStart{dict.length, dict.length_at, dict.length_digits, kind};
    counted_ready = true;
    return GiveUp::none;
}

// The stream begins behind the line end of the name that reads it: that
// name must end the part, and the line end must be the file's own.
GiveUp DataFinder::end_counted(const char* t, uint16_t end, bool split)
{
    if (!counted_ready) return GiveUp::none;
    const bool alone = !split && token_end + 2 == end && t[end - 2] == CR && t[end - 1] == LF &&
                       data_mode == DataMode::none && tokens.where() == Lexical::code && frames.empty() && !in_statement && !closed_waits;
    if (alone) return GiveUp::none;
    counted_ready = false;
    return GiveUp::byte_counted;
}

// Before the first currentfile most parts are not read: a part that is a
// literal name alone (/name and its line end) leaves it here, in case the
// next begins with the '{' of its procedure. Any other part clears it at
// the cost of one look at its first character.
void DataFinder::note_tail(const Buffer& buf)
{
    const char* t = buf.str();
    const size_t n = lone_literal_length(t, buf.pos());
    if (n > 0)
        tail_literal.assign(t + 1, n);
    else if (!tail_literal.empty())
        tail_literal.clear();
}
