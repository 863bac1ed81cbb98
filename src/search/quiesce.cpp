// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/attack.h"
#include "board/make_move.h"
#include "engine/game_state.h"
#include "engine/timeman.h"
#include "eval/eval.h"
#include "moves/movegen.h"
#include "moves/see.h"
#include "moves/validate.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/tt.h"

void set_pv(PvLine& pv, Move move, int32_t score, const PvLine& child) {
    pv.moves[0] = {move, score};
    int32_t count = child.count;
    if (count > MAX_PLY - 1) count = MAX_PLY - 1;
    for (int32_t i = 0; i < count; ++i) pv.moves[i + 1] = child.moves[i];
    pv.count = count + 1;
}

MoveEntry* next_quiesce_move(SearchWorker& w, Position& p, int ply, QuiescePicker& picker) {
    MoveEntry** const lists = w.ply_moves;
    if (picker.stage == 0) {
        picker.stage = 5;
        picker.pv_move = {w.root_pv.moves[ply].move, 0};
        if (picker.pv_move.move != 0 && is_move_valid(p, picker.pv_move.move)) return &picker.pv_move;
    }
    if (picker.stage == 5) {
        MoveEntry* const first = lists[ply];
        MoveEntry* const last = generate_moves(first, p, w.in_check[ply], 1, w.history);
        lists[ply + 1] = last;
        for (MoveEntry* entry = first; entry != last; ++entry) {
            if (entry->move == picker.pv_move.move) {
                entry->move = 0;  // already tried
            } else if (is_capture(entry->move) && entry->score < 0) {
                entry->score = see_move(p, entry->move) + 99999;
            } else if (is_capture(entry->move) || move_promotion(entry->move) != 0) {
                entry->score += 99999;
            }
        }
        picker.next = first;
        picker.stage = 8;
    }
    if (picker.next >= lists[ply + 1]) return nullptr;
    select_best(picker.next, lists[ply + 1]);
    return picker.next++;
}

namespace {

using QuiesceCopy = int32_t (*)(SearchWorker&, Position&, PvLine&, int32_t, int32_t, int, int, int32_t&);

// One node; `self` is the copy the children are searched with, so each copy
// below recurses into itself.
[[gnu::always_inline]] inline int32_t quiesce_node(QuiesceCopy self, SearchWorker& w, Position& p, PvLine& pv,
                                                   int32_t alpha, int32_t beta, int ply, int follow_pv,
                                                   int32_t& max_ply) {
    SearchStats& stats = w.stats;
    // 1. Bookkeeping.
    count_node(stats.qnodes);
    pv.count = 0;
    if (ply > max_ply) max_ply = ply;

    // 2. The clock, on the same count as the node search.
    if (out_of_time(w)) return 0;

    // 3. A lower bound from the depth-preferred table can cut at once.
    ++stats.hash_probes;
    if (HashEntry entry; probe_trans_table(p.hash_key, 1, entry)) {
        ++stats.hash_hits;
        if (entry.bound == BOUND_LOWER && entry.score >= beta) {
            ++stats.hash_fail_highs;
            return beta;
        }
    }

    // 4. Stand pat, in check as well.
    const int32_t stand_pat = evaluate(p, w.pawn_cache);
    if (stand_pat > alpha) {
        if (stand_pat >= beta) return beta;
        alpha = stand_pat;
    }
    const int32_t stand_pat_alpha = alpha;

    // 5. The per-ply arrays end here.
    if (ply >= MAX_PLY - 1) return alpha;

    // 6. The picker.
    w.ply_moves[ply + 1] = w.ply_moves[ply];
    QuiescePicker picker{follow_pv && ply < w.root_pv.count ? 0 : 5, nullptr, {0, 0}};
    int first = 1;
    PvLine child;

    // 7. Captures and promotions (all moves in check).
    while (MoveEntry* entry = next_quiesce_move(w, p, ply, picker)) {
        const Move move = entry->move;
        if (move == 0) continue;
        // Delta test: even winning the piece on the square cannot reach alpha.
        if (!w.in_check[ply] && move_promotion(move) == 0 &&
            piece_value(p.board[move_to(move)]) + stand_pat_alpha + 50 < alpha) {
            ++stats.qsearch_prunes;
            continue;
        }
        make_move(p, move);
        prefetch_trans_table(p.hash_key);
        if (mover_in_check(p)) {
            Unmake(p);
            continue;
        }
        w.in_check[ply + 1] = side_to_move_in_check(p);
        const int32_t score = -self(w, p, child, -beta, -alpha, ply + 1, first && follow_pv ? 1 : 0, max_ply);
        Unmake(p);
        // A stopped search unwinds at once (its scores are not used).
        if (search_stopped(w)) return 0;
        if (score >= beta) return beta;
        if (score > alpha) {
            // The best move so far with its child's line; alpha only rises, so
            // the line ends up carrying the final alpha.
            alpha = score;
            set_pv(pv, move, alpha, child);
        }
        first = 0;
    }

    // 8. Mated.
    if (w.in_check[ply] && first) {
        pv.count = 0;
        return ply - MATE_SCORE;
    }
    // 9-10. pv holds the best move's line when a move raised alpha and stays
    //       empty when only standing pat did.
    return alpha;
}

}  // namespace

// Most of a search's nodes are quiescence nodes, and each inlines everything
// it calls (evaluation, generation, exchanges, make and unmake). Processors
// with the population count, BMI1 and BMI2 (Intel's since 2013, AMD's since
// 2015) run a copy built for them; the others run the portable copy.
[[gnu::flatten]] int32_t quiesce_portable(SearchWorker& w, Position& p, PvLine& pv, int32_t alpha, int32_t beta,
                                          int ply, int follow_pv, int32_t& max_ply) {
    return quiesce_node(quiesce_portable, w, p, pv, alpha, beta, ply, follow_pv, max_ply);
}

namespace {

[[gnu::target("popcnt,bmi,bmi2"), gnu::flatten]] int32_t quiesce_with_bmi2(SearchWorker& w, Position& p, PvLine& pv,
                                                                          int32_t alpha, int32_t beta, int ply,
                                                                          int follow_pv, int32_t& max_ply) {
    return quiesce_node(quiesce_with_bmi2, w, p, pv, alpha, beta, ply, follow_pv, max_ply);
}

}  // namespace

int32_t quiesce(SearchWorker& w, Position& p, PvLine& pv, int32_t alpha, int32_t beta, int ply, int follow_pv,
                int32_t& max_ply) {
    return cpu_has_bmi2 ? quiesce_with_bmi2(w, p, pv, alpha, beta, ply, follow_pv, max_ply)
                        : quiesce_portable(w, p, pv, alpha, beta, ply, follow_pv, max_ply);
}
