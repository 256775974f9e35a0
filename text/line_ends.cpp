// count_line_ends: every CR, and every LF that no CR comes before.
#include "text/line_ends.h"

uint32_t count_line_ends(const char* p, size_t n, bool& after_cr)
{
    uint32_t ends = 0;
    bool cr = after_cr;
    for (size_t i = 0; i < n; ++i) {
        const bool is_cr = p[i] == '\r';
        ends += is_cr || (p[i] == '\n' && !cr) ? 1 : 0;
        cr = is_cr;
    }
    after_cr = cr;
    return ends;
}
