// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/search.h"

#include <algorithm>
#include <climits>

#include "board/attack.h"
#include "board/make_move.h"
#include "board/zobrist.h"
#include "engine/game_state.h"
#include "engine/timeman.h"
#include "eval/eval.h"
#include "moves/movegen.h"
#include "search/draw.h"
#include "search/ordering.h"
#include "search/threads.h"
#include "search/tt.h"

int make_null_move(Position& p) {
    const int saved = p.ep_square;
    p.hash_key ^= zobrist.side_keys[p.side_to_move] ^ zobrist.side_keys[1 - p.side_to_move] ^
                  zobrist.ep_keys[p.ep_square] ^ zobrist.ep_keys[NO_SQUARE];
    p.side_to_move = 1 - p.side_to_move;
    p.ep_square = NO_SQUARE;
    return saved;
}

void unmake_null_move(Position& p, int saved_ep_square) {
    p.hash_key ^= zobrist.side_keys[p.side_to_move] ^ zobrist.side_keys[1 - p.side_to_move] ^
                  zobrist.ep_keys[saved_ep_square] ^ zobrist.ep_keys[NO_SQUARE];
    p.side_to_move = 1 - p.side_to_move;
    p.ep_square = saved_ep_square;
}

bool limits_reached(SearchWorker& worker) {
    SearchStats& stats = worker.stats;
    stats.nodes_since_check = 0;
    const bool main = worker.index == 0;
    const uint64_t node_limit = game.node_limit.load(std::memory_order_relaxed);
    if (node_limit != 0 && nodes_of_every_thread() >= node_limit) {
        raise_stop_on_limits(worker, true);
        return true;
    }
    if (game.pondering.load(std::memory_order_relaxed) == 0) {
        // The limit in force is the main thread's: its root decides the move.
        const int32_t limit = read_failed_low(main_worker.stats) ? game.hard_time_limit.load() : game.soft_time_limit.load();
        const int64_t elapsed = read_clock() - stats.start_time;
        if (elapsed >= limit) {
            const bool answer_ready = (main ? worker.completed_depth : main_completed_iteration()) > 0;
            // Without a completed iteration the main thread goes on, until an
            // answer any later would come too late: it then plays what it has.
            const bool too_late = main && elapsed >= game.answer_deadline.load(std::memory_order_relaxed);
            raise_stop_on_limits(worker, answer_ready || too_late);
            if (answer_ready || too_late || !main) return true;
        }
        report_progress(worker);
    }
    ++stats.nodes_since_check;
    return false;
}

uint32_t search_check_interval() {
    const uint32_t interval = game.check_interval.load();
    if (game.node_limit.load() != 0 && game.hard_time_limit.load() == INT32_MAX) return interval;
    if (game.answer_deadline.load() < TIGHT_DEADLINE) return std::min(interval, TIGHT_CHECK_INTERVAL);
    return std::min(interval, CLOCK_CHECK_INTERVAL);
}

int32_t material_balance(const Position& p) {
    const int32_t white = (popcount(p.white_pawns) - popcount(p.black_pawns)) * 100 + p.white_material - p.black_material;
    return p.side_to_move == WHITE ? white : -white;
}

