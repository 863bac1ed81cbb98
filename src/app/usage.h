// SPDX-License-Identifier: GPL-3.0-or-later
// `corvane --help` and `corvane --version`: answered before the greeting and
// before any start-up work, so they open no log file, read no book, read no
// standard input and need no writable working directory.
#pragma once

// Looks for "--help" or "--version" among the arguments (the program's path
// excluded); the first one found is answered on standard output. Returns 1 when
// one was answered (the process then ends with exit status 0), 0 otherwise.
int answer_info_option(int argc, char** argv);
