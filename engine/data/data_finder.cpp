// The data finder: reads the written code as an interpreter would, keeps
// what each procedure does with currentfile, and marks where the data that
// such code reads begins and ends. Each concern is a part of its own; this
// is where the tokens meet them.
#include "engine/data/data_finder.h"

#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/postscript_chars.h"
#include "engine/data/reads.h"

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
    return v.find("image") != std::string_view::npos || v.find("filter") != std::string_view::npos ||
           v.find("readstring") != std::string_view::npos ||
           v.find("readhexstring") != std::string_view::npos;
}

// Whether the n bytes at t hold an 'f', 'g' or 'd': every word that
// holds_image, names_currentfile and the look for "/Length" find holds one
// (currentfile, filter, image, readstring, readhexstring, /Length). Most
// lines of a procedure's numbers and short names hold none.
bool may_hold_a_word_inside(const char* t, uint16_t n)
{
    uint16_t i = 0;
#if defined(__SSE2__)
    if (n >= 16) {
        for (;; i = static_cast<uint16_t>(i + 16)) {
            // The last sixteen bytes are looked at from n - 16, again in part.
            if (n - i < 16) i = static_cast<uint16_t>(n - 16);
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
            __m128i m = _mm_cmpeq_epi8(x, _mm_set1_epi8('f'));
            m = _mm_or_si128(m, _mm_cmpeq_epi8(x, _mm_set1_epi8('g')));
            m = _mm_or_si128(m, _mm_cmpeq_epi8(x, _mm_set1_epi8('d')));
            if (_mm_movemask_epi8(m) != 0) return true;
            if (n - i == 16) return false;
        }
    }
#endif
    for (; i < n; ++i)
        if (t[i] == 'f' || t[i] == 'g' || t[i] == 'd') return true;
    return false;
}

// What a string stands for, as a /SubFileDecode filter takes it for its
// end: no byte (in any of the three forms, "()" as "<>" or "<~~>"), "~>"
// written plainly in parentheses, or anything else.
Statement::StringValue string_value(const Token& tok)
{
    using S = Statement::StringValue;
    if (tok.empty) return S::empty;
    return tok.parens && tok.text == "~>" ? S::ascii85_end : S::other;
}

// readstring or readhexstring, told from most other names by their length
// and first letter.
bool reads_a_string(std::string_view text)
{
    return (text.size() == 10 || text.size() == 13) && text[0] == 'r' &&
           (text == "readstring" || text == "readhexstring");
}

// A procedure closed inside another and not defined by def: a nameless one
// runs there or not at all (if, loop, exec), while one behind a literal name
// may as well be stored under it (store, put) and run only later. A count
// read by such a one is not sure to be read where its stream begins: the
// outer procedure reads it in a way Norvo does not follow.
uint16_t reads_when_it_may_run(const Procedures::Frame& closed)
{
    if (closed.name.empty() || (closed.reads & reads_counted) == 0) return closed.reads;
    return static_cast<uint16_t>(closed.reads | reads_unknown);
}

}  // namespace

// Before the first currentfile nothing is read from the file, but which
// procedures are defined, and which of them draw an image, counts later. A
// part that may name an image is read token by token; in any other part
// only the braces that the scan marked matter.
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
        } else if (holds_image(t, end) || procedures.may_name_an_image_reader(t, end)) {
            restart(marks);
        } else {
            braces.follow(t, end, marks, static_cast<uint16_t>(end - inserted), procedures);
            reading = procedures.inside() || procedures.waits();
            return GiveUp::none;
        }
    }
    GiveUp why = read_part(t, end);
    if (why == GiveUp::none) why = end_part(scan, marks, part, split, t, end);
    reading = awake || procedures.inside() || procedures.waits();
    return why;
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
    procedures.bodies_unseen();
    behind.known = false;
    if (where == Lexical::code && !braces.tail().empty()) {
        behind.kind = TokenKind::literal;
        behind.literal = braces.tail();
        behind.known = true;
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
        if (in_file.active()) {
            in_file.read(t, i, end, why);
            continue;
        }
        if (!tokens.next(t, i, end, tok)) break;
        why = token(tok);
    }
    return why;
}

