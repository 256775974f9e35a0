// The replace question's answer: one key from standard input, taken at
// once without waiting for Enter, and echoed.
#pragma once

// The key, with Enter given as '\r' whatever the terminal sends for it;
// -1 at the end of the input.
int read_key();
