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

struct QuiescePicker {
    int32_t stage;  // 0 try the principal-variation move, 5 generate, 8 hand out
    MoveEntry* next;
    MoveEntry pv_move;
};

MoveEntry* next_quiesce_move(SearchWorker& worker, Position& position, int ply, QuiescePicker& picker);

// The clock check of both searches: once more than 50,000 nodes of either kind
// have passed since the last check (and not while pondering), the elapsed time
// is compared with the limit in force (the hard one after a fail-low at the
// root). Sets stop_search and returns true when the time is up. Only the main
// thread keeps the clock: the helpers stop when it stops.
inline bool out_of_time(SearchWorker& worker) {
    SearchStats& stats = worker.stats;
    if (game.pondering.load(std::memory_order_relaxed) == 0 && stats.nodes_since_check > 50000) {
        stats.nodes_since_check = 0;
        if (worker.index == 0) {
            const int32_t limit = stats.failed_low ? game.hard_time_limit.load() : game.soft_time_limit.load();
            if (read_clock() - stats.start_time >= limit) {
                game.stop_search = 1;
                return true;
            }
        }
    }
    ++stats.nodes_since_check;
    return false;
}

// The null move: side to move and en-passant square change; no history record.
int make_null_move(Position& position);
void unmake_null_move(Position& position, int saved_ep_square);

// Pawns (100 each) and other material, from the side to move's point of view.
int32_t material_balance(const Position& position);

// The pv becomes `move` with `score`, followed by the child's line.
void set_pv(PvLine& pv, Move move, int32_t score, const PvLine& child);