GiveUp DataFinder::token(const Token& tok)
{
    if (tok.kind == TokenKind::string) string_read = string_value(tok);
    if (tok.kind <= TokenKind::number) {
        token_end = tok.end;
        word_from = tok.from;
    }
    return code_token(tok.kind, tok.text);
}

// One token of the code: it may close a definition, decide what a
// currentfile before it reads, open or close a procedure, or run a name.
GiveUp DataFinder::code_token(TokenKind kind, std::string_view text)
{
    GiveUp why = GiveUp::none;
    bool done = false;
    const bool after_dictionary = dictionary.take_just_closed();
    const bool of_statement = statement.open();
    if (file_literal) {
        // The literal name of a stored file is only for defining it again.
        file_literal = false;
        if (kind != TokenKind::name || text != "currentfile") return GiveUp::unknown_reads;
    }
    if (!procedures.inside()) dictionary.follow(kind, text, word_from, parts_read);
    if (procedures.inside() && kind != TokenKind::proc_close)
        procedures.note_body_token(kind == TokenKind::name, text);
    if (literal_reads != 0) why = after_reader_literal(kind);
    if (why == GiveUp::none && procedures.waits()) why = after_procedure(kind, text, done);
    if (why == GiveUp::none && !done && top.handed() != 0 && !procedures.inside())
        why = check_handed_on(kind, text);
    if (why == GiveUp::none && !done && statement.open()) why = statement_token(kind, text);
    if (why == GiveUp::none && !done) why = plain_token(kind, text, after_dictionary, of_statement);
    if (why == GiveUp::none && runs_computed_name(kind, text)) why = procedures.note_computed_name();
    note_behind(kind, text);
    return why;
}

void DataFinder::note_behind(TokenKind kind, std::string_view text)
{
    if (kind == TokenKind::literal && behind.kind == TokenKind::name && behind.known)
        behind.name_before_literal = behind.name;
    else if (!behind.name_before_literal.empty())
        behind.name_before_literal.clear();
    if (kind == TokenKind::name) behind.name = text;
    behind.kind = kind;
    behind.known = true;
    if (kind == TokenKind::literal) behind.literal = text;
}

// A token that no reader before it has claimed: a procedure's brace, a
// name that may read the file, a literal that names a reader or /Length.
GiveUp DataFinder::plain_token(TokenKind kind, std::string_view text, bool after_dictionary,
                               bool of_statement)
{
    switch (kind) {
    case TokenKind::proc_open:
        procedures.open(Procedures::Frame{behind.literal_last() ? behind.literal : "", 0,
                                          !behind.known, {}, {}});
        return GiveUp::none;
    case TokenKind::proc_close: procedures.close(); return GiveUp::none;
    case TokenKind::name:
    case TokenKind::immediate:
        if (!of_statement && procedures.inside() && reads_a_string(text))
            procedures.charge(reads_source, LinePlan{});
        return executable_name(text, after_dictionary);
    case TokenKind::literal: note_literal_name(text); return GiveUp::none;
    default: return GiveUp::none;
    }
}

// currentfile opens a statement; a name known to read the file reads it
// now at the top level, or marks the procedure it stands in.
GiveUp DataFinder::executable_name(std::string_view text, bool after_dictionary)
{
    const bool current = text == "currentfile";
    if (current || procedures.names_file(text)) {
        statement.begin(current && behind.literal_last() ? behind.literal : std::string_view());
        return GiveUp::none;
    }
    if (text == "filter" && procedures.inside() && behind.literal_last() &&
        !behind.name_before_literal.empty())
        procedures.note_name_source(behind.name_before_literal, behind.literal);
    const uint16_t r = procedures.reads_of(text);
    const std::vector<NameSource>& sources = procedures.sources_of(text);
    if (r == 0 && sources.empty()) return GiveUp::none;
    if (procedures.inside()) {
        procedures.charge(r, procedures.line_plan_of(text));
        procedures.charge_sources(sources);
        return GiveUp::none;
    }
    if ((r & reads_counted) != 0) return dictionary.begin_counted(r, after_dictionary, parts_read, token_end);
    return run(top.run_name(r | procedures.sources_read(sources), procedures.line_plan_of(text)));
}

