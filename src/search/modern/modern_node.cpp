// SPDX-License-Identifier: GPL-3.0-or-later
// The modern node search and quiescence search. Each technique is one numbered
// step of modern_search; the margins are in the evaluation's units (a pawn is
// 100, a knight 400).
#include "search/modern/modern_node.h"

#include <algorithm>
#include <cstdlib>

#include "board/attack.h"
#include "board/make_move.h"
#include "engine/timeman.h"
#include "eval/eval.h"
#include "moves/movegen.h"
#include "search/draw.h"
#include "search/modern/modern_search.h"
#include "search/modern/modern_see.h"
#include "search/modern/modern_techniques.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/tt.h"

namespace {

// Nodes between two looks at the clock and the node limit.
constexpr uint32_t CLOCK_INTERVAL = 1024;
constexpr uint32_t NODE_LIMIT_INTERVAL = 64;

constexpr int32_t RAZOR_BASE = 200;
constexpr int32_t RAZOR_MARGIN = 150;           // per ply squared
constexpr int32_t REVERSE_FUTILITY_MARGIN = 90; // per ply
constexpr int32_t FUTILITY_BASE = 120;
constexpr int32_t FUTILITY_MARGIN = 110;        // per ply of the reduced depth
constexpr int32_t FUTILITY_DEPTH = 6;           // reduced plies, at most
constexpr int32_t FUTILITY_HISTORY = 8192;      // quiet moves with more history are searched
constexpr int32_t SEE_QUIET_MARGIN = 30;        // times the reduced depth squared
constexpr int32_t SEE_CAPTURE_MARGIN = 120;     // per ply
constexpr int32_t DELTA_MARGIN = 200;
constexpr int32_t SINGULAR_DEPTH = 7;           // plies, at least
constexpr int32_t SINGULAR_MARGIN = 2;          // per ply

// Ordering bands: the table move, good captures and promotions, killers,
// the counter move, the other quiet moves by history, losing captures, and
// under-promotions last.
constexpr int32_t ORDER_TABLE_MOVE = 1 << 30;
constexpr int32_t ORDER_GOOD_CAPTURE = 1 << 28;
constexpr int32_t ORDER_KILLER = 1 << 27;
constexpr int32_t ORDER_COUNTER = 1 << 26;
constexpr int32_t ORDER_BAD_CAPTURE = -(1 << 28);
constexpr int32_t ORDER_UNDER_PROMOTION = -(1 << 29);

struct TableResult {
    bool hit = false;
    Move move = 0;
    int32_t depth = -1;
    int32_t score = 0;
    int32_t bound = BOUND_NONE;
};

// Both tables: the deeper matching entry gives the bound, the first with a
// move gives the move.
TableResult probe_tables(SearchStats& stats, const Position& p, int ply) {
    TableResult result;
    for (int table = 1; table >= 0; --table) {
        ++stats.hash_probes;
        HashEntry entry;
        if (!probe_trans_table(p.hash_key, table, entry) || entry.bound == BOUND_NONE) continue;
        ++stats.hash_hits;
        if (result.move == 0) result.move = entry.move;
        if (entry.depth > result.depth) {
            result.hit = true;
            result.depth = entry.depth;
            result.bound = entry.bound;
            result.score = entry.bound == BOUND_EXACT ? score_from_table(entry.score, ply) : entry.score;
        }
    }
    return result;
}

// Whether a table result settles the window.
bool table_cuts(const TableResult& t, int32_t alpha, int32_t beta) {
    return t.bound == BOUND_EXACT || (t.bound == BOUND_LOWER && t.score >= beta) ||
           (t.bound == BOUND_UPPER && t.score <= alpha);
}

int captured_type(const Position& p, Move m) {
    if (!is_capture(m)) return NO_PIECE;
    if (is_en_passant(m)) return PAWN;
    return std::abs(p.board[move_to(m)]);
}

int32_t type_value(int type) { return type == NO_PIECE ? 0 : piece_value(type); }

bool has_pieces(const Position& p) { return (p.side_to_move == WHITE ? p.white_material : p.black_material) > 0; }

void update_history(int16_t& value, int32_t delta) {
    const int32_t v = value;
    value = static_cast<int16_t>(v + delta - v * std::abs(delta) / HISTORY_LIMIT);
}

int32_t history_bonus(int depth) { return std::min(32 * depth * depth + 64 * depth, 1600); }

int32_t quiet_history(const ModernThread& t, const ContinuationRow* c1, const ContinuationRow* c2, int side, Move m) {
    const int pi = piece_index(side, m), to = move_to(m);
    const int32_t butterfly = t.butterfly[side][move_from(m)][to];
    if (!uses(CONTINUATION_HISTORY)) return butterfly;
    return butterfly + (*c1)[pi][to] + (*c2)[pi][to];
}

}  // namespace