namespace {

// A pawn move to the last two ranks: never pruned or reduced.
inline bool pawn_to_seventh_or_eighth(Move move, int mover) {
    if (move_piece(move) != PAWN) return false;
    const int row = move_to(move) / 8;
    return mover == WHITE ? row <= 1 : row >= 6;
}

// Extensions of a move just made, in twentieths of a ply (at most one ply).
[[gnu::always_inline]] inline int32_t extension(const Position& p, Move move, int gives_check, int single_reply, SearchStats& stats) {
    int32_t ext = 0;
    if (single_reply) {
        ext += 15;
        ++stats.single_reply_extensions;
    }
    if (gives_check) {
        ext += 15;
        ++stats.check_extensions;
    }
    if (ext >= ONE_PLY) return ONE_PLY;
    const int mover = 1 - p.side_to_move;
    const int to = move_to(move);
    // A passed pawn's push to the sixth rank or beyond, in the late middlegame.
    if (p.game_stage == 2 && move_piece(move) == PAWN && (mover == WHITE ? to / 8 <= 2 : to / 8 >= 5)) {
        const Bitboard enemy_pawns = mover == WHITE ? p.black_pawns : p.white_pawns;
        if ((ray_mask[to][mover == WHITE ? NORTH : SOUTH] & enemy_pawns) == 0) {
            ++stats.pp_extensions;
            return ONE_PLY;  // the sum is capped at one ply
        }
    }
    // A recapture of about equal value on the square just captured on.
    if (is_capture(move) && p.ply_count >= 2) {
        const UndoRecord& current = p.history[p.ply_count - 1];
        const UndoRecord& previous = p.history[p.ply_count - 2];
        const int32_t difference = piece_value(current.captured) - piece_value(previous.captured);
        if (is_capture(previous.move) && move_to(previous.move) == to && difference <= 50 && difference >= -50) {
            ++stats.recapture_extensions;
            return ONE_PLY;  // the sum is capped at one ply
        }
    }
    return ext;
}

inline void raise_history(HistoryTable& history, Move move, int32_t depth) {
    int32_t& counter = history[move_from(move)][move_to(move)];
    counter = counter > INT32_MAX - depth ? INT32_MAX : counter + depth;
}

}  // namespace

