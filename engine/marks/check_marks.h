// The conversion's data marks for the output check: handed to it at once
// (the output is read as it is written) or kept until the output is read
// back from its file.
#pragma once

#include <cstdint>
#include <vector>

#include "check/reading_check.h"
#include "engine/marks/data_marks.h"

class CheckMarks final : public DataMarks {
public:
    // Kept, for give_to.
    CheckMarks() = default;
    // Handed to check as they come.
    explicit CheckMarks(CheckFeed& check) : live_(&check) {}

    void begins(uint64_t output_offset, DataMarkKind kind) override;
    void ends(uint64_t output_offset, DataMarkKind kind) override;
    // The marks kept, in order, before check reads the output.
    void give_to(ReadingCheck& check) const;

private:
    struct Mark {
        uint64_t offset;
        bool begins;
        DataMarkKind kind;
    };
    void take(const Mark& mark, CheckFeed& check) const;

    CheckFeed* live_ = nullptr;
    std::vector<Mark> kept_;
};
