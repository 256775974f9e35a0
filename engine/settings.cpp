// The three Strings are defined in this order in one unit, so that they are
// built in it before main and destroyed in reverse, at a return from main
// or at an exit with a code alike.
#include "engine/settings.h"

uint16_t line_length = 80;
int16_t strip_ctrl_d = 1;
int16_t paren_level = 0;
int16_t in_comment = 0;

String version("3.01");
String dot(".");
String out_ext;
