// SPDX-License-Identifier: GPL-3.0-or-later
// The modern search style: the entry points the engine calls. The modern
// search takes everything it obeys in a ModernLimits record and reports through
// the reporter in use (search/report.h); it reads no protocol or game state.
//
// Files: modern_search.h (this), modern_iterate.cpp (iterative deepening, the
// root, the helper threads' iterations), modern_node.cpp (the node search and
// the quiescence search), modern_tables.h/.cpp (each thread's histories,
// killers and frames), modern_time.h/.cpp (the time rule).
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "moves/move.h"
#include "search/modern/modern_time.h"
#include "search/worker.h"

struct ModernLimits {
    int32_t max_depth;                        // iterations, at most MAX_PLY - 1
    uint64_t node_limit;                      // nodes of both kinds on all threads; 0 none
    ModernTimeBudget budget;                  // soft base share and hard limit, milliseconds from the start
    int32_t deadline;                         // past the hard limit only to complete iteration 1, never past this
    bool timed;                               // the driver may also stop between iterations by the soft limit
    const std::atomic<int32_t>* pondering;    // while set the clock does not apply (a ponder search, an analysis)
    std::atomic<int32_t>* stop;               // set to stop the search; the search sets it at its limits
    MoveEntry* root_first;                    // the root moves to search, in the worker's ply-0 list
    MoveEntry* root_last;
};

// The search of one position by the driver's thread on `worker` (the root moves
// already generated, the game not over, no book move): iterations with an
// aspiration window until a limit is reached, with the helper threads beside
// them. Leaves the chosen line in worker.root_pv and prints the statistics.
void modern_think(SearchWorker& worker, Position& position, const ModernLimits& limits);

// A helper thread's share of a modern search: iterations on its own copy of the
// root until its stop flag is set.
void modern_helper_iterations(SearchWorker& worker, Position& position);

// The static score the modern search plays on (the side to move's view), made
// without a thread's caches: what the console's "eval" shows in this style.
int32_t modern_static_score(const Position& position);
