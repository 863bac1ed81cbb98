// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/iterate.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/log.h"
#include "board/attack.h"
#include "board/draw_board.h"
#include "board/make_move.h"
#include "book/book.h"
#include "engine/game_state.h"
#include "engine/timeman.h"
#include "moves/movegen.h"
#include "search/ordering.h"
#include "search/tt.h"
#include "search/report.h"
#include "search/modern/modern_search.h"
#include "search/multipv.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/style.h"
#include "search/threads.h"

SearchStats& last_search_stats = main_worker.stats;

namespace {

// Nodes of both kinds of every thread, for the thinking reports.
uint64_t searched_nodes(const SearchStats& stats) { return stats.nodes + stats.qnodes + helper_nodes(); }

// A search for several lines reports each line once its iteration is complete,
// nothing while a line is searched.
bool several_lines = false;

// Hands a thinking report about the main thread's root line to the reporter in
// use.
void report_thinking(ThinkingKind kind, int k, int32_t score, const SearchWorker& w, const Position& position) {
    if (several_lines) return;
    const SearchStats& stats = w.stats;
    const ThinkingReport report{kind,         k, stats.sel_depth, score, searched_nodes(stats),
                                read_clock() - stats.start_time, &w.root_pv, &position};
    search_reporter().thinking(report);
}

// The root move about to be searched, once the search has run for a while
// (the reporter decides; reading the clock costs nothing beside a root move).
void report_current_move(const SearchWorker& w, Move move, int number) {
    const SearchStats& stats = w.stats;
    const ProgressReport report{w.iteration, stats.sel_depth, searched_nodes(stats), read_clock() - stats.start_time,
                                move, number};
    search_reporter().progress(report);
}

// Only the root moves that the search is told to search, when it is told any:
// the others leave the list (which keeps its order). A list with none of them
// stays whole.
MoveEntry* keep_search_moves(MoveEntry* first, MoveEntry* last) {
    const int32_t count = game.search_move_count.load();
    if (count <= 0) return last;
    MoveEntry* kept = first;
    for (MoveEntry* entry = first; entry != last; ++entry)
        if (std::find(game.search_moves, game.search_moves + count, entry->move) != game.search_moves + count)
            *kept++ = *entry;
    return kept == first ? last : kept;
}

// Puts the best line's first move in front and sorts the rest behind it (the
// whole list when the move is not in it).
void reorder_root_moves(const PvLine& root_pv, MoveEntry* begin, MoveEntry* end) {
    for (MoveEntry* entry = begin; entry != end; ++entry) {
        if (entry->move == root_pv.moves[0].move) {
            std::swap(*entry, *begin);
            sort_root_moves(begin + 1, end);
            return;
        }
    }
    sort_root_moves(begin, end);
}

// What a modern search obeys, from the game's limits. Timed (the search
// thread): the modern time rule on the clock; otherwise (the bench, the test
// suites) the soft limit set by the caller, as a hard one.
ModernLimits modern_limits(const Position& position, MoveEntry* first, MoveEntry* last, int timed) {
    ModernLimits limits{};
    limits.max_depth = std::min<int32_t>(game.max_depth.load(), MAX_PLY - 1);
    limits.node_limit = game.node_limit.load();
    if (timed) {
        const int32_t per_control = game.level_moves.load();
        int32_t moves_to_go = game.moves_to_go.load();
        if (moves_to_go <= 0 && per_control > 0) moves_to_go = per_control - (position.ply_count / 2) % per_control;
        limits.budget = modern_time_budget({game.engine_time_left.load(), game.level_increment_ms.load(), moves_to_go,
                                            game.fixed_move_time.load(), game.time_margin.load()});
        limits.deadline =
            answer_deadline_for(limits.budget.maximum, game.engine_time_left.load(), game.fixed_move_time.load());
    } else {
        limits.budget = {game.soft_time_limit.load(), game.soft_time_limit.load()};
        limits.deadline = limits.budget.maximum;
    }
    limits.timed = timed != 0;
    limits.pondering = &game.pondering;
    limits.stop = &game.stop_search;
    limits.root_first = first;
    limits.root_last = last;
    return limits;
}

// search_iterations for `count` lines (main thread): each iteration searches
// line i over the root moves without the first moves of lines 1 to i - 1, with
// an aspiration window around that line's previous score, then sorts the lines
// and reports them. Stopped within an iteration, the best line is the one
// found last for line 1.
void several_line_iterations(SearchWorker& w, Position& position, int32_t max_depth, int timed, int count) {
    SearchStats& stats = w.stats;
    MoveEntry* const first = w.ply_moves[0];
    MoveEntry* const last = w.ply_moves[1];
    start_root_lines(first, count);
    several_lines = true;
    for (int k = next_iteration(w, 0); k <= max_depth; k = next_iteration(w, k)) {
        w.iteration = k;
        for (int i = 0; i < count; ++i) {
            const PvLine& line = working_lines.lines[i];
            w.ply_moves[0] = first + i;
            w.root_pv = line;
            int32_t alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
            if (k > 1) {
                alpha = line.moves[0].score - 33;
                beta = line.moves[0].score + 33;
                reorder_root_moves(w.root_pv, first + i, last);
            }
            int fail_lows = 0, fail_highs = 0;
            for (;;) {
                const int32_t h = root_search(w, position, alpha, beta, k);
                if (search_stopped(w)) {
                    stop_line_iteration(w, first, i, k);
                    several_lines = false;
                    return;
                }
                char text[96];
                const bool failed_low = h <= alpha;
                if (!widen_window(alpha, beta, h, fail_lows, fail_highs, text, sizeof text)) break;
                set_failed_low(stats, failed_low && i == 0 ? 1 : 0);
                EngineLog(1, text);
                if (k > 1) reorder_root_moves(w.root_pv, first + i, last);
            }
            set_failed_low(stats, 0);
            keep_line(w, first, last, i);
        }
        finish_line_iteration(w, first, last, k, stats.sel_depth, searched_nodes(stats), position);
        const int32_t best = w.root_pv.moves[0].score;
        if (best >= MATE_BOUND || best <= -MATE_BOUND) break;
        if (timed && !game.pondering.load()) {
            const int64_t elapsed = read_clock() - stats.start_time;
            const int32_t soft = game.soft_time_limit.load();
            if (elapsed >= soft) break;
            if (k >= 6 && elapsed > soft / 2 && !game.whole_move_time.load()) break;
        }
    }
    several_lines = false;
}

}  // namespace

