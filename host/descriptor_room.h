// How many descriptors this process may still open: what files converted
// side by side may take between them.
#pragma once

#include <cstddef>

// The process's limit on open descriptors less those open now.
size_t descriptors_left();
