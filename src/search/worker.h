// SPDX-License-Identifier: GPL-3.0-or-later
// The state of one searching thread: everything the search changes as it runs
// apart from the shared transposition tables. The thread that runs the driver
// (the search thread, or the main thread in the batch modes) uses main_worker;
// every helper thread has a record of its own (search/threads.h). The search
// takes the record by reference, so one thread or many run the same code.
//
// The record also holds the thread's history counters (which the move
// generator scores quiet moves with) and its pawn memory: code that reads moves
// or scores positions outside a search (the command loop, notation, the book)
// does so without either, so a thread that never searches carries none.
#pragma once

#include <atomic>
#include <cstdint>

#include "eval/eval.h"
#include "eval/modern/modern_eval.h"
#include "moves/move.h"
#include "moves/notation.h"
#include "search/stats.h"

struct KillerSlot {
    Move move;
    int32_t count;
};

struct SearchWorker {
    int32_t index;                          // 0 the main thread (decides, prints, starts the clock); 1... helpers
    const std::atomic<int32_t>* stop;       // polled after every child; game.stop_search for the main thread
    SearchStats stats;
    uint32_t check_interval;                // nodes between two checks of the limits (search_check_interval)
    PvLine root_pv;                         // entry p: the move the previous iteration expects at ply p
    int32_t completed_depth;                // the deepest iteration this search has completed (0: none)
    PvLine completed_line;                  // helpers: root_pv as that iteration left it
    int32_t iteration;                      // the iteration under way (0 before the first)
    int32_t line_depth;                     // the iteration root_pv comes from: 0 a book move or none,
                                            // 1 a forced move or the first scores of the root moves
    int32_t line_bound;                     // what root_pv's score is (a HashBound): BOUND_EXACT, BOUND_LOWER
                                            // after a fail-high, BOUND_NONE when it has none (a book move)
    int32_t in_check[MAX_PLY + 1];          // the side to move at ply p of the current line is in check
    KillerSlot killer_first[MAX_PLY];       // by ply; cleared at the start of every search
    KillerSlot killer_second[MAX_PLY];
    MoveEntry* ply_moves[MAX_PLY + 1];      // the list of ply p begins at ply_moves[p] in move_stack
    MoveEntry move_stack[MOVE_STACK_SIZE];
    HistoryTable history;                   // quiet-move counters [from][to]; cleared at the start of every search
    PawnCache pawn_cache;                   // kept from search to search (a slot is never wrong)
    ModernEvalCache modern_cache;           // the modern evaluation's pawn terms, kept likewise
};

// Makes the record ready for a search: its number, the flag it polls, the
// ply-0 list at the start of its storage.
void init_search_worker(SearchWorker& worker, int32_t index, const std::atomic<int32_t>& stop);

// Whether this worker's search is to unwind.
inline bool search_stopped(const SearchWorker& worker) { return worker.stop->load(std::memory_order_relaxed) != 0; }

// The record of the driver's thread.
extern SearchWorker main_worker;
