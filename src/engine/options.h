// Command-line options.
#pragma once

// Examines every argument in order. Returns 1 when a batch mode has run and the
// process is to end, 0 otherwise.
int parse_command_line(int argc, char** argv);
