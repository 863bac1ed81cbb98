// SPDX-License-Identifier: GPL-3.0-or-later
// The XBoard reports: what the search and the search thread say in the XBoard
// protocol's words.
#include <cstdio>

#include "app/log.h"
#include "engine/game_state.h"
#include "engine/protocol.h"
#include "engine/search_thread.h"
#include "search/iterate.h"

namespace {

// The thinking lines: ply, score, centiseconds, nodes, then the line in SAN. A
// new best move is marked "&" ("+++" in place of the score when it reached the
// window's top), a completed iteration ".". A fail-low has no line of its own
// (the window line in the log tells it). After "nopost" they go to the log only.
void xboard_thinking(const ThinkingReport& report) {
    const unsigned long centiseconds = static_cast<unsigned long>(report.elapsed_ms / 10);
    const unsigned long nodes = static_cast<unsigned long>(report.nodes);
    char prefix[64];
    switch (report.kind) {
        case ThinkingKind::new_best:
            std::snprintf(prefix, sizeof prefix, "%2d& %5d %6lu %9lu ", report.depth, report.score, centiseconds, nodes);
            break;
        case ThinkingKind::fail_high:
            std::snprintf(prefix, sizeof prefix, "%2d&   +++ %6lu %9lu ", report.depth, centiseconds, nodes);
            break;
        case ThinkingKind::iteration_done:
            std::snprintf(prefix, sizeof prefix, "%2d. %5d %6lu %9lu ", report.depth, report.score, centiseconds, nodes);
            break;
        case ThinkingKind::fail_low:
            return;
    }
    print_thinking(game.post_thinking.load() ? 0 : LOG_ONLY, prefix, *report.pv, *report.root);
}

// XBoard shows the thinking lines only.
void xboard_progress(const ProgressReport&) {}

// "move" and the move in SAN, in one write: no other output may tear it.
void xboard_best_move(Position& before, Move best, Move) {
    char san[SAN_SIZE];
    move_to_san(san, best, before);
    EngineLogf(0, "move %s\n", san);
}

void xboard_game_result(int result, bool white_to_move) {
    if (const char* line = result_line(result, white_to_move)) EngineLog(0, line);
}

}  // namespace

const SearchReporter xboard_reporter = {xboard_thinking, xboard_progress, xboard_best_move, xboard_game_result};
