// SPDX-License-Identifier: GPL-3.0-or-later
// The modern style's iterative deepening: the root search, aspiration windows,
// the time rule between iterations, and the helper threads' iterations.
#include <algorithm>
#include <climits>

#include "app/log.h"
#include "board/attack.h"
#include "board/make_move.h"
#include "engine/timeman.h"
#include "eval/eval.h"
#include "search/iterate.h"
#include "search/modern/modern_node.h"
#include "search/modern/modern_search.h"
#include "search/modern/modern_techniques.h"
#include "search/multipv.h"
#include "search/report.h"
#include "search/search.h"
#include "search/style.h"
#include "search/threads.h"
#include "search/tt.h"

namespace {

// The limits of the running search, for its helpers (set before they start).
const ModernLimits* running_limits = nullptr;

constexpr int32_t ASPIRATION_DEPTH = 4;   // iterations from this one on start with a narrow window
constexpr int32_t ASPIRATION_WINDOW = 25;

// Nodes of both kinds of every thread (the main thread's view).
uint64_t searched_nodes(const SearchStats& stats) {
    return read_node_count(stats.nodes) + read_node_count(stats.qnodes) + helper_nodes();
}

// A search for several lines reports each line once its iteration is complete,
// nothing while a line is searched.
bool several_lines = false;

void report(ThinkingKind kind, int depth, int32_t score, const ModernThread& t, const Position& p) {
    if (several_lines) return;
    const SearchWorker& w = *t.worker;
    const ThinkingReport r{kind, depth, t.sel_depth, score, searched_nodes(w.stats), read_clock() - w.stats.start_time,
                           &w.root_pv, &p};
    search_reporter().thinking(r);
}

// The best line's move first, then the others by the nodes their searches took
// in the last iteration (their entry scores), most first.
void order_root(MoveEntry* first, MoveEntry* last, Move best) {
    for (MoveEntry* e = first; e != last; ++e) {
        if (e->move == best) {
            std::swap(*e, *first);
            break;
        }
    }
    std::stable_sort(first + 1, last, [](const MoveEntry& a, const MoveEntry& b) { return a.score > b.score; });
}

// The time rule between the main thread's iterations: how stable the best move
// and the score have been sets the soft limit of the moment.
struct TimeRule {
    IterationTrend trend{0, 0, 0};
    Move last_best = 0;
    int32_t last_score = 0;

