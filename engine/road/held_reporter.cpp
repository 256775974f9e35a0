// HeldReporter: the messages kept in their order, said again later.
#include "engine/road/held_reporter.h"

void HeldReporter::replay(Reporter& to)
{
    for (const HeldMessage& held : held_) to.say(held.message());
    held_.clear();
}
