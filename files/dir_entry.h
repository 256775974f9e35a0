// The record a directory search fills for each match: attributes, packed
// DOS date and time, size and name.
#pragma once

#include <cstdint>

struct DirEntry {
    // Kept by the directory search between a first and a next search.
    void* search_state = nullptr;
    uint8_t attributes = 0;     // 0x01 read-only .. 0x20 archive
    uint16_t packed_time = 0;   // hours:5 minutes:6 seconds/2:5
    uint16_t packed_date = 0;   // years since 1980:7 month:4 day:5
    uint32_t file_size = 0;
    char name[256] = {};        // the whole name, NUL-terminated
};