void DataFinder::note_literal_name(std::string_view text)
{
    if (procedures.inside() && text == "Length") procedures.mark_names_length();
    literal_reads = procedures.reader_reads(text);
    if (procedures.names_file(text)) file_literal = true;
}

// A name computed at run time (cvn) that is looked up or made executable at
// once, or a string made executable: either may run any reader.
bool DataFinder::runs_computed_name(TokenKind kind, std::string_view text) const
{
    if (kind != TokenKind::name || !behind.known) return false;
    if (behind.kind == TokenKind::string) return text == "cvx";
    return behind.kind == TokenKind::name && behind.name == "cvn" &&
           is_one_of(text, {"cvx", "load", "get", "where"});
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
    const Procedures::Frame closed = procedures.take_closed();
    if (kind == TokenKind::name && procedures.defines(text)) {
        done = true;
        return procedures.define(closed);
    }
    procedures.may_define(closed);
    if (procedures.inside()) {
        // It may run any number of times, or not at all (if, ifelse, loop).
        procedures.charge(reads_when_it_may_run(closed), LinePlan{0, true});
        procedures.charge_sources(closed.sources);
        return GiveUp::none;
    }
    // A procedure that runs at once reads as code outside procedures does:
    // its data begins behind the exec.
    if (kind == TokenKind::name && text == "exec") {
        done = true;
        if (closed.reads == 0 && closed.sources.empty()) return GiveUp::none;
        return run(top.run_name(closed.reads | procedures.sources_read(closed.sources), closed.lines));
    }
    top.leave_for_image(closed.reads);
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
    if (procedures.inside()) {
        procedures.charge(reads, LinePlan{0, true});
        return GiveUp::none;
    }
    return procedures.define(Procedures::Frame{"", reads, true, {}, {}});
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
    return procedures.define(Procedures::Frame{"", top.take_handed(), true, {}, {}});
}

GiveUp DataFinder::statement_token(TokenKind kind, std::string_view text)
{
    const Statement::StringValue string =
        kind == TokenKind::string ? string_read : Statement::StringValue::other;
    switch (statement.token(kind, text, string)) {
    case Statement::Step::open: return GiveUp::none;
    case Statement::Step::stores_file: return procedures.store_file(statement.literal());
    case Statement::Step::decided: break;
    }
    return end_statement(statement.reads());
}

// The statement is decided: what it reads marks the procedure it stands
// in, or is read now at the top level.
GiveUp DataFinder::end_statement(uint16_t reads)
{
    if (reads == 0) return GiveUp::none;
    if (procedures.inside()) {
        procedures.charge(reads, LinePlan{1, false});
        return GiveUp::none;
    }
    return run(top.run_statement(reads));
}

GiveUp DataFinder::run(const RunOutcome& run)
{
    if (run.data.kind != DataMode::none) in_file.begin(run.data);
    return run.why;
}

// Tokens end with the part (Norvo breaks code only between tokens). A
// counted stream and data that began in the part are checked, and the
// scanner told where in-file data stands.
GiveUp DataFinder::end_part(const ScanState& scan, const ScanMarks& marks,
                            const WrittenPart& part, bool split, const char* t, uint16_t end)
{
    Token tok;
    GiveUp why = tokens.finish(end, tok) ? token(tok) : GiveUp::none;
    // The part ends with CR LF, and the name read last stands alone before it.
    const bool ends_crlf = end >= 2 && t[end - 2] == CR && t[end - 1] == LF;
    const bool name_ends_line = ends_crlf && token_end + 2 == end;
    if (why == GiveUp::none)
        why = dictionary.end_counted(!split && ends_crlf && !in_file.active() && tokens.where() == Lexical::code &&
                                         !procedures.inside() && !statement.open() && !procedures.waits(),
                                     end);
    if (why != GiveUp::none) return why;
    bool fresh = false;
    why = in_file.end_part(split, name_ends_line, marks.kept_line_changed, end > 0 && t[end - 1] == LF,
                        fresh);
    if (why == GiveUp::none)
        why = in_file.check_kept_comment(scan, marks, part.scanned, split, fresh, data_);
    if (why != GiveUp::none) return why;
    in_file.tell(data_);
    data_.reads_ascii85 = top.reads_ascii85() ? 1 : 0;
    return GiveUp::none;
}

