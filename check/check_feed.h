// What a conversion hands the output check as it runs: each side's bytes
// in order, and the data marks before the output bytes they name.
// ReadingCheck takes them itself; a check beside the conversion hands them
// on to another thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "check/read_unit.h"

class CheckFeed {
public:
    virtual ~CheckFeed() = default;
    virtual void input(const char* bytes, size_t count) = 0;
    virtual void output(const char* bytes, size_t count) = 0;
    virtual void data_begins(uint64_t output_offset, DataKind kind) = 0;
    virtual void data_ends(uint64_t output_offset, DataKind kind) = 0;
};
