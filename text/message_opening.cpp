// The opening of failure messages.
#include "text/message_opening.h"

namespace {

// Shared by both functions without a parameter; false until set_message_bell runs, so earlier
// messages open without a bell.
bool message_bell = false;

}  // namespace

void set_message_bell(bool bell)
{
    message_bell = bell;
}

const char* message_opening()
{
    return message_opening(message_bell);
}

const char* message_opening(bool bell)
{
    return bell ? "\a\n" : "\n";
}