int32_t search(SearchWorker& w, Position& p, PvLine& pv, int32_t alpha, int32_t beta, int32_t depth, int ply,
               int follow_pv, int null_ok, int32_t& max_ply) {
    SearchStats& stats = w.stats;
    // 1. Below one ply the quiescence search takes over.
    pv.count = 0;
    if (depth < ONE_PLY) return quiesce(w, p, pv, alpha, beta, ply, follow_pv, max_ply);
    // The per-ply arrays end at ply 99: a node there gets its static score.
    if (ply >= MAX_PLY - 1) return evaluate(p, w.pawn_cache);

    // 2. Bookkeeping.
    if (ply > max_ply) max_ply = ply;
    count_node(stats.nodes);

    // 3. The clock (and a node limit), once every 50,001 nodes of either kind
    //    (more often under a node limit).
    if (out_of_time(w)) return 0;

    // 4. Repetition, fifty moves, bare minor pieces.
    if (is_search_draw(p)) return 0;

    // 5. The tables: a deep enough entry can end the node; otherwise their moves
    //    are tried first.
    const int32_t plies = depth / ONE_PLY;
    MovePicker picker{};
    for (int table = 1; table >= 0; --table) {
        ++stats.hash_probes;
        HashEntry entry;
        if (!probe_trans_table(p.hash_key, table, entry)) continue;
        ++stats.hash_hits;
        if (entry.depth >= plies) {
            if (entry.bound == BOUND_LOWER && entry.score >= beta) {
                ++stats.hash_fail_highs;
                return beta;
            }
            if (entry.bound == BOUND_UPPER && entry.score <= alpha) {
                ++stats.hash_fail_lows;
                return alpha;
            }
            if (entry.bound == BOUND_EXACT) {
                ++stats.hash_exact;
                pv.count = 0;
                return score_from_table(entry.score, ply);
            }
        }
        (table == 1 ? picker.hash_move_1 : picker.hash_move_2).move = entry.move;
    }

    // 6. No list of this ply yet.
    w.ply_moves[ply + 1] = w.ply_moves[ply];

    // 7. Null move: if passing still fails high, so will a real move.
    if (null_ok && !w.in_check[ply] && depth > ONE_PLY && p.white_material > 0 && p.black_material > 0) {
        const int32_t reduction = depth > 3 * ONE_PLY && p.white_material + p.black_material > 2400 ? 3 : 2;
        const int saved_ep = make_null_move(p);
        PvLine null_pv;
        const int32_t value = -search(w, p, null_pv, -beta, -beta + 1, depth - ONE_PLY * reduction - ONE_PLY,
                                      ply, 0, 0, max_ply);
        unmake_null_move(p, saved_ep);
        if (search_stopped(w)) return 0;
        if (value >= beta) return beta;
    }

    // 8. The move loop's state. In check, the single-reply extension needs the
    //    number of legal evasions, counted in this ply's (still unused) list.
    int32_t best = alpha;
    int searched = 0;
    int first = 1;
    picker.stage = follow_pv && ply < w.root_pv.count ? STAGE_PV : STAGE_HASH_1;
    const bool evading = w.in_check[ply] != 0;
    const bool single_reply = evading && generate_legal_moves(w.ply_moves[ply], p, w.history) - w.ply_moves[ply] == 1;
    PvLine child;

    // 9. The moves.
    while (MoveEntry* entry = evading ? next_evasion(w, p, ply, picker) : next_move(w, p, ply, picker)) {
        const Move move = entry->move;
        if (move == 0) continue;

        // 9.1 Legality.
        make_move(p, move);
        prefetch_trans_table(p.hash_key);
        if (mover_in_check(p)) {
            Unmake(p);
            continue;
        }
        // 9.2 Check.
        const int gives_check = side_to_move_in_check(p);
        w.in_check[ply + 1] = gives_check;
        // 9.3 Extensions.
        const int32_t ext = extension(p, move, gives_check, single_reply, stats);
        const int mover = 1 - p.side_to_move;
        const bool tactical = is_capture(move) || move_promotion(move) != 0 || pawn_to_seventh_or_eighth(move, mover);

        // 9.4 Futility: a quiet move far behind best near the leaves.
        if (ext == 0 && !evading && !gives_check && !tactical) {
            const int32_t margin = depth < 2 * ONE_PLY ? 200 : depth < 3 * ONE_PLY ? 500 : -1;
            if (margin >= 0 && -material_balance(p) + margin <= best) {
                Unmake(p);
                first = 0;
                continue;
            }
        }

        // 9.5 Search: the first move with the full window, the others with a null
        //     window first (reduced for late quiet moves), re-searched as needed.
        const int32_t new_depth = depth + ext - ONE_PLY;
        int32_t score;
        if (first) {
            score = -search(w, p, child, -beta, -best, new_depth, ply + 1, follow_pv, 1, max_ply);
        } else {
            const bool reducible = best + 1 == beta && searched >= 4 && depth >= 3 * ONE_PLY && !evading &&
                                   !gives_check && move != w.killer_first[ply].move &&
                                   move != w.killer_second[ply].move && !tactical;
            if (ext == 0 && reducible)
                score = -search(w, p, child, -best - 1, -best, depth - 2 * ONE_PLY, ply + 1, 0, 1, max_ply);
            else
                score = best + 1;
            if (score > best) {
                score = -search(w, p, child, -best - 1, -best, new_depth, ply + 1, 0, 1, max_ply);
                if (best < score && score < beta)
                    score = -search(w, p, child, -beta, -best, new_depth, ply + 1, 0, 1, max_ply);
            }
        }
        entry->score = score;

        // 9.6 Back.
        Unmake(p);
        if (search_stopped(w)) return 0;

        // 9.7 A better move, or a cut-off.
        if (score > best) {
            if (score >= beta) {
                // 10. Cut-off.
                ++stats.fail_highs;
                if (first) ++stats.fail_highs_first;
                store_lower_bound(p.hash_key, move, beta, plies);
                if (!is_capture(move)) {
                    record_killer(w, move, ply);
                    raise_history(w.history, move, depth);
                }
                return beta;
            }
            best = score;
            set_pv(pv, move, score, child);
        }
        // 9.8
        ++searched;
        first = 0;
    }

    // 11. No legal move: mate or stalemate.
    if (first) {
        pv.count = 0;
        return evading ? ply - MATE_SCORE : 0;
    }
    if (best > alpha)
        store_exact(p.hash_key, pv.moves[0].move, best, plies, ply);
    else
        store_upper_bound(p.hash_key, best, plies);
    return best;
}
