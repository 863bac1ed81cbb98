#include "engine/options.h"

int parse_command_line(int, char**) { return 0; }