// ---------------------------------------------------------------- beside the fast lines

// At rest, awake: whatever is under way has ended, so that a token does
// something here only by what it is (stays_at_rest says which do nothing).
bool DataFinder::rests_awake() const
{
    return awake && !procedures.inside() && !procedures.waits() && !statement.open() &&
           top.handed() == 0 && literal_reads == 0 && !file_literal && dictionary.at_rest() &&
           in_file.at_rest() && tokens.where() == Lexical::code && !tokens.in_word() &&
           !tokens.after_angle();
}

bool DataFinder::passes(const char* line, uint16_t n)
{
    return awake ? passes_awake(line, n) : passes_inside(line, n);
}

// Awake, a part is read token by token (read_part, code_token): at rest,
// a token that stays_at_rest() does nothing but stand behind the next one
// (and a word or a string note its place, which only a token of its own
// part reads: a /Length's number, the name at a line's end that runs a
// reader, the token behind an empty string in a statement). A line that
// ends in code by the reader's rules and whose tokens all stay at rest
// changes nothing but the tokens behind, which note_passed() takes from
// its last lines when the run ends. Most lines are told at once
// (may_hold_acting_token); the others are read with a reader of the
// finder's rules, from code as the finder's own stands.
bool DataFinder::passes_awake(const char* t, uint16_t n)
{
    bool holds_token = false;
    if (may_hold_acting_token(t, n, holds_token) && !tokens_stay_at_rest(t, n)) return false;
    ++parts_read;
    if (holds_token) {
        passed_before_ = passed_last_;
        passed_last_ = std::string_view(t, n);
    }
    return true;
}

namespace {

// The names that do something at the top level whatever the file defined.
constexpr WordSieve acting_names{"currentfile", "cvx",   "load",      "get",
                                 "where",       "image", "imagemask", "colorimage"};

// What a byte in code is to the look below: white space that holds no
// token (a blank, CR, LF, form feed), a byte of a word, a brace, the '<'
// that may begin "<<", the '(' of a string, or another byte of a token.
enum class LookClass : uint8_t { blank, word, brace, angle, open, other };

struct LookClasses {
    LookClass of[256] = {};
    constexpr LookClasses()
    {
        for (int c = 0; c < 256; ++c) of[c] = word_chars.word[c] ? LookClass::word : LookClass::other;
        for (const char ch : {' ', CR, LF, FF}) of[static_cast<unsigned char>(ch)] = LookClass::blank;
        of['{'] = of['}'] = LookClass::brace;
        of['<'] = LookClass::angle;
        of['('] = LookClass::open;
    }
};
constexpr LookClasses look_classes;

}  // namespace

// Whether the line must be read with the reader to be passed: by the
// reader's rules, it may hold a token that stays_at_rest() refuses (a run
// of a word's characters in code that the sieves do not rule out, a "<<"
// or a brace in code) or it ends inside a string; false when neither can
// be. Strings are followed as the reader follows them, escapes and nested
// parentheses, which is where it may differ from the scan's count (an
// unmatched ')' in code makes the count negative, not the reader).
// holds_token: it holds anything but white space, which is a token or
// part of one.
bool DataFinder::may_hold_acting_token(const char* t, uint16_t n, bool& holds_token) const
{
    // The CR LF behind the last token changes nothing here, in code or in
    // a string: every line shown ends with one.
    if (n >= 2 && t[n - 2] == CR && t[n - 1] == LF) n = static_cast<uint16_t>(n - 2);
    int depth = 0;
    for (uint16_t i = 0; i < n;) {
        const char c = t[i];
        if (depth > 0) {
            if (c == '\\')
                ++i;
            else if (c == '(')
                ++depth;
            else if (c == ')')
                --depth;
            ++i;
            continue;
        }
        switch (look_classes.of[static_cast<unsigned char>(c)]) {
        case LookClass::word: {
            holds_token = true;
            uint16_t j = static_cast<uint16_t>(i + 1);
            while (j < n && is_word_char(t[j])) ++j;
            const std::string_view w(t + i, static_cast<size_t>(j - i));
            if (acting_names.may_hold(w) || procedures.may_know(w)) return true;
            i = j;
            continue;
        }
        case LookClass::blank: break;
        case LookClass::brace: return true;
        case LookClass::angle:
            if (i + 1 < n && t[i + 1] == '<') return true;
            holds_token = true;
            break;
        case LookClass::open:
            depth = 1;
            holds_token = true;
            break;
        case LookClass::other: holds_token = true; break;
        }
        ++i;
    }
    return depth > 0;
}

