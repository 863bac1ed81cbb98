#include "engine/console.h"

int handle_console_command(const char*) { return 0; }
