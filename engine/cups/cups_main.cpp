// norvo-cups: Norvo as a CUPS filter.
#include <cstdlib>

#include "engine/cups/cups_job.h"
#include "host/exit_cleanup.h"
#include "host/standard_descriptors.h"

int main(int argc, char** argv)
{
    // Before anything is opened: no file may become standard input,
    // output or error.
    if (!open_closed_standard_descriptors()) return 1;
    ExitCleanup::install();
    return run_cups_job(argc, argv, std::getenv("PPD"));
}
