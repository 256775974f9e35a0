// norvo: makes PostScript files safe to travel and still print.
#include "engine/driver.h"

int main(int argc, char** argv) { return run_driver(argc, argv); }
