// SPDX-License-Identifier: GPL-3.0-or-later
// The modern node search and quiescence search (used by modern_iterate.cpp).
// Depth is in whole plies. Scores are from the side to move's point of view; a
// side mated at ply p scores p - 50000. When the thread's stop flag is set
// every node returns 0 at once and the caller discards the result.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/eval.h"
#include "eval/modern/modern_eval.h"
#include "search/modern/modern_tables.h"
#include "search/modern/modern_techniques.h"
#include "search/worker.h"

// The static evaluation the modern search uses, with the worker's memories:
// the tapered evaluation where the build uses it (TAPERED_EVAL), the classic
// one otherwise.
inline int32_t modern_static_eval(const Position& position, SearchWorker& worker) {
    return uses(TAPERED_EVAL) ? modern_evaluate(position, worker.modern_cache) : evaluate(position, worker.pawn_cache);
}

// Fail-soft principal-variation search of one node below the root. cut_node:
// the node is expected to fail high (the null-window child of a PV node's
// later move, and their alternating descendants).
int32_t modern_search(ModernThread& thread, Position& position, int32_t alpha, int32_t beta, int32_t depth,
                      int ply, bool cut_node);

// Captures and promotions (every move in check) until the position is quiet.
int32_t modern_quiesce(ModernThread& thread, Position& position, int32_t alpha, int32_t beta, int ply);

// Whether a legal move gives check (castling never counts), judged before it is made.
bool modern_gives_check(const Position& position, Move move);

// Whether the thread's search is to unwind now (its flag is set).
bool modern_stopped(const ModernThread& thread);

// Counts a node; the main thread compares the nodes and the clock with its
// limits every so many nodes and raises the stop flag when one is reached.
void modern_count_node(ModernThread& thread, uint64_t& counter);

// The histories after a quiet move caused a cut-off at depth: a bonus for it,
// the same as a malus for the quiet moves tried before it; and its killer and
// counter-move slots.
void modern_reward_quiet(ModernThread& thread, const Position& position, int ply, int depth, Move best,
                         const Move* tried, int tried_count);
