// One file's conversion: its stages side by side, each with the state it
// alone writes, made afresh for each file. A pass runs them in order: the
// scanner (ScanState and the piece's ScanMarks), the splitter (no state of
// its own: it says where the rest of a broken piece begins, and the scanner
// takes that in), the data finder (its DataState, which the scanner reads
// at the next piece).
#pragma once

#include "engine/data/data_finder.h"
#include "engine/convert/line_scanner.h"

struct ConversionState {
    ConversionState() = default;
    explicit ConversionState(const Settings& settings)
        : scanner(DataFinder::watch, settings.seven_bit)
    {
    }

    LineScanner scanner{DataFinder::watch};
    DataFinder finder;
};
