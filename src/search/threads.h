// SPDX-License-Identifier: GPL-3.0-or-later
// Searching on several cores. The thread that runs the driver stays the main
// thread: it starts the clock, prints, and decides the move. Helper threads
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

// Sets how many threads the next searches use, the main thread and count - 1
// helpers, and brings the number of helper threads to that at once (creating
// and ending threads happens only here, never during a search). Returns false,
// and changes nothing, when the count is outside 1 to MAX_SEARCH_THREADS. A
// helper that cannot be created is reported, and the count becomes the number
// of threads there are. Called while no search runs (at start-up, or between
// searches under position_lock).
bool set_search_threads(int count);

// The count set (1 until set).
int search_threads();

// Called by the driver on its thread, once the root moves are scored and
// sorted at main.ply_moves[0] .. main.ply_moves[1] and main.root_pv holds the
// first of them: starts every helper (none when `with_helpers` is false) on a
// copy of the root position, its history and that move list, on the main
// thread's clock, running the iterations of the given style. Does nothing more
// with one thread.
void start_helpers(const Position& root, const SearchWorker& main, bool with_helpers,
                   SearchStyle style = SearchStyle::classic);

// Stops the helpers' searches, waits until every helper is idle, and adds
// their counters into the main worker's statistics.
void stop_helpers(SearchWorker& main);

// After stop_helpers: of the helpers that this search started, the one whose
// completed iteration is the deepest, when that is deeper than the main
// thread's and its line scores at least as well as the main thread's line;
// nullptr otherwise (always with one thread, or none started). The main
// thread then plays that line: a helper kept ahead of it has often finished the
// iteration the main thread was still in when the clock ran out.
const SearchWorker* deeper_helper_result(const SearchWorker& main);

// The nodes of both kinds that the running helpers have searched so far.
uint64_t helper_nodes();

// The nodes of both kinds that every thread of the running search has searched
// so far (main_worker's and the helpers'); safe on any of those threads.
uint64_t nodes_of_every_thread();

// A limit of the search is reached, as `worker`'s check found: the search
// stops on every thread. Raised by a helper, the stop reaches the main thread
// only while the helpers still search (a helper that checks just as the driver
// ends adds nothing). With `stop_main` false (the clock ran out before the
// main thread completed an iteration) only the helpers stop, leaving the cores
// to the main thread.
void raise_stop_on_limits(const SearchWorker& worker, bool stop_main);

// The same for a helper of a search whose main thread polls `main_stop` (the
// modern search's own flag): every thread stops, the main thread only while the
// helpers still search.
void raise_stop_from_helper(std::atomic<int32_t>& main_stop);

// The main thread's last completed iteration in the running search (0: none).
int main_completed_iteration();

// The iteration a worker searches after `completed` (0 before its first). The
// main thread goes one deeper each time. A helper goes at least one deeper, and
// never below the iteration the main thread is searching (odd helpers: the one
// after it), so a helper that fell behind catches up.
int next_iteration(const SearchWorker& worker, int completed);

// Called by the main thread when it completes an iteration.
void publish_main_iteration(int completed);

// Helper threads that exist now (for tests).
int helper_thread_count();