// Whether a move gives check, judged on the board before it (castling: never
// counted). Direct checks by the piece where it lands (the promoted piece for a
// promotion) and checks uncovered by it.
bool modern_gives_check(const Position& p, Move m) {
    if (is_castling(m)) return false;
    const bool white = p.side_to_move == WHITE;
    const int from = move_from(m), to = move_to(m);
    const int king = king_square(p, 1 - p.side_to_move);
    Bitboard occupied = (p.occupied ^ square_mask[from]) | square_mask[to];
    if (is_en_passant(m)) occupied ^= square_mask[to + (white ? 8 : -8)];
    const int type = move_promotion(m) != 0 ? move_promotion(m) : move_piece(m);
    const Bitboard target = square_mask[king];
    switch (type) {
        case PAWN:
            if ((white ? pawn_attacks_white[to] : pawn_attacks_black[to]) & target) return true;
            break;
        case KNIGHT:
            if (knight_attacks[to] & target) return true;
            break;
        case BISHOP:
            if (bishop_lookup(to, occupied) & target) return true;
            break;
        case ROOK:
            if (rook_lookup(to, occupied) & target) return true;
            break;
        case QUEEN:
            if ((bishop_lookup(to, occupied) | rook_lookup(to, occupied)) & target) return true;
            break;
        default:
            break;
    }
    const Bitboard others = ~square_mask[from];
    const Bitboard queens = white ? p.white_queens : p.black_queens;
    const Bitboard diagonal = ((white ? p.white_bishops : p.black_bishops) | queens) & others;
    const Bitboard straight = ((white ? p.white_rooks : p.black_rooks) | queens) & others;
    return (bishop_lookup(king, occupied) & diagonal) != 0 || (rook_lookup(king, occupied) & straight) != 0;
}

bool modern_stopped(const ModernThread& t) { return search_stopped(*t.worker); }

void modern_count_node(ModernThread& t, uint64_t& counter) {
    count_node(counter);
    if (t.shared == nullptr) return;
    SearchStats& s = t.worker->stats;
    const ModernLimits& l = *t.shared;
    // (A node limit, or next to no time, is looked at more often.)
    const bool often = l.node_limit != 0 || (l.timed && l.deadline < TIGHT_DEADLINE);
    if (++s.nodes_since_check < (often ? NODE_LIMIT_INTERVAL : CLOCK_INTERVAL)) return;
    s.nodes_since_check = 0;
    // Every thread keeps the limits: with more threads than cores the main
    // thread may not run for a while, and a helper then stops the search.
    const bool main = t.limits != nullptr;
    if (main) report_progress(*t.worker);
    bool stop = l.node_limit != 0 && nodes_of_every_thread() >= l.node_limit;
    if (!stop && l.pondering->load(std::memory_order_relaxed) == 0) {
        // The hard limit stops the search once the main thread has completed
        // an iteration; until then only the helpers stop, and the main thread
        // goes on to the deadline.
        const int64_t elapsed = read_clock() - s.start_time;
        if (elapsed >= l.budget.maximum) {
            const bool answer_ready = (main ? t.worker->completed_depth : main_completed_iteration()) > 0;
            if (!answer_ready && elapsed < l.deadline) {
                if (!main) raise_stop_on_limits(*t.worker, false);
                return;
            }
            stop = true;
        }
    }
    if (!stop) return;
    if (main)
        l.stop->store(1);
    else
        raise_stop_from_helper(*l.stop);
}

