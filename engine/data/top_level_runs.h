// What code outside procedures reads when it runs: whether data begins
// right behind it and of what kind, or why the file is given up; the
// sources and readers that wait for the next image; and whether the file
// has made an ASCII85 filter on itself.
#pragma once

#include <cstdint>

#include "engine/core/give_up.h"
#include "engine/data/in_file_data.h"
#include "engine/data/reads.h"

// What a run came to: the data that begins behind it (kind none for no
// data), or why the file is given up.
struct RunOutcome {
    GiveUp why = GiveUp::none;
    DataStart data;
};

// One file's, beside the data finder, which alone writes it.
class TopLevelRuns {
public:
    // The statement behind a currentfile has said what it reads, outside
    // procedures: the data begins behind it, or a filter is made for later.
    RunOutcome run_statement(uint16_t reads);
    // A name that reads runs outside procedures (reads holds what its
    // name sources read too). An image takes the sources made for it; the
    // data of a reader begins right behind the name.
    RunOutcome run_name(uint16_t reads, const LinePlan& plan);
    // A procedure that reads is left outside procedures without a name:
    // the next image may run it.
    void leave_for_image(uint16_t reads);
    // Procedures left for an image wait: an operator other than an image's
    // operand hands them on (to where Norvo cannot follow). Returns what
    // they read and forgets them.
    uint16_t handed() const { return handed_reads; }
    uint16_t take_handed();
    bool reads_ascii85() const { return ascii85; }

private:
    RunOutcome run_with_lines(uint16_t now, const LinePlan& plan);
    void note_source(uint16_t source);

    uint16_t pending = 0;  // sources and readers that the next image reads
    // What the procedures in pending read, until an image takes them.
    uint16_t handed_reads = 0;
    bool ascii85 = false;  // an ASCII85 filter made on the file
};