void play_as_level(SearchWorker& w, const Position& position) {
    StrengthSettings settings;
    // An analysis shows the best line; a UCI ponder search's line may become
    // the move after "ponderhit", so it is chosen like any other.
    if (analysis_search() || !strength_limited(settings) || root_lines.count < 2) return;
    const int chosen = choose_line(root_lines.lines, root_lines.count, position.hash_key, settings);
    // The best line may come from a deeper iteration that was cut short.
    if (chosen == 0 && w.root_pv.count > 0 && w.root_pv.moves[0].move == root_lines.lines[0].moves[0].move) return;
    w.root_pv = root_lines.lines[chosen];
    w.line_depth = root_lines.depth;
    w.line_bound = BOUND_EXACT;
}

void report_progress(const SearchWorker& w) {
    if (w.index != 0) return;
    const SearchStats& stats = w.stats;
    const ProgressReport report{w.iteration, stats.sel_depth, searched_nodes(stats), read_clock() - stats.start_time,
                                0, 0};
    search_reporter().progress(report);
}

ThinkingReport root_line_report(const SearchWorker& w, const Position& position) {
    const SearchStats& stats = w.stats;
    const ThinkingKind kind = w.line_bound == BOUND_LOWER ? ThinkingKind::fail_high : ThinkingKind::iteration_done;
    return {kind, w.line_depth, stats.sel_depth, w.root_pv.moves[0].score, searched_nodes(stats),
            read_clock() - stats.start_time, &w.root_pv, &position};
}

