// ScanMarks: the marks of one scanned piece and the questions the splitter
// asks of them.
#include "engine/core/scan_marks.h"

namespace {

// The first stretch of the asked kind that holds i decides. The end is exclusive: a stretch from 3
// to 5 holds indexes 3 and 4. The 0 returned for no match means "outside" to the callers, so a
// stretch's where must not be 0.
int16_t where_at(const std::vector<ScanMarks::Stretch>& data, uint16_t i, bool hex)
{
    for (const ScanMarks::Stretch& d : data)
        if (d.hex == hex && i >= d.from && i < d.to) return d.where;
    return 0;
}

}  // namespace

// Resets each mark except start, which keeps its old values until it is set anew.
void ScanMarks::clear()
{
    header = no_header;
    header_break = CommentBreak::cut;
    kept_comment = no_header;
    data.clear();
    opens_behind_backslash.clear();
    braces.clear();
    foreign_ascii85_end = false;
    nesting_overflow = false;
    binary_token = false;
    not_ascii85 = false;
    hex_filter_stop = false;
    kept_line_changed = false;
    not_seven_bit_code = false;
    not_seven_bit_kept = false;
    removed_comment = false;
    ends_input = false;
    left_out_ahead = false;
    watched = 0;
}

bool ScanMarks::opens_outside_string(uint16_t i) const
{
    for (uint16_t k : opens_behind_backslash)
        if (k == i) return true;
    return false;
}

bool ScanMarks::is_ascii85_data(uint16_t i) const
{
    // Any value but 0 counts, whether the data is a literal's or the file's.
    return ascii85_at(i) != 0;
}

bool ScanMarks::is_hex_data(uint16_t i) const
{
    return hex_at(i) != 0;
}

int16_t ScanMarks::ascii85_at(uint16_t i) const
{
    return where_at(data, i, false);
}

int16_t ScanMarks::hex_at(uint16_t i) const
{
    return where_at(data, i, true);
}