bool DataFinder::tokens_stay_at_rest(const char* t, uint16_t n)
{
    line_reader.restart(Lexical::code, 1);
    Token tok;
    uint16_t i = 0;
    while (line_reader.next(t, i, n, tok))
        if (!stays_at_rest(tok)) return false;
    return line_reader.where() == Lexical::code;
}

// The last two tokens of a line that ends in code (the line end has ended
// its last word), and how many there are, up to two.
int DataFinder::last_tokens(std::string_view line, Token (&last)[2])
{
    line_reader.restart(Lexical::code, 1);
    Token tok;
    uint16_t i = 0;
    int count = 0;
    const auto n = static_cast<uint16_t>(line.size());
    while (line_reader.next(line.data(), i, n, tok)) {
        last[0] = last[1];
        last[1] = tok;
        if (count < 2) ++count;
    }
    return count;
}

// The lines passed leave their last two tokens behind, as a reading of
// every token would: the last line's, and where it holds one alone, the
// last of the line before it that held any (or the token before the run,
// already behind).
void DataFinder::note_passed()
{
    Token last[2];
    const int count = last_tokens(passed_last_, last);
    if (count == 1 && passed_before_.data() != nullptr) {
        Token before[2];
        if (last_tokens(passed_before_, before) > 0) note_behind(before[1].kind, before[1].text);
    }
    if (count == 2) note_behind(last[0].kind, last[0].text);
    if (count >= 1) note_behind(last[1].kind, last[1].text);
    passed_last_ = {};
    passed_before_ = {};
}

// A token that, read at rest, does nothing in code_token but stand behind
// the next: no brace of a procedure, no "<<" (a dictionary, which may be a
// counted stream's), no name that opens a statement (currentfile, a name
// that holds the file), runs a reader, an image or a filter made on a
// name, or may make a name computed at run time executable or look it up
// (cvx, load, get, where: the token before them decides, and may be a
// string or cvn), and no literal name of a reader or of the file (its use
// is read behind it).
bool DataFinder::stays_at_rest(const Token& tok) const
{
    switch (tok.kind) {
    case TokenKind::proc_open:
    case TokenKind::proc_close: return false;
    case TokenKind::other: return tok.text != "<<";
    case TokenKind::name:
    case TokenKind::immediate: return !may_act_on_name(tok.text);
    case TokenKind::literal: return !may_act_on_literal(tok.text);
    case TokenKind::number:
    case TokenKind::string: return true;
    }
    return false;
}

bool DataFinder::may_act_on_name(std::string_view text) const
{
    if (!acting_names.may_hold(text) && !procedures.may_know(text)) return false;
    return is_one_of(text, {"currentfile", "cvx", "load", "get", "where"}) ||
           procedures.reads_of(text) != 0 || !procedures.sources_of(text).empty() ||
           procedures.names_file(text);
}

bool DataFinder::may_act_on_literal(std::string_view text) const
{
    if (!procedures.may_know(text)) return false;
    return procedures.reader_reads(text) != 0 || procedures.names_file(text);
}

// Inside procedures, before the first currentfile, a part without braces
// in its code is read only where it names currentfile, may name an image,
// a filter, a string's reader or a procedure that draws (read_written),
// and looked at for /Length (BraceFollower): a line that holds none of
// these changes nothing here.
bool DataFinder::passes_inside(const char* t, uint16_t n) const
{
    const std::string_view v(t, n);
    if (!may_hold_a_word_inside(t, n)) return !procedures.may_name_an_image_reader(t, n);
    return !names_currentfile(t, n) && !holds_image(t, n) &&
           !procedures.may_name_an_image_reader(t, n) && v.find("/Length") == std::string_view::npos;
}