    // After iteration k with score h and `changes` changes of the best move.
    bool soft_limit_passed(const ModernLimits& limits, const SearchWorker& w, int k, int32_t h, int changes) {
        const Move best = w.root_pv.moves[0].move;
        trend.stable_iterations = best == last_best ? trend.stable_iterations + 1 : 1;
        trend.best_move_changes = trend.best_move_changes / 2 + 10 * changes;
        trend.score_drop = k > 1 ? last_score - h : 0;
        last_best = best;
        last_score = h;
        return limits.timed && limits.pondering->load() == 0 &&
               read_clock() - w.stats.start_time >= modern_soft_limit(limits.budget, trend);
    }
};

// One iteration over the root moves, fail-soft: principal variation search,
// the late quiet moves reduced. The main thread reports every new best move.
// Counts the changes of the best move in best_changes.
int32_t root_search(ModernThread& t, Position& p, int32_t alpha, int32_t beta, int depth, int& best_changes) {
    SearchWorker& w = *t.worker;
    SearchStats& stats = w.stats;
    const bool main = t.limits != nullptr;
    modern_count_node(t, stats.nodes);
    MoveEntry* const first = w.ply_moves[0];
    MoveEntry* const last = w.ply_moves[1];
    ModernFrame& frame = t.frame(0);
    int32_t best = -INFINITE_SCORE;
    int searched = 0;
    for (MoveEntry* entry = first; entry != last; ++entry) {
        const Move m = entry->move;
        const uint64_t before = stats.nodes + stats.qnodes;
        frame.move = m;
        frame.continuation = &t.continuation[piece_index(p.side_to_move, m)][move_to(m)];
        const bool quiet = !is_capture(m) && move_promotion(m) == 0;
        make_move(p, m);
        const bool gives_check = side_to_move_in_check(p) != 0;
        const int32_t new_depth = depth - 1 + (gives_check ? 1 : 0);
        ++searched;
        int32_t score;
        if (searched == 1) {
            score = -modern_search(t, p, -beta, -alpha, new_depth, 1, false);
        } else {
            int32_t r = 0;
            if (depth >= 3 && searched > 3 && quiet && !gives_check)
                r = std::clamp(modern_reduction(depth, searched) - 1, 0, new_depth - 1);
            score = -modern_search(t, p, -alpha - 1, -alpha, new_depth - r, 1, true);
            if (score > alpha && r > 0) score = -modern_search(t, p, -alpha - 1, -alpha, new_depth, 1, false);
            if (score > alpha && score < beta) score = -modern_search(t, p, -beta, -alpha, new_depth, 1, false);
        }
        Unmake(p);
        if (modern_stopped(t)) return best;
        entry->score = static_cast<int32_t>(std::min<uint64_t>(stats.nodes + stats.qnodes - before, INT32_MAX - 1));
        if (score > best) {
            best = score;
            if (score > alpha) {
                if (w.root_pv.moves[0].move != m) ++best_changes;
                set_pv(w.root_pv, m, score, t.pv[1]);
                stats.pv_depth = depth;
                w.line_depth = depth;
                w.line_bound = score >= beta ? BOUND_LOWER : BOUND_EXACT;
                stats.pv_max_ply = t.sel_depth;
                stats.sel_depth = std::max(stats.sel_depth, t.sel_depth);
                if (score >= beta) {
                    if (main) report(ThinkingKind::fail_high, depth, score, t, p);
                    return score;
                }
                if (main) report(ThinkingKind::new_best, depth, score, t, p);
                alpha = score;
            }
        }
    }
    return best;
}

// Iteration k over the root moves from `from` on, for the line in root_pv:
// from the fourth iteration a narrow window around that line's last score,
// widened on the side that failed until the score lies inside. The first
// line's fail-lows are marked and reported. False when the search stopped.
bool aspiration_search(ModernThread& t, Position& p, int k, MoveEntry* from, bool first_line, int& changes,
                       int32_t& score) {
    SearchWorker& w = *t.worker;
    MoveEntry* const last = w.ply_moves[1];
    order_root(from, last, w.root_pv.moves[0].move);
    int32_t delta = ASPIRATION_WINDOW;
    int32_t alpha = -INFINITE_SCORE, beta = INFINITE_SCORE;
    if (uses(ASPIRATION) && k >= ASPIRATION_DEPTH) {
        const int32_t centre = w.root_pv.moves[0].score;
        alpha = std::max(centre - delta, -INFINITE_SCORE);
        beta = std::min(centre + delta, INFINITE_SCORE);
    }
    for (;;) {
        score = root_search(t, p, alpha, beta, k, changes);
        if (modern_stopped(t)) return false;
        if (score <= alpha) {
            beta = (alpha + beta) / 2;
            alpha = std::max(score - delta, -INFINITE_SCORE);
            if (first_line) {
                w.stats.failed_low = 1;
                if (t.limits) report(ThinkingKind::fail_low, k, score, t, p);
            }
        } else if (score >= beta) {
            beta = std::min(score + delta, INFINITE_SCORE);
        } else {
            break;
        }
        delta += delta / 2;
        order_root(from, last, w.root_pv.moves[0].move);
    }
    w.stats.failed_low = 0;
    return true;
}

// The iterations of one thread. The main thread (t.limits set) reports and
// applies the time rule between iterations.
void iterations(ModernThread& t, Position& p, int32_t max_depth) {
    SearchWorker& w = *t.worker;
    const ModernLimits* const limits = t.limits;
    MoveEntry* const first = w.ply_moves[0];
    TimeRule clock;
    for (int k = next_iteration(w, 0); k <= max_depth; k = next_iteration(w, k)) {
        // 1. Aspiration: from the fourth iteration a narrow window around the
        //    last score, widened on the side that failed.
        t.root_depth = k;
        w.iteration = k;
        int changes = 0;
        int32_t h;
        if (!aspiration_search(t, p, k, first, true, changes, h)) return;
        w.completed_depth = k;
        if (limits == nullptr) {
            w.completed_line = w.root_pv;
        } else {
            report(ThinkingKind::iteration_done, k, h, t, p);
            publish_main_iteration(k);
        }
        // 2. A mate found stops the deepening once the depth covers it twice over.
        if ((h >= MATE_BOUND || h <= -MATE_BOUND) && k >= 2 * (MATE_SCORE - std::abs(h))) break;
        // 3. The time rule: the soft limit of the moment, from how stable the
        //    best move and the score have been.
        if (limits == nullptr) continue;
        if (clock.soft_limit_passed(*limits, w, k, h, changes)) break;
    }
}

// The main thread's iterations for `count` lines: line i over the root moves
// without the first moves of lines 1 to i - 1, each with its own aspiration
// window; the lines sorted and reported once an iteration is complete.
// Stopped within an iteration, the best line is the one found last for line 1.
void several_line_iterations(ModernThread& t, Position& p, int32_t max_depth, int count) {
    SearchWorker& w = *t.worker;
    SearchStats& stats = w.stats;
    const ModernLimits* const limits = t.limits;
    MoveEntry* const first = w.ply_moves[0];
    MoveEntry* const last = w.ply_moves[1];
    start_root_lines(first, count);
    several_lines = true;
    TimeRule clock;
    for (int k = next_iteration(w, 0); k <= max_depth; k = next_iteration(w, k)) {
        t.root_depth = k;
        w.iteration = k;
        int changes = 0;
        for (int i = 0; i < count; ++i) {
            const PvLine& line = working_lines.lines[i];
            w.ply_moves[0] = first + i;
            w.root_pv = line;
            int line_changes = 0;
            int32_t h;
            if (!aspiration_search(t, p, k, first + i, i == 0, line_changes, h)) {
                stop_line_iteration(w, first, i, k);
                several_lines = false;
                return;
            }
            if (i == 0) changes = line_changes;
            keep_line(w, first, last, i);
        }
        finish_line_iteration(w, first, last, k, t.sel_depth, searched_nodes(stats), p);
        const int32_t h = w.root_pv.moves[0].score;
        if ((h >= MATE_BOUND || h <= -MATE_BOUND) && k >= 2 * (MATE_SCORE - std::abs(h))) break;
        if (clock.soft_limit_passed(*limits, w, k, h, changes)) break;
    }
    several_lines = false;
}

}  // namespace

