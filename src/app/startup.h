// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry, start-up sequence, command loop and shutdown.
#pragma once

#include <cstdio>

// The program entry: greeting, start-up, command-line options (a batch mode
// runs and the process ends with status 0), table allocation, command loop.
int corvane_main(int argc, char** argv);

// Start-up in its fixed order: semaphores, unbuffered input, log file, book file
// (the named one, else "book.dat"), bit tables, piece values, hash keys, ply-0
// move list, starting position, search thread.
void engine_init(const char* book_path = nullptr);

// The tables every other module relies on (bit tables, piece values, hash keys,
// ply-0 move list), built once; engine_init calls it, and so can tests.
void init_engine_tables();

// Reads command tokens for ever, offering each to the protocol handler and,
// outside xboard mode, to the console handler; the end of the input shuts the
// engine down as "quit" does.
[[noreturn]] void command_loop();

// Runs the command tokens of the stream, as the command loop does, up to its end
// and returns (the loop itself shuts down there). "quit" and a bad "protover"
// still end the process. Afterwards the command input is standard input again.
// For tests and fuzzers that drive many command streams in one process.
void run_commands(FILE* stream);

// Shutdown: "cleaning up..." on standard output, the log closed, the
// transposition tables freed (after any running search has been stopped, without
// reporting). While the chess-server relay runs the log is only flushed: that
// thread may still write to it.
void cleanup();

// "quit" and the end of the input: any search stopped (it reports nothing),
// then "bye...", cleanup, exit status 0.
[[noreturn]] void quit_engine();
