// How the data finder follows procedures before the written code first
// names currentfile: by the braces that the scan marked alone, a literal
// name before a '{' naming its procedure and a def behind its '}'
// defining it, and by the literal name that a part held alone, for a '{'
// that begins the next.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/scan_marks.h"
#include "engine/data/procedures.h"
#include "text/buffer.h"

// One file's, beside the data finder, which alone writes it.
class BraceFollower {
public:
    // The braces of the written part t (end bytes, of which those from
    // raw_end on a split put in) open and close procedures.
    void follow(const char* t, uint16_t end, const ScanMarks& marks, uint16_t raw_end,
                Procedures& procedures) const;
    // A part that is a literal name alone (/name and its line end) leaves
    // it here, in case the next begins with the '{' of its procedure. Any
    // other part clears it at the cost of one look at its first character.
    void note_tail(const Buffer& buf);
    // Lines were written beside the finder: the name is no longer the last
    // token before the next '{'.
    void forget_tail() { tail_literal.clear(); }
    const std::string& tail() const { return tail_literal; }

private:
    Procedures::Frame name_before(const char* t, uint16_t at, bool starts_in_code) const;

    std::string tail_literal;
};