void modern_think(SearchWorker& w, Position& p, const ModernLimits& limits) {
    SearchStats& stats = w.stats;
    clear_search_stats(stats);
    MoveEntry* const first = limits.root_first;
    MoveEntry* const last = limits.root_last;
    w.ply_moves[1] = last;
    PvLine& line = w.root_pv;
    line.count = 0;
    line.moves[0] = {0, 0};
    if (first == last) return;
    ModernThread* const t = modern_thread(w.index);
    if (t == nullptr) {
        EngineLog(LOG_NOTICE, "Error (no memory for the modern search; playing the first legal move)\n");
        line.count = 1;
        line.moves[0] = *first;
        return;
    }
    reset_modern_thread(*t, w, &limits);

    // A first order of the root moves, by their quiescence scores.
    for (MoveEntry* e = first; e != last; ++e) {
        make_move(p, e->move);
        e->score = -modern_quiesce(*t, p, -INFINITE_SCORE, INFINITE_SCORE, 1);
        Unmake(p);
        // Stopped before every move has its score: the others go last.
        if (modern_stopped(*t)) {
            std::for_each(e, last, [](MoveEntry& m) { m.score = -INFINITE_SCORE; });
            break;
        }
    }
    sort_root_moves(first, last);
    line.count = 1;
    line.moves[0] = *first;
    w.line_depth = 1;
    w.line_bound = BOUND_EXACT;
    // A forced move needs no search.
    if (limits.pondering->load() == 0 && last - first == 1) return;

    t->frame(0).static_eval = side_to_move_in_check(p) ? NO_EVAL : modern_static_eval(p, w);
    EngineLogf(1, "modern time: optimum %d, maximum %d\n", limits.budget.optimum, limits.budget.maximum);
    running_limits = &limits;
    start_helpers(p, w, true, SearchStyle::modern);
    const int lines = multi_pv_lines(static_cast<int>(last - first));
    if (lines > 1)
        several_line_iterations(*t, p, limits.max_depth, lines);
    else
        iterations(*t, p, limits.max_depth);
    stop_helpers(w);
    // A move to be played before the depth asked for: a helper's deeper line,
    // when it has one.
    if (limits.pondering->load() == 0 && w.completed_depth < limits.max_depth) {
        if (const SearchWorker* helper = deeper_helper_result(w)) {
            line = helper->completed_line;
            stats.pv_depth = helper->completed_depth;
            w.line_depth = helper->completed_depth;
            w.line_bound = BOUND_EXACT;
            report(ThinkingKind::iteration_done, helper->completed_depth, line.moves[0].score, *t, p);
        }
    }
    print_search_stats(p, stats, line.moves[0].score);
}

void modern_helper_iterations(SearchWorker& w, Position& p) {
    ModernThread* const t = modern_thread(w.index);
    if (t == nullptr) return;
    reset_modern_thread(*t, w, nullptr);
    t->shared = running_limits;
    t->frame(0).static_eval = side_to_move_in_check(p) ? NO_EVAL : modern_static_eval(p, w);
    iterations(*t, p, MAX_PLY - 1);
}
