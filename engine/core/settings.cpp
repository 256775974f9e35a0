// The two constant Strings are defined in this order in one unit, so that
// they are built in it before main and destroyed in reverse, at a return
// from main or at an exit with a code alike.
#include "engine/core/settings.h"

const String version("3.01");
const String dot(".");
