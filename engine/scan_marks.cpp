// ScanMarks: the marks of one scanned piece and the questions the splitter
// asks of them.
#include "engine/scan_marks.h"

void ScanMarks::clear()
{
    header = no_header;
    ascii85.clear();
    opens_behind_backslash.clear();
    foreign_ascii85_end = false;
    nesting_overflow = false;
    ends_input = false;
}

// Matches the index of the '(' itself, not of the backslash before it.
bool ScanMarks::opens_outside_string(uint16_t i) const
{
    for (uint16_t k : opens_behind_backslash)
        if (k == i) return true;
    return false;
}

bool ScanMarks::is_ascii85_data(uint16_t i) const
{
    for (const Stretch& d : ascii85)
        if (i >= d.from && i < d.to) return true;
    return false;
}