bool widen_window(int32_t& alpha, int32_t& beta, int32_t h, int& fail_lows, int& fail_highs, char* line,
                  size_t line_size) {
    int32_t new_alpha, new_beta;
    const char* mark;
    if (h <= alpha) {
        ++fail_lows;
        new_alpha = fail_lows == 1 ? alpha - 100 : -INFINITE_SCORE;
        new_beta = fail_highs == 0 ? h : INFINITE_SCORE;
        mark = "---";
    } else if (h >= beta) {
        ++fail_highs;
        new_beta = fail_highs == 1 ? beta + 100 : INFINITE_SCORE;
        new_alpha = fail_lows == 0 ? h : -INFINITE_SCORE;
        mark = "+++";
    } else {
        return false;
    }
    std::snprintf(line, line_size, "%s (%d,%d) -> (%d,%d)\n", mark, alpha, beta, new_alpha, new_beta);
    alpha = new_alpha;
    beta = new_beta;
    return true;
}

void sort_root_moves(MoveEntry* begin, MoveEntry* end) {
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (MoveEntry* entry = begin; entry + 1 < end; ++entry) {
            if (entry[1].score > entry[0].score) {
                std::swap(entry[0], entry[1]);
                swapped = true;
            }
        }
    }
}

void print_thinking(int level, const char* prefix, const PvLine& pv, const Position& position) {
    char line[THINKING_LINE_SIZE];
    const int length = std::snprintf(line, sizeof line, "%s ", prefix);
    pv_to_text(line + length, sizeof line - static_cast<size_t>(length), pv, position);
    EngineLog(level, line);
}

void print_pv(int level, const PvLine& pv, const Position& position) { print_thinking(level, "", pv, position); }

Move table_move(const Position& position) {
    for (int table = 1; table >= 0; --table) {
        HashEntry entry;
        if (!probe_trans_table(position.hash_key, table, entry) || entry.move == 0) continue;
        Position copy;
        copy_position(position, copy);
        MoveEntry list[MAX_MOVES];
        MoveEntry* const end = generate_legal_moves(list, copy);
        if (std::any_of(list, end, [&](const MoveEntry& e) { return e.move == entry.move; })) return entry.move;
    }
    return 0;
}

void extend_pv_from_table(const Position& position, PvLine& pv, int length) {
    length = std::min(length, MAX_PLY);
    if (pv.count == 0 || pv.count >= length) return;
    Position copy;
    copy_position(position, copy);
    for (int i = 0; i < pv.count; ++i) {
        if (!history_has_room(copy)) return;
        make_move(copy, pv.moves[i].move);
    }
    while (pv.count < length && history_has_room(copy)) {
        const Move move = table_move(copy);
        if (move == 0) break;
        make_move(copy, move);
        if (repetition_count(copy) > 0) break;
        pv.moves[pv.count++] = {move, 0};
    }
}

int validate_pv(const Position& position, PvLine& pv) {
    Position copy;
    copy_position(position, copy);
    for (int i = 0; i < pv.count; ++i) {
        MoveEntry list[MAX_MOVES];
        MoveEntry* end = generate_legal_moves(list, copy);
        if (std::none_of(list, end, [&](const MoveEntry& e) { return e.move == pv.moves[i].move; })) {
            pv.count = i;
            return 0;
        }
        make_move(copy, pv.moves[i].move);
    }
    return 1;
}

int32_t root_search(SearchWorker& w, Position& position, int32_t alpha, int32_t beta, int k) {
    SearchStats& stats = w.stats;
    const bool main = w.index == 0;
    count_node(stats.nodes);
    MoveEntry* const first = w.ply_moves[0];
    MoveEntry* const last = w.ply_moves[1];
    if (first == last) return alpha;
    PvLine child;
    for (MoveEntry* entry = first; entry != last; ++entry) {
        if (main) report_current_move(w, entry->move, static_cast<int>(entry - first) + 1);
        make_move(position, entry->move);
        w.in_check[1] = side_to_move_in_check(position);
        int32_t ext = 0;
        if (w.in_check[1]) {
            ext = 15;
            ++stats.check_extensions;
        }
        int32_t max_ply = 0;
        const int32_t depth = ONE_PLY * k + ext - ONE_PLY;
        int32_t score;
        if (entry == first) {
            score = -search(w, position, child, -beta, -alpha, depth, 1, 1, 1, max_ply);
        } else {
            score = -search(w, position, child, -alpha - 1, -alpha, depth, 1, 0, 1, max_ply);
            if (alpha < score && score < beta)
                score = -search(w, position, child, -beta, -alpha, depth, 1, 0, 1, max_ply);
        }
        entry->score = score;
        Unmake(position);
        if (search_stopped(w)) return 0;
        stats.sel_depth = std::max(stats.sel_depth, max_ply);

        if (score > alpha) {
            PvLine& line = w.root_pv;
            set_pv(line, entry->move, score, child);
            stats.pv_depth = k;
            stats.pv_max_ply = max_ply;
            w.line_depth = k;
            w.line_bound = score >= beta ? BOUND_LOWER : BOUND_EXACT;
            if (!validate_pv(position, line) && main) {
                EngineLog(1, "line no good!\n");
                draw_board(position);
                print_pv(1, line, position);
            }
            if (score >= beta) {
                if (main) report_thinking(ThinkingKind::fail_high, k, score, w, position);
                return beta;
            }
            if (main) report_thinking(ThinkingKind::new_best, k, score, w, position);
            alpha = score;
        }
    }
    return alpha;
}

