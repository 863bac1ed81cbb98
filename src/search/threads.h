// SPDX-License-Identifier: GPL-3.0-or-later
// Searching on several cores. The thread that runs the driver stays the main
// thread: it keeps the clock, prints, and decides the move. Helper threads
// search the same root at the same time, each on its own position copy and
// worker record, and print nothing; what they find reaches the main thread
// through the shared transposition tables. Odd-numbered helpers keep one ply
// ahead of the main thread's iterations, so that their results are ready when
// the main thread gets there. A helper has no depth limit of its own (nor a
// clock): it searches until the main thread stops.
//
// The helpers are created when a search starts with a new thread count, wait
// between searches, and run only while the driver runs: the driver starts them
// once the root moves are known and stops them, waiting until every one is
// idle, before it returns. So every way a search ends (its clock, its depth, a
// mate, stop_search from a command) ends the helpers' searches with it.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/style.h"
#include "search/worker.h"

constexpr int MAX_SEARCH_THREADS = 256;

// Sets how many threads the next searches use: the main thread and count - 1
// helpers. Returns false, and changes nothing, when the count is outside 1 to
// MAX_SEARCH_THREADS. Safe on any thread; takes effect when a search starts.
bool set_search_threads(int count);

// The count set (1 until set).
int search_threads();

// Called by the driver on its thread, once the root moves are scored and
// sorted at main.ply_moves[0] .. main.ply_moves[1] and main.root_pv holds the
// first of them: brings the number of helper threads to the count set (creating
// and ending threads happens only here), then starts every helper on a copy of
// the root position, its history and that move list, running the iterations of
// the given style. Does nothing with one thread.
void start_helpers(const Position& root, const SearchWorker& main, SearchStyle style = SearchStyle::classic);

// Stops the helpers' searches, waits until every helper is idle, and adds
// their counters into the main worker's statistics.
void stop_helpers(SearchWorker& main);

// After stop_helpers: the helper whose completed iteration is the deepest, when
// that is deeper than the main thread's and its line scores at least as well as
// the main thread's line; nullptr otherwise (always with one thread). The main
// thread then plays that line: a helper kept ahead of it has often finished the
// iteration the main thread was still in when the clock ran out.
const SearchWorker* deeper_helper_result(const SearchWorker& main);

// The nodes of both kinds that the running helpers have searched so far.
uint64_t helper_nodes();

// The iteration a worker searches after `completed` (0 before its first). The
// main thread goes one deeper each time. A helper goes at least one deeper, and
// never below the iteration the main thread is searching (odd helpers: the one
// after it), so a helper that fell behind catches up.
int next_iteration(const SearchWorker& worker, int completed);

// Called by the main thread when it completes an iteration.
void publish_main_iteration(int completed);

// Helper threads that exist now (for tests).
int helper_thread_count();
