// Procedures by their braces: the name before a '{', the words behind a '}'.
#include "engine/data/brace_follower.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "engine/core/postscript_chars.h"
#include "engine/core/token_reader.h"

namespace {

bool starts_in_code(const ScanMarks::Start& s)
{
    return s.paren_level == 0 && s.in_ascii85 == 0 && s.in_hex == 0;
}

// The words behind a procedure that has closed, from index i: "bind def"
// and the like define it; anything else leaves it nameless, and one inside
// another charges what it reads to that one, which may run it any number
// of times (if, for, loop). Returns where the words end; at the end of the
// part the procedure still waits.
uint16_t after_closed(const char* t, uint16_t i, uint16_t end, Procedures& procedures)
{
    while (procedures.waits()) {
        while (i < end && is_white(t[i])) ++i;
        if (i == end) break;
        uint16_t j = i;
        while (j < end && is_word_char(t[j])) ++j;
        const std::string_view w(t + i, static_cast<size_t>(j - i));
        if (!w.empty() && is_one_of(w, {"bind", "readonly", "executeonly", "noaccess"})) {
            i = j;
            continue;
        }
        const Procedures::Frame closed = procedures.take_closed();
        if (procedures.defines(w)) {
            procedures.define(closed);
            i = j;
        } else if (procedures.inside()) {
            procedures.charge(closed.reads, LinePlan{0, true});
            procedures.charge_sources(closed.sources);
        }
    }
    return i;
}

// Whether the body between braces is def alone, behind the words that
// may stand before it ({bind def}).
bool is_def_alone(std::string_view body)
{
    bool def_read = false;
    size_t i = 0;
    while (i < body.size()) {
        while (i < body.size() && is_white(body[i])) ++i;
        if (i == body.size()) break;
        size_t j = i;
        while (j < body.size() && is_word_char(body[j])) ++j;
        const std::string_view w = body.substr(i, j - i);
        if (w.empty() || def_read) return false;
        if (w == "def")
            def_read = true;
        else if (!is_one_of(w, {"bind", "readonly", "executeonly", "noaccess"}))
            return false;
        i = j;
    }
    return def_read;
}

}  // namespace

// A procedure whose braces both stand in the part tells whether its body is
// def alone; one begun in an earlier part is taken for none.
void BraceFollower::follow(const char* t, uint16_t end, const ScanMarks& marks, uint16_t raw_end,
                           Procedures& procedures) const
{
    uint16_t i = procedures.waits() ? after_closed(t, 0, end, procedures) : 0;
    std::vector<uint16_t> opened;
    for (const ScanMarks::Brace& b : marks.braces) {
        if (b.at >= raw_end) break;
        if (b.at < i) continue;
        if (b.step > 0) {
            procedures.open(name_before(t, b.at, starts_in_code(marks.start)));
            opened.push_back(b.at);
            continue;
        }
        const bool whole = !opened.empty();
        const std::string_view body =
            whole ? std::string_view(t + opened.back() + 1, b.at - opened.back() - 1) : "";
        if (whole) opened.pop_back();
        procedures.body_is_def_alone(whole && is_def_alone(body));
        if (procedures.close()) i = after_closed(t, static_cast<uint16_t>(b.at + 1), end, procedures);
    }
    if (procedures.inside() && std::string_view(t, end).find("/Length") != std::string_view::npos)
        procedures.mark_names_length();
}

// The procedure that a '{' at index at opens, named by the literal name
// right before it: nameless when another token stands there, its name lost
// when the part begins first.
Procedures::Frame BraceFollower::name_before(const char* t, uint16_t at, bool starts_in_code) const
{
    uint16_t i = at;
    while (i > 0 && is_white(t[i - 1])) --i;
    if (i == 0) {
        if (starts_in_code && !tail_literal.empty()) return Procedures::Frame{tail_literal, 0, false, {}, {}};
        return Procedures::Frame{"", 0, true, {}, {}};
    }
    uint16_t from = i;
    while (from > 0 && is_word_char(t[from - 1])) --from;
    const bool literal =
        from > 0 && from < i && t[from - 1] == '/' && !(from > 1 && t[from - 2] == '/');
    return Procedures::Frame{literal ? std::string(t + from, static_cast<size_t>(i - from)) : "",
                             0, false, {}, {}};
}

void BraceFollower::note_tail(const Buffer& buf)
{
    const char* t = buf.str();
    const size_t n = lone_literal_length(t, buf.pos());
    if (n > 0)
        tail_literal.assign(t + 1, n);
    else if (!tail_literal.empty())
        tail_literal.clear();
}