void modern_reward_quiet(ModernThread& t, const Position& p, int ply, int depth, Move best, const Move* tried,
                         int tried_count) {
    const int side = p.side_to_move;
    ContinuationRow* const empty = &t.continuation[0][0];
    ContinuationRow* const c1 = t.frame(ply - 1).continuation;
    ContinuationRow* const c2 = t.frame(ply - 2).continuation;
    auto reward = [&](Move m, int32_t delta) {
        const int pi = piece_index(side, m), to = move_to(m);
        update_history(t.butterfly[side][move_from(m)][to], delta);
        if (c1 != empty) update_history((*c1)[pi][to], delta);
        if (c2 != empty) update_history((*c2)[pi][to], delta);
    };
    const int32_t bonus = history_bonus(depth);
    reward(best, bonus);
    for (int i = 0; i < tried_count; ++i) reward(tried[i], -bonus);
    ModernFrame& f = t.frame(ply);
    if (f.killers[0] != best) {
        f.killers[1] = f.killers[0];
        f.killers[0] = best;
    }
    const Move previous = t.frame(ply - 1).move;
    if (previous != 0) t.counter_moves[piece_index(1 - side, previous)][move_to(previous)] = best;
}

int32_t modern_quiesce(ModernThread& t, Position& p, int32_t alpha, int32_t beta, int ply) {
    SearchWorker& w = *t.worker;
    SearchStats& stats = w.stats;
    PvLine& pv = t.pv[ply];
    pv.count = 0;
    modern_count_node(t, stats.qnodes);
    if (modern_stopped(t)) return 0;
    t.sel_depth = std::max(t.sel_depth, ply);
    if (is_search_draw(p)) return 0;
    if (ply >= MAX_PLY - 2) return modern_static_eval(p, w);
    const bool pv_node = beta - alpha > 1;
    const bool in_check = side_to_move_in_check(p) != 0;

    // 1. The table: any stored result settles a non-PV window it lies outside.
    const TableResult table = probe_tables(stats, p, ply);
    if (uses(TABLE_CUTOFFS) && !pv_node && table.hit && table_cuts(table, alpha, beta)) return table.score;

    // 2. Standing pat: out of check the side to move may decline every capture.
    int32_t best = -INFINITE_SCORE;
    int32_t stand = -INFINITE_SCORE;
    if (!in_check) {
        stand = modern_static_eval(p, w);
        if (stand >= beta) return stand;
        alpha = std::max(alpha, stand);
        best = stand;
    }

    // 3. Captures and promotions by victim first, least valuable attacker next;
    //    every evasion in check.
    MoveEntry* const first = w.ply_moves[ply];
    MoveEntry* const end = generate_moves(first, p, in_check ? 1 : 0, 1, w.history);
    w.ply_moves[ply + 1] = end;
    for (MoveEntry* e = first; e != end; ++e) {
        const Move m = e->move;
        if (m == table.move)
            e->score = ORDER_TABLE_MOVE;
        else if (is_capture(m) || move_promotion(m) != 0)
            e->score = type_value(captured_type(p, m)) * 16 + (move_promotion(m) == QUEEN ? 8000 : 0) - move_piece(m);
        else  // a quiet evasion
            e->score = t.butterfly[p.side_to_move][move_from(m)][move_to(m)] - ORDER_KILLER;
    }
    const KingSafety safety = king_safety(p);
    int legal = 0;
    for (MoveEntry* next = first; next != end; ++next) {
        select_best(next, end);
        const Move m = next->move;
        if (!is_legal_move(p, safety, m)) continue;
        ++legal;
        if (!in_check) {
            // 4. Delta pruning: even the victim would not bring the score up to alpha.
            if (uses(DELTA_PRUNING) && move_promotion(m) == 0 && stand + type_value(captured_type(p, m)) + DELTA_MARGIN <= alpha) {
                ++stats.qsearch_prunes;
                continue;
            }
            // 5. SEE pruning: a capture that loses material on its square.
            if (uses(QUIESCENCE_SEE) && !modern_see_at_least(p, m, 0)) {
                ++stats.qsearch_prunes;
                continue;
            }
        }
        make_move(p, m);
        const int32_t score = -modern_quiesce(t, p, -beta, -alpha, ply + 1);
        Unmake(p);
        if (modern_stopped(t)) return 0;
        if (score > best) {
            best = score;
            if (score > alpha) {
                if (pv_node) set_pv(pv, m, score, t.pv[ply + 1]);
                if (score >= beta) break;
                alpha = score;
            }
        }
    }
    if (in_check && legal == 0) return ply - MATE_SCORE;
    return best;
}

