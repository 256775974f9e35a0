// The program as a whole: banner, options, expansion of the file
// specifications and the conversion of every matching file in order.
#pragma once

int run_driver(int argc, char** argv);
