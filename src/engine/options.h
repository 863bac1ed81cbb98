// SPDX-License-Identifier: GPL-3.0-or-later
// Command-line options.
#pragma once

// Examines every argument in order. Returns 1 when a batch mode has run and the
// process is to end, 0 otherwise.
int parse_command_line(int argc, char** argv);

// The file named by the last book= argument (any argument, batch modes
// included), or null when there is none. Start-up opens it in place of
// "book.dat", before the other arguments act.
const char* book_argument(int argc, char** argv);
