// The record a directory search fills for each match: attributes, packed
// DOS date and time, size and name.
#pragma once

#include <cstdint>

// Attribute bits.
enum : uint8_t {
    READ_ONLY = 0x01, HIDDEN = 0x02, SYSTEM = 0x04, VOLUME_LABEL = 0x08,
    DIRECTORY = 0x10, ARCHIVE = 0x20
};

struct DirEntry {
    uint8_t attributes = 0;     // the bits above
    uint16_t packed_time = 0;   // hours:5 minutes:6 seconds/2:5
    uint16_t packed_date = 0;   // years since 1980:7 month:4 day:5
    uint32_t file_size = 0;     // saturates at 0xFFFFFFFF
    char name[256] = {};        // the whole name, NUL-terminated
};
