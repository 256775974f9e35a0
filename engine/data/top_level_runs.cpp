// Runs outside procedures: what data begins behind the code that reads.
#include "engine/data/top_level_runs.h"

namespace {

int count_bits(unsigned v)
{
    int n = 0;
    for (; v != 0; v &= v - 1) ++n;
    return n;
}

RunOutcome data_begins(DataMode kind, bool eexec, bool lines)
{
    return RunOutcome{GiveUp::none, DataStart{kind, eexec, lines, false, 0}};
}

}  // namespace

RunOutcome TopLevelRuns::run_statement(uint16_t reads)
{
    if ((reads & (reads_hex_now | reads_eexec)) != 0)
        return data_begins(DataMode::hex, (reads & reads_eexec) != 0, false);
    if ((reads & (hex_source | ascii85_source)) != 0) {
        pending |= reads;
        if ((reads & ascii85_source) != 0) ascii85 = true;
        return RunOutcome{};
    }
    if ((reads & (reads_bytes | reads_counted)) != 0) return RunOutcome{GiveUp::byte_counted, {}};
    if ((reads & reads_binary) != 0) return RunOutcome{GiveUp::binary_data, {}};
    if ((reads & reads_lines) != 0) return RunOutcome{GiveUp::read_lines, {}};
    return RunOutcome{GiveUp::unknown_reads, {}};
}

RunOutcome TopLevelRuns::run_name(uint16_t reads, const LinePlan& plan)
{
    uint16_t r = reads;
    const bool takes_sources = (r & (draws_image | reads_source)) != 0;
    if (takes_sources) {
        r |= pending;
        pending = 0;
        handed_reads = 0;
    }
    if ((r & (reads_bytes | reads_counted)) != 0) return RunOutcome{GiveUp::byte_counted, {}};
    if ((r & reads_binary) != 0) return RunOutcome{GiveUp::binary_data, {}};
    if ((r & reads_unknown) != 0) return RunOutcome{GiveUp::unknown_reads, {}};
    const uint16_t now = r & (reads_hex_now | reads_eexec);
    const uint16_t source = r & (hex_source | ascii85_source);
    const bool lines = (r & reads_lines) != 0;
    if (lines && source == ascii85_source && (r & draws_image) != 0)
        return run_with_lines(now, plan);
    if (count_bits(now | source) > 1) return RunOutcome{GiveUp::unknown_reads, {}};
    if (now != 0) return data_begins(DataMode::hex, now == reads_eexec, lines);
    if (source != 0 && takes_sources) {
        RunOutcome run = data_begins(source == ascii85_source ? DataMode::ascii85 : DataMode::hex, false,
                              lines);
        run.data.ends_at_angle = source == hex_source;
        return run;
    }
    if (source != 0) note_source(source);
    return RunOutcome{lines ? GiveUp::read_lines : GiveUp::none, {}};
}

// A reader that reads lines with readline, then ASCII85 data through an
// image: the lines it reads first stay as they are, and only behind them may
// the data be broken. Where Norvo cannot tell how many lines it reads, every
// line up to the data's end stays; hexadecimal data read there, as by a
// colour map, then stays as it is too.
RunOutcome TopLevelRuns::run_with_lines(uint16_t now, const LinePlan& plan)
{
    if (now != 0 && (now != reads_hex_now || !plan.unsure)) return RunOutcome{GiveUp::unknown_reads, {}};
    RunOutcome run = data_begins(DataMode::ascii85, false, true);
    run.data.kept_lines = plan.unsure ? InFileData::all_lines : plan.before;
    return run;
}

void TopLevelRuns::leave_for_image(uint16_t reads)
{
    if (reads == 0) return;
    pending |= reads;
    handed_reads |= reads;
    if ((reads & ascii85_source) != 0) ascii85 = true;
}

uint16_t TopLevelRuns::take_handed()
{
    const uint16_t reads = handed_reads;
    handed_reads = 0;
    return reads;
}

void TopLevelRuns::note_source(uint16_t source)
{
    pending |= source;
    if (source == ascii85_source) ascii85 = true;
}
