// SPDX-License-Identifier: GPL-3.0-or-later
// What the command-loop fuzz targets share: the rewriting of a fuzz input into
// a command stream that cannot end the process or run unbounded, running a
// stream, reading back the engine's output, and a fresh game between inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The set-up both targets share: fuzz_init, output captured, 1 MB hash tables
// and the small book installed. Call once, from LLVMFuzzerInitialize.
void prepare_command_fuzzing();

// What every stream must leave: a consistent game with its history in bounds.
void check_game_after_stream();

// Standard output goes to a file in the scratch directory, so that answers
// can be read back. Call once, after fuzz_init.
void capture_engine_output();

// Empties the captured output.
void clear_engine_output();

// The captured output from `from` on (a position in the output file).
std::string output_since(long from);

// The current end of the captured output.
long output_end();

// The input as a command stream: "quit" is spoiled, "protover" always gets
// version 2 and "perft" depth 2 (the original arguments then arrive as tokens of
// their own). With short_searches the clock commands are pinned to tiny limits
// as well ("st" 0 and "time" 50 centiseconds, "level" 0 0 0). "uci" is spoiled
// too: these streams stay in the XBoard protocol (fuzz_uci has its own).
std::string rewrite_stream(const uint8_t* data, size_t size, bool short_searches);

// The input as a UCI command stream: "quit" is spoiled, and every limit of
// "go" is pinned to a short search: "time" 50 ms (wtime, btime, movetime),
// "inc" 10 ms, "depth" 3, "nodes" 3000, "mate" 2. "hash" and "threads" in any
// case get the value 2 after them, so that the Hash option is 2 megabytes and
// the Threads option 2 threads, or refused.
std::string rewrite_uci_stream(const uint8_t* data, size_t size);

// Builds a small "book.dat" in the working directory and opens it, so that the
// "book" command and the searches have a book to ask.
void install_small_book();

// Runs the stream through run_commands.
void run_stream(const std::string& text);

// The game state as at start-up: starting position and every flag at its
// initial value; pending search requests dropped. The caller makes sure no
// search runs.
void reset_game();
