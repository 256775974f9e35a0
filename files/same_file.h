// Whether two host paths reach one and the same file, so that a conversion
// never writes onto its own input.
#pragma once

// True when both paths are the same device and inode, whatever their
// spelling or links; false when either cannot be found.
bool same_file(const char* a, const char* b);
