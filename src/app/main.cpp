// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

// Passes the command-line arguments to corvane_main and returns its result as the exit status.
int main(int argc, char** argv) { return corvane_main(argc, argv); }
