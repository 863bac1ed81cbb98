// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/multipv.h"

#include <algorithm>
#include <utility>

#include "engine/game_state.h"
#include "engine/timeman.h"
#include "search/report.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/tt.h"

RootLines root_lines;
RootLines working_lines;

int multi_pv_lines(int root_moves) {
    const int wanted = std::max(game.multi_pv.load(), strength_lines());
    return std::clamp(std::min(wanted, root_moves), 1, MAX_MULTI_PV);
}

void start_root_lines(const MoveEntry* first, int count) {
    root_lines.count = 0;
    root_lines.depth = 0;
    working_lines.count = count;
    working_lines.depth = 0;
    for (int i = 0; i < count; ++i) {
        working_lines.lines[i].count = 1;
        working_lines.lines[i].moves[0] = first[i];
    }
}

void bring_to_slot(MoveEntry* slot, MoveEntry* last, Move move) {
    for (MoveEntry* entry = slot; entry != last; ++entry) {
        if (entry->move == move) {
            std::swap(*entry, *slot);
            return;
        }
    }
}

void complete_root_lines(MoveEntry* first, MoveEntry* last, int depth) {
    const int count = working_lines.count;
    std::stable_sort(working_lines.lines, working_lines.lines + count, [](const PvLine& a, const PvLine& b) {
        return a.moves[0].score > b.moves[0].score;
    });
    for (int i = 0; i < count; ++i) bring_to_slot(first + i, last, working_lines.lines[i].moves[0].move);
    working_lines.depth = depth;
    root_lines.count = count;
    root_lines.depth = depth;
    std::copy(working_lines.lines, working_lines.lines + count, root_lines.lines);
}

void report_root_lines(int32_t seldepth, uint64_t nodes, int64_t elapsed_ms, const Position& position) {
    for (int i = 0; i < root_lines.count; ++i) {
        const PvLine& line = root_lines.lines[i];
        ThinkingReport report{ThinkingKind::iteration_done, root_lines.depth, seldepth, line.moves[0].score, nodes,
                              elapsed_ms, &line, &position};
        report.multipv = i + 1;
        search_reporter().thinking(report);
    }
}

void keep_line(SearchWorker& w, MoveEntry* first, MoveEntry* last, int i) {
    working_lines.lines[i] = w.root_pv;
    bring_to_slot(first + i, last, w.root_pv.moves[0].move);
}

void finish_line_iteration(SearchWorker& w, MoveEntry* first, MoveEntry* last, int depth, int32_t seldepth,
                           uint64_t nodes, const Position& position) {
    w.ply_moves[0] = first;
    complete_root_lines(first, last, depth);
    w.root_pv = root_lines.lines[0];
    w.line_depth = depth;
    w.line_bound = BOUND_EXACT;
    w.completed_depth = depth;
    report_root_lines(seldepth, nodes, read_clock() - w.stats.start_time, position);
    publish_main_iteration(depth);
}

void stop_line_iteration(SearchWorker& w, MoveEntry* first, int i, int depth) {
    w.ply_moves[0] = first;
    if (i == 0) return;
    w.root_pv = working_lines.lines[0];
    w.line_depth = depth;
    w.line_bound = BOUND_EXACT;
}
