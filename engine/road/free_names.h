// Whether a run's output names have all been free so far. While they have,
// an output is made without a look at its name first and the link that
// puts it in place finds out (FileRoad::convert_as_new); once one was
// taken, every later file looks first, as a run over outputs that exist
// would otherwise convert each of them twice.
#pragma once

#include <atomic>

#include "engine/core/settings.h"

class FreeNames {
public:
    // Whether the next file may take its output's name to be free: not
    // after a name was taken; not with --check, which makes no output to
    // link; not with -n, whose outputs that exist are kept unconverted; not
    // on a terminal, whose progress lines are shown as the file is converted,
    // not held for the moment the name turns out free.
    bool guess(const Settings& settings) const
    {
        return free_so_far_.load(std::memory_order_relaxed) && !settings.check &&
               settings.replace != Replace::never && settings.console_lines != ConsoleLines::progress;
    }
    // A name was taken: any thread may say so.
    void taken() { free_so_far_.store(false, std::memory_order_relaxed); }

private:
    std::atomic<bool> free_so_far_{true};
};