int32_t modern_search(ModernThread& t, Position& p, int32_t alpha, int32_t beta, int32_t depth, int ply,
                      bool cut_node) {
    // 1. At the horizon, the quiescence search.
    if (depth <= 0) return modern_quiesce(t, p, alpha, beta, ply);

    SearchWorker& w = *t.worker;
    SearchStats& stats = w.stats;
    const bool pv_node = beta - alpha > 1;
    PvLine& pv = t.pv[ply];
    pv.count = 0;

    // 2. Count the node and obey the limits.
    modern_count_node(t, stats.nodes);
    if (modern_stopped(t)) return 0;
    t.sel_depth = std::max(t.sel_depth, ply);
    // Children searched before this node's moves are generated (the null
    // move) keep their lists beyond the node's own (still empty) list.
    w.ply_moves[ply + 1] = w.ply_moves[ply];
    ModernFrame& frame = t.frame(ply);
    const Move excluded = frame.excluded;
    t.frame(ply + 1).excluded = 0;

    // 3. Draws, and the end of the per-ply arrays.
    if (is_search_draw(p)) return 0;
    if (ply >= MAX_PLY - 2) return modern_static_eval(p, w);

    // 4. Mate distance: no line from here beats a mate already found nearer the root.
    alpha = std::max(alpha, ply - MATE_SCORE);
    beta = std::min(beta, MATE_SCORE - ply - 1);
    if (alpha >= beta) return alpha;

    // 5. The table: a deep enough result settles a non-PV window; its move goes first.
    TableResult table;
    if (excluded == 0) table = probe_tables(stats, p, ply);
    if (uses(TABLE_CUTOFFS) && !pv_node && table.hit && table.depth >= depth && table_cuts(table, alpha, beta)) {
        if (table.bound == BOUND_LOWER) ++stats.hash_fail_highs;
        else if (table.bound == BOUND_UPPER) ++stats.hash_fail_lows;
        else ++stats.hash_exact;
        return table.score;
    }
    const Move table_move = table.move;

    // 6. The static evaluation (sharpened by a table bound), and whether it has
    //    improved since this side's previous move.
    const bool in_check = side_to_move_in_check(p) != 0;
    frame.in_check = in_check;
    int32_t eval = NO_EVAL;
    if (in_check) {
        frame.static_eval = NO_EVAL;
    } else {
        if (excluded == 0) frame.static_eval = modern_static_eval(p, w);
        eval = frame.static_eval;
        if (uses(EVAL_FROM_TABLE) && table.hit && std::abs(table.score) < MATE_BOUND &&
            (table.bound == BOUND_EXACT || (table.bound == BOUND_LOWER && table.score > eval) ||
             (table.bound == BOUND_UPPER && table.score < eval)))
            eval = table.score;
    }
    const int32_t earlier = t.frame(ply - 2).static_eval;
    const bool improving = !in_check && earlier != NO_EVAL && frame.static_eval > earlier;
    const bool prunable = !pv_node && !in_check && excluded == 0;

    // 7. Razoring: far below alpha near the horizon, only captures could help.
    if (uses(RAZORING) && prunable && depth <= 3 && eval + RAZOR_BASE + RAZOR_MARGIN * depth * depth < alpha) {
        const int32_t q = modern_quiesce(t, p, alpha - 1, alpha, ply);
        if (modern_stopped(t)) return 0;
        if (q < alpha) return q;
    }

    // 8. Reverse futility: so far above beta that a shallow search will not
    //    bring it down.
    if (uses(REVERSE_FUTILITY) && prunable && depth <= 8 && eval < MATE_BOUND &&
        eval - REVERSE_FUTILITY_MARGIN * (depth - (improving ? 1 : 0)) >= beta)
        return eval;

    // 9. Null move: passing still holds beta, so a real move would. The
    //    reduction grows with the depth and the margin over beta; deep results
    //    are verified by a search without a null move, where zugzwang could
    //    have fooled it.
    if (uses(NULL_MOVE) && prunable && depth >= 3 && eval >= beta && ply >= t.null_min_ply && t.frame(ply - 1).move != 0 &&
        has_pieces(p) && beta > -MATE_BOUND) {
        const int32_t reduction = 3 + depth / 3 + std::min((eval - beta) / 200, 3);
        frame.move = 0;
        frame.continuation = &t.continuation[0][0];
        const int saved_ep = make_null_move(p);
        int32_t score = -modern_search(t, p, -beta, -beta + 1, depth - reduction, ply + 1, !cut_node);
        unmake_null_move(p, saved_ep);
        if (modern_stopped(t)) return 0;
        if (score >= beta) {
            if (score >= MATE_BOUND) score = beta;
            if (depth < 12 || !uses(NULL_VERIFICATION)) return score;
            t.null_min_ply = ply + 3 * (depth - reduction) / 4;
            const int32_t verified = modern_search(t, p, beta - 1, beta, depth - reduction, ply, false);
            t.null_min_ply = 0;
            if (modern_stopped(t)) return 0;
            if (verified >= beta) return score;
        }
    }

    // 10. Internal iterative reduction: a node the table knows nothing about is
    //     searched a ply shallower.
    if (uses(INTERNAL_REDUCTION) && table_move == 0 && depth >= 4 && (pv_node || cut_node) && excluded == 0) --depth;

    // 11. Singular extension: the table move, when every other move searched
    //     at half the depth falls short of the table's score by a margin, is
    //     the only move here and is searched a ply deeper. When the others
    //     reach beta even with the margin, the node is cut at once.
    bool singular = false;
    if (uses(SINGULAR_EXTENSION) && depth >= SINGULAR_DEPTH && table_move != 0 && excluded == 0 &&
        table.depth >= depth - 3 && table.bound != BOUND_UPPER && std::abs(table.score) < MATE_BOUND &&
        ply < 2 * t.root_depth) {
        const int32_t singular_beta = table.score - SINGULAR_MARGIN * depth;
        frame.excluded = table_move;
        const int32_t score = modern_search(t, p, singular_beta - 1, singular_beta, (depth - 1) / 2, ply, cut_node);
        frame.excluded = 0;
        if (modern_stopped(t)) return 0;
        if (score < singular_beta)
            singular = true;
        else if (singular_beta >= beta)
            return singular_beta;
    }

    // 12. Ordering: the table move, good captures (victim, capture history),
    //     killers, the counter move, quiet moves by butterfly and continuation
    //     histories, losing captures.
    const int side = p.side_to_move;
    ContinuationRow* const c1 = t.frame(ply - 1).continuation;
    ContinuationRow* const c2 = t.frame(ply - 2).continuation;
    const Move previous = t.frame(ply - 1).move;
    const Move counter = previous != 0 ? t.counter_moves[piece_index(1 - side, previous)][move_to(previous)] : 0;
    MoveEntry* const first = w.ply_moves[ply];
    MoveEntry* const end = generate_moves(first, p, 1, 1, w.history);
    w.ply_moves[ply + 1] = end;
    for (MoveEntry* e = first; e != end; ++e) {
        const Move m = e->move;
        const int promotion = move_promotion(m);
        if (m == table_move) {
            e->score = ORDER_TABLE_MOVE;
        } else if (promotion != 0 && promotion != QUEEN) {
            e->score = ORDER_UNDER_PROMOTION;
        } else if (is_capture(m) || promotion != 0) {
            const int victim = captured_type(p, m);
            const int32_t value = type_value(victim) + (promotion != 0 ? 900 : 0);
            const int32_t history =
                uses(CAPTURE_HISTORY) ? t.capture_history[piece_index(side, m)][move_to(m)][victim] : 0;
            const bool good = modern_see_at_least(p, m, 0);
            e->score = (good ? ORDER_GOOD_CAPTURE : ORDER_BAD_CAPTURE) + value * 16 + history / 8;
        } else if (uses(KILLERS) && m == frame.killers[0]) {
            e->score = ORDER_KILLER + 1;
        } else if (uses(KILLERS) && m == frame.killers[1]) {
            e->score = ORDER_KILLER;
        } else if (uses(COUNTER_MOVES) && m == counter) {
            e->score = ORDER_COUNTER;
        } else {
            e->score = quiet_history(t, c1, c2, side, m);
        }
    }

    const KingSafety safety = king_safety(p);
    const int32_t original_alpha = alpha;
    int32_t best_score = -INFINITE_SCORE;
    Move best_move = 0;
    int legal = 0, searched = 0;
    bool skip_quiets = false;
    Move quiets_tried[64];
    int quiet_count = 0;
    Move captures_tried[32];
    int capture_count = 0;
    for (MoveEntry* next = first; next != end; ++next) {
        select_best(next, end);
        const Move m = next->move;
        if (m == excluded || !is_legal_move(p, safety, m)) continue;
        ++legal;
        const bool quiet = !is_capture(m) && move_promotion(m) == 0;
        const bool checks = modern_gives_check(p, m);
        if (quiet && skip_quiets && !checks) continue;
        const bool special = m == frame.killers[0] || m == frame.killers[1] || m == counter;
        const int32_t history = quiet ? quiet_history(t, c1, c2, side, m) : 0;

        // 13. Shallow pruning of moves that give no check, once a line that
        //     avoids mate is known.
        if (ply > 0 && best_score > -MATE_BOUND && has_pieces(p) && !checks) {
            const int32_t reduced = std::max(0, depth - 1 - modern_reduction(depth, legal));
            if (quiet) {
                // 13a. Late move pruning: enough quiet moves tried at this depth.
                if (uses(LATE_MOVE_PRUNING) && legal >= (3 + depth * depth) / (improving ? 1 : 2)) {
                    skip_quiets = true;
                    continue;
                }
                // 13b. Futility: the evaluation plus a margin stays below
                //      alpha, and the move has no history that speaks for it.
                if (uses(FUTILITY_PRUNING) && !in_check && !special && reduced <= FUTILITY_DEPTH &&
                    history < FUTILITY_HISTORY && eval + FUTILITY_BASE + FUTILITY_MARGIN * reduced <= alpha)
                    continue;
                // 13c. SEE: the piece moves to a square where it is lost.
                if (uses(SEE_QUIET_PRUNING) && reduced <= 8 && !modern_see_at_least(p, m, -SEE_QUIET_MARGIN * reduced * reduced)) continue;
            } else if (uses(SEE_CAPTURE_PRUNING) && depth <= 8 && next->score < 0 &&
                       !modern_see_at_least(p, m, -SEE_CAPTURE_MARGIN * depth)) {
                // 13d. SEE: a capture that loses too much.
                continue;
            }
        }

        // 14. Make the move; a singular table move or a check is extended.
        const int pi = piece_index(side, m), to = move_to(m);
        frame.move = m;
        frame.continuation = &t.continuation[pi][to];
        make_move(p, m);
        const bool gives_check = checks;
        int32_t extension = 0;
        if (singular && m == table_move) {
            extension = 1;
        } else if (uses(CHECK_EXTENSION) && gives_check && ply < 2 * t.root_depth) {
            extension = 1;
            ++stats.check_extensions;
        }
        const int32_t new_depth = depth - 1 + extension;
        ++searched;
        int32_t score = 0;

        // 15. Late move reductions: later quiet and losing moves are first
        //     searched shallower, by the log table adjusted by the node's kind,
        //     whether it improves, the check, the killers and the history.
        if (uses(LATE_MOVE_REDUCTION) && depth >= 3 && searched > 1 + (pv_node ? 1 : 0) && (quiet || next->score < 0)) {
            int32_t r = modern_reduction(depth, searched);
            r += pv_node ? 0 : 1;
            r += improving ? 0 : 1;
            r += cut_node ? 1 : 0;
            r -= gives_check ? 1 : 0;
            r -= special ? 1 : 0;
            r -= uses(REDUCTION_BY_HISTORY) ? history / 8192 : 0;
            r = std::clamp(r, 0, new_depth - 1);
            score = -modern_search(t, p, -alpha - 1, -alpha, new_depth - r, ply + 1, true);
            if (score > alpha && r > 0)
                score = -modern_search(t, p, -alpha - 1, -alpha, new_depth, ply + 1, !cut_node);
        } else if (!pv_node || searched > 1) {
            score = -modern_search(t, p, -alpha - 1, -alpha, new_depth, ply + 1, !cut_node);
        }
        // 16. Principal variation search: the first move, and any later one
        //     that beats alpha, get the full window at a PV node.
        if (pv_node && (searched == 1 || (score > alpha && score < beta)))
            score = -modern_search(t, p, -beta, -alpha, new_depth, ply + 1, false);
        Unmake(p);
        if (modern_stopped(t)) return 0;

        if (score > best_score) {
            best_score = score;
            if (score > alpha) {
                best_move = m;
                if (pv_node) set_pv(pv, m, score, t.pv[ply + 1]);
                if (score >= beta) {
                    ++stats.fail_highs;
                    if (searched == 1) ++stats.fail_highs_first;
                    break;
                }
                alpha = score;
            }
        }
        if (quiet && quiet_count < 64) quiets_tried[quiet_count++] = m;
        else if (!quiet && capture_count < 32) captures_tried[capture_count++] = m;
    }

    // 17. No move: mate or stalemate (or, in a singular test, only the excluded move).
    if (legal == 0) return excluded != 0 ? alpha : in_check ? ply - MATE_SCORE : 0;

    // 18. A cut-off teaches the histories: the move that refuted, against the
    //     ones tried before it.
    if (best_score >= beta) {
        if (!is_capture(best_move) && move_promotion(best_move) == 0) {
            modern_reward_quiet(t, p, ply, depth, best_move, quiets_tried, quiet_count);
        } else {
            const int32_t bonus = history_bonus(depth);
            update_history(t.capture_history[piece_index(side, best_move)][move_to(best_move)]
                                            [captured_type(p, best_move)],
                           bonus);
        }
        for (int i = 0; i < capture_count; ++i) {
            const Move c = captures_tried[i];
            update_history(t.capture_history[piece_index(side, c)][move_to(c)][captured_type(p, c)],
                           -history_bonus(depth));
        }
    }

    // 19. Remember the result.
    if (excluded == 0) {
        if (best_score >= beta)
            store_lower_bound(p.hash_key, best_move, best_score, depth);
        else if (best_score > original_alpha && best_move != 0)
            store_exact(p.hash_key, best_move, best_score, depth, ply);
        else
            store_upper_bound(p.hash_key, best_score, depth);
    }
    return best_score;
}

int32_t modern_static_score(const Position& position) {
    return uses(TAPERED_EVAL) ? modern_evaluate_with(position, modern_weights_default) : evaluate(position);
}