void search_iterations(SearchWorker& w, Position& position, int32_t max_depth, int timed) {
    const bool main = w.index == 0;
    SearchStats& stats = w.stats;
    MoveEntry* const first = w.ply_moves[0];
    MoveEntry* const last = w.ply_moves[1];
    if (main) {
        const int lines = multi_pv_lines(static_cast<int>(last - first));
        if (lines > 1) {
            several_line_iterations(w, position, max_depth, timed, lines);
            return;
        }
    }
    for (int k = next_iteration(w, 0); k <= max_depth; k = next_iteration(w, k)) {
        w.iteration = k;
        int32_t alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
        if (k > 1) {
            const int32_t s = w.root_pv.moves[0].score;
            alpha = s - 33;
            beta = s + 33;
            reorder_root_moves(w.root_pv, first, last);
        }
        int fail_lows = 0, fail_highs = 0;
        int32_t h;
        for (;;) {
            h = root_search(w, position, alpha, beta, k);
            if (search_stopped(w)) return;
            char line[96];
            const bool failed_low = h <= alpha;
            if (!widen_window(alpha, beta, h, fail_lows, fail_highs, line, sizeof line)) {
                set_failed_low(stats, 0);
                break;
            }
            set_failed_low(stats, failed_low ? 1 : 0);
            if (main) {
                EngineLog(1, line);
                if (failed_low) report_thinking(ThinkingKind::fail_low, k, h, w, position);
            }
            if (k > 1) reorder_root_moves(w.root_pv, first, last);
        }
        w.completed_depth = k;
        if (main) {
            report_thinking(ThinkingKind::iteration_done, k, h, w, position);
            publish_main_iteration(k);
        } else {
            w.completed_line = w.root_pv;
        }
        if (h >= MATE_BOUND || h <= -MATE_BOUND) break;
        if (timed && main && !game.pondering.load()) {
            // The limit has passed (the node checks may not have come since),
            // or too little of it is left for another iteration; the latter
            // not when the whole time is to be spent (UCI's "movetime").
            const int64_t elapsed = read_clock() - stats.start_time;
            const int32_t soft = game.soft_time_limit.load();
            if (elapsed >= soft) break;
            if (k >= 6 && elapsed > soft / 2 && !game.whole_move_time.load()) break;
        }
    }
}

