// ending_signals: the classic ones and the real-time ones.
#include "host/ending_signals.h"

#include <signal.h>

#include <array>

namespace {

const int classic[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                       SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
const int classic_count = sizeof classic / sizeof classic[0];

// The real-time range is known only when the program runs.
struct AllSignals {
    std::array<int, classic_count + 64> list{};
    int count = 0;

    AllSignals()
    {
        for (int sig : classic) list[count++] = sig;
        for (int sig = SIGRTMIN; sig <= SIGRTMAX && count < static_cast<int>(list.size()); ++sig)
            list[count++] = sig;
    }
};

}  // namespace

std::span<const int> ending_signals()
{
    static const AllSignals all;
    return std::span<const int>(all.list.data(), static_cast<size_t>(all.count));
}
