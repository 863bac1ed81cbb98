// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/usage.h"

#include <cstdio>
#include <cstring>

#include "app/log.h"
#include "app/version.h"

namespace {

// One row of the --help option list. print_usage pads the form to at least 14 columns, so a longer
// form pushes its effect to the right instead of being cut.
struct UsageLine {
    const char* form;    // as typed
    const char* effect;  // one short line
};

// The command-line options, one line each, in the order --help lists them. An
// option added to the parser gets its line here and in the manual page.
constexpr UsageLine option_lines[] = {
    {"noponder", "no pondering (the default) until the interface sends \"hard\""},
    {"hash=N", "megabytes per hash table, two tables (1-2047, default 128)"},
    {"threads=N", "search threads (1-256, default 1)"},
    {"style=STYLE", "search style: classic (the default) or modern (stronger)"},
    {"book=FILE", "opening book instead of book.dat (.bin or book.dat format)"},
    {"time=N", "N seconds per move, also per position of a test suite"},
    {"pgntobook=FILE", "build book.dat from the games of a PGN file, then exit"},
    {"ts=FILE", "run an EPD test suite, then exit (1 s a position by default)"},
    {"bench [DEPTH]", "search 30 positions to DEPTH (default 8), print nodes, exit"},
    {"--help", "print this text and exit"},
    {"--version", "print the name and version and exit"},
};

// Prints the fixed header, then each entry of option_lines in array order, then the notes on
// console commands, UCI, files and the manual, all on standard output.
void print_usage() {
    print_stdout(
        "Usage: corvane [OPTION]...\n"
        "A chess engine for XBoard and other interfaces of the XBoard engine protocol\n"
        "(xboard -fcp corvane). Options act in the order given; others are ignored.\n"
        "\n");
    // Each line is two spaces, the form left-aligned in at least 14 columns, two spaces, then the
    // effect. For example, "hash=N" has 6 characters and gets 8 spaces of padding.
    for (const UsageLine& line : option_lines) print_stdoutf("  %-14s  %s\n", line.form, line.effect);
    print_stdout(
        "\n"
        "Console commands: db, eval, perft N, reps, see MOVE, book, help, and the\n"
        "protocol's commands: new, usermove MOVE, go, force, st N, sd N, setboard FEN,\n"
        "undo, quit ...\n"
        "UCI: \"uci\" as the first command switches to the UCI protocol for good.\n"
        "Files (in the working directory): logfile.00 to logfile.99, book.dat.\n"
        "Manual: man 6 corvane.\n");
}

// CORVANE_VERSION is the only value filled in; the rest is fixed text.
void print_version() {
    print_stdoutf(
        "Corvane %s\n"
        "Copyright (C) 2026 the Corvane developers.\n"
        "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n",
        CORVANE_VERSION);
}

}  // namespace

// Scans from argv[1] in order and stops at the first match, so "--version --help" prints only the
// version. Matching is exact: "-h" or "--help=x" is not taken.
int answer_info_option(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            print_usage();
            return 1;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            print_version();
            return 1;
        }
    }
    // Also returned when argc is 1 or less, since the loop then never runs.
    return 0;
}
