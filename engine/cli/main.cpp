// norvo: makes PostScript files safe to travel and still print.
#include <iostream>
#include <new>

#include "engine/cli/driver.h"
#include "host/exit_cleanup.h"
#include "host/standard_descriptors.h"
#include "text/message_opening.h"

int main(int argc, char** argv)
{
    // Before anything is opened: no file may become standard input,
    // output or error.
    if (!open_closed_standard_descriptors()) return 1;
    ExitCleanup::install();
    // Memory that runs out where no class of Norvo's says so itself ends
    // the run as any other: the temporary files go at the exit.
    try {
        return run_driver(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << message_opening() << "Out of memory: the run stops!" << std::endl;
        return 1;
    }
}