int iterative_deepening(Position& position, int timed) {
    SearchWorker& w = main_worker;
    init_search_worker(w, 0, game.stop_search);
    PvLine& line = w.root_pv;
    // 1. No line yet.
    line.count = 0;
    line.moves[0] = {0, 0};
    w.iteration = 0;
    w.line_depth = 0;
    w.line_bound = BOUND_NONE;
    root_lines.count = 0;
    const bool pondering = game.pondering.load() != 0;

    // 2. A game that is already drawn (unless the interface judges draws).
    if (!pondering && game.root_draw_claims.load()) {
        if (is_insufficient_material(position)) return RESULT_NO_MATERIAL;
        if (repetition_count(position) >= 2) return RESULT_REPETITION;
        if (position.fifty_count >= 100) return RESULT_FIFTY_MOVES;
    }

    // 3. The root's legal moves; none is mate or stalemate.
    w.in_check[0] = side_to_move_in_check(position);
    MoveEntry* const first = w.ply_moves[0];
    MoveEntry* const legal_end = generate_legal_moves(first, position, w.history);
    w.ply_moves[1] = legal_end;
    if (first == legal_end) return w.in_check[0] ? RESULT_CHECKMATE : RESULT_STALEMATE;
    // Only the root moves named for this search (the helpers get the same list).
    MoveEntry* const last = keep_search_moves(first, legal_end);
    w.ply_moves[1] = last;

    // 4. The book, early in the game.
    if (game.book_enabled.load() && !pondering && position.ply_count <= BOOK_PLY_LIMIT) {
        if (const MoveEntry* book_move = probe_book(position, first, last)) {
            line.count = 1;
            line.moves[0] = *book_move;
            clear_search_stats(w.stats);  // nothing searched: no nodes, and the time from now
            return result_after_move(position, book_move->move);
        }
    }

    // The modern style takes over from here, with the limits of this search.
    if (search_style() == SearchStyle::modern) {
        const ModernLimits limits = modern_limits(position, first, last, timed);
        modern_think(w, position, limits);
        play_as_level(w, position);
        return result_after_move(position, line.moves[0].move);
    }

    // 5. A fresh search.
    SearchStats& stats = w.stats;
    clear_search_stats(stats);
    clear_killers(w);
    std::fill(&w.history[0][0], &w.history[0][0] + 64 * 64, 0);

    // 6. A first score for every root move.
    for (MoveEntry* entry = first; entry != last; ++entry) {
        make_move(position, entry->move);
        w.in_check[1] = side_to_move_in_check(position);
        PvLine quiet_line;
        int32_t max_ply = 0;
        entry->score = -quiesce(w, position, quiet_line, -INFINITE_SCORE, INFINITE_SCORE, 1, 0, max_ply);
        Unmake(position);
        // Stopped before every move has its score (an answer due at once): the
        // moves without a true score go last.
        if (search_stopped(w)) {
            std::for_each(entry, last, [](MoveEntry& e) { e.score = -INFINITE_SCORE; });
            break;
        }
    }

    // 7. The best of them leads.
    sort_root_moves(first, last);
    line.count = 1;
    line.moves[0] = *first;
    w.line_depth = 1;
    w.line_bound = BOUND_EXACT;

    // 8. A forced move needs no search; the game may end with it all the same.
    if (!pondering && last - first == 1) return result_after_move(position, first->move);

    // 9.
    EngineLogf(1, "game stage at root = %d\n", position.game_stage);

    // 10. Iterations, with the helper threads beside them. Nothing lies beyond
    //     the last ply of the per-ply arrays, so a deeper "sd" stops there (and
    //     the depth in twentieths of a ply stays far from overflowing in an
    //     analysis that never ends).
    const int32_t max_depth = std::min<int32_t>(game.max_depth.load(), MAX_PLY - 1);
    const uint32_t generation = game.game_generation.load();
    // Limits that leave no time at all are met by the first iteration, which
    // the main thread alone completes soonest.
    const bool no_time = timed && !pondering && game.hard_time_limit.load() <= 0;
    start_helpers(position, w, !no_time);
    search_iterations(w, position, max_depth, timed);
    stop_helpers(w);
    // A move to be played (not a ponder search or an analysis, nor a game that a
    // command has changed meanwhile) before the depth asked for: a helper's
    // deeper line, when it has one.
    if (!game.pondering.load() && game.game_generation.load() == generation && w.completed_depth < max_depth) {
        if (const SearchWorker* helper = deeper_helper_result(w)) {
            line = helper->completed_line;
            stats.pv_depth = helper->completed_depth;
            w.line_depth = helper->completed_depth;
            w.line_bound = BOUND_EXACT;
            report_thinking(ThinkingKind::iteration_done, helper->completed_depth, line.moves[0].score, w, position);
        }
    }

    play_as_level(w, position);

    // 11.
    print_search_stats(position, stats, line.moves[0].score);
    return result_after_move(position, line.moves[0].move);
}
