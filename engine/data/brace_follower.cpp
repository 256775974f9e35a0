// Procedures by their braces: the name before a '{', the words behind a '}'.
#include "engine/data/brace_follower.h"

#include <cstring>
#include <string_view>

#include "engine/core/postscript_chars.h"
#include "engine/core/token_reader.h"

namespace {

bool starts_in_code(const ScanMarks::Start& s)
{
    return s.paren_level == 0 && s.in_ascii85 == 0 && s.in_hex == 0;
}

// The words behind a procedure that has closed, from index i: "bind def"
// and the like define it; anything else leaves it nameless. Returns where
// the words end; at the end of the part the procedure still waits.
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
        if (w == "def") {
            procedures.define(closed);
            i = j;
        }
    }
    return i;
}

}  // namespace

void BraceFollower::follow(const char* t, uint16_t end, const ScanMarks& marks, uint16_t raw_end,
                           Procedures& procedures) const
{
    uint16_t i = procedures.waits() ? after_closed(t, 0, end, procedures) : 0;
    for (const ScanMarks::Brace& b : marks.braces) {
        if (b.at >= raw_end) break;
        if (b.at < i) continue;
        if (b.step > 0) {
            procedures.open(name_before(t, b.at, starts_in_code(marks.start)));
        } else if (procedures.close()) {
            i = after_closed(t, static_cast<uint16_t>(b.at + 1), end, procedures);
        }
    }
    if (procedures.inside() && memmem(t, end, "/Length", 7) != nullptr)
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
