// SPDX-License-Identifier: GPL-3.0-or-later
// The node search and the quiescence search.
//
// Depth is counted in twentieths of a ply (one ply is 20; the check and
// single-reply extensions are 15, the others 20). Scores are from the side to
// move's point of view; a side mated at ply p scores p - 50000. When the
// worker's stop flag is set (stop_search for the main thread) every node
// returns 0 at once and the caller discards it.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "engine/game_state.h"
#include "engine/timeman.h"
#include "moves/notation.h"
#include "search/stats.h"
#include "search/worker.h"

constexpr int32_t ONE_PLY = 20;
constexpr int32_t INFINITE_SCORE = 50001;
constexpr int32_t MATE_SCORE = 50000;

// Principal-variation alpha-beta with a transposition table, null move, four
// extensions, futility pruning and a late-move reduction. max_ply is raised to
// the deepest ply reached. The worker is the searching thread's record: its
// lists, killers, root line and counters; the position is that thread's own.
int32_t search(SearchWorker& worker, Position& position, PvLine& pv, int32_t alpha, int32_t beta, int32_t depth,
               int ply, int follow_pv, int null_ok, int32_t& max_ply);

// Captures and promotions (every move in check) until the position is quiet,
// with a stand-pat score from the evaluation.
int32_t quiesce(SearchWorker& worker, Position& position, PvLine& pv, int32_t alpha, int32_t beta, int ply,
                int follow_pv, int32_t& max_ply);
// The copy of quiesce that processors without BMI1 and BMI2 run (quiesce
// chooses its copy once, at start-up): the same search, node for node.
int32_t quiesce_portable(SearchWorker& worker, Position& position, PvLine& pv, int32_t alpha, int32_t beta, int ply,
                         int follow_pv, int32_t& max_ply);

struct QuiescePicker {
    int32_t stage;  // 0 try the principal-variation move, 5 generate, 8 hand out
    MoveEntry* next;
    MoveEntry pv_move;
};

MoveEntry* next_quiesce_move(SearchWorker& worker, Position& position, int ply, QuiescePicker& picker);

// The periodic check of both searches, on every thread, once more than
// worker.check_interval nodes of either kind have passed since the last one
// (search_check_interval). It compares the nodes of all threads with the node
// limit, when one is set, and (not while pondering) the time since the start
// of the search with the limit in force: the hard one after a fail-low of the
// main thread's latest root search, else the soft one. The clock stops the
// search only once the main thread has completed an iteration, so that there
// is always a move from one; before that, only the helpers stop. Sets the stop
// flags (stop_search, and the helpers') and returns true when the search is to
// stop.
bool limits_reached(SearchWorker& worker);

// While pondering, the count passes the check interval and runs on: the main
// thread's progress is reported whenever it reaches a multiple of 65,536.
constexpr uint32_t PONDER_PROGRESS_MASK = 65535;

// Hands the main thread's progress to the reporter in use (helpers: nothing).
void report_progress(const SearchWorker& worker);

// While a search without a node limit ponders, the count goes on past the
// interval, so that the first node after a ponder hit checks the clock.
inline bool out_of_time(SearchWorker& worker) {
    SearchStats& stats = worker.stats;
    if (stats.nodes_since_check > worker.check_interval &&
        (game.pondering.load(std::memory_order_relaxed) == 0 || game.node_limit.load(std::memory_order_relaxed) != 0))
        return limits_reached(worker);
    if ((++stats.nodes_since_check & PONDER_PROGRESS_MASK) == 0) report_progress(worker);
    return false;
}

// Nodes between two checks, for a search about to start: at most
// CLOCK_CHECK_INTERVAL when the search has a clock (a few milliseconds of any
// thread's search, so that no limit is passed by more), and check_interval
// alone for a node limit without a clock, whose counts depend on it. When
// the answer is due within TIGHT_DEADLINE milliseconds, TIGHT_CHECK_INTERVAL.
uint32_t search_check_interval();

constexpr uint32_t CLOCK_CHECK_INTERVAL = 1024;
constexpr uint32_t TIGHT_CHECK_INTERVAL = 128;
constexpr int32_t TIGHT_DEADLINE = 20;

// The null move: side to move and en-passant square change; no history record.
int make_null_move(Position& position);
void unmake_null_move(Position& position, int saved_ep_square);

// Pawns (100 each) and other material, from the side to move's point of view.
int32_t material_balance(const Position& position);

// The pv becomes `move` with `score`, followed by the child's line.
void set_pv(PvLine& pv, Move move, int32_t score, const PvLine& child);
