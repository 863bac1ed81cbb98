// SPDX-License-Identifier: GPL-3.0-or-later
// Several best lines at the root (UCI's MultiPV, and the strength levels'
// choice among the good moves). Each iteration searches the root moves once
// per line: line 1 over every move, line 2 over the moves without line 1's
// first move, and so on; the lines of a completed iteration are sorted by their
// scores. One line is the ordinary search, which never comes here.
#pragma once

#include <cstdint>

#include "moves/move.h"
#include "moves/notation.h"
#include "search/worker.h"

constexpr int MAX_MULTI_PV = 256;

struct RootLines {
    int32_t count;  // 0: no multi-line iteration completed in the latest search
    int32_t depth;  // the iteration they come from
    PvLine lines[MAX_MULTI_PV];
};

// The lines of the last iteration that the main thread's multi-line search
// completed, best first (the search thread, and tests once it has ended).
extern RootLines root_lines;

// The lines of the iteration under way (main thread, either style).
extern RootLines working_lines;

// How many lines a search looks for among `root_moves` moves: the MultiPV
// setting, at least as many as a strength level chooses from, never more than
// the moves.
int multi_pv_lines(int root_moves);

// Starts the working lines from the first `count` root moves (their first
// scores), and forgets the lines of the previous search.
void start_root_lines(const MoveEntry* first, int count);

// The entry of `move` in [slot, last) changes places with the one at `slot`.
void bring_to_slot(MoveEntry* slot, MoveEntry* last, Move move);

// The working lines of a completed iteration sorted by score, best first (equal
// scores keep their order), with the root list's first entries in the same
// order; then published as root_lines of that iteration.
void complete_root_lines(MoveEntry* first, MoveEntry* last, int depth);

// The worker's line (root_pv) becomes line i of the iteration, its first move
// going to slot i of the root list (first + i), out of the next lines' way.
void keep_line(SearchWorker& worker, MoveEntry* first, MoveEntry* last, int i);

// An iteration's lines complete (complete_root_lines): the worker's line,
// depth and bound become line 1's, the iteration is published to the helpers
// and the lines reported (counters as given).
void finish_line_iteration(SearchWorker& worker, MoveEntry* first, MoveEntry* last, int depth, int32_t seldepth,
                           uint64_t nodes, const Position& position);

// Stopped while line i of iteration `depth` was searched: the list is whole
// again, and after line 1 of the iteration that line is the worker's.
void stop_line_iteration(SearchWorker& worker, MoveEntry* first, int i, int depth);

// Hands the completed lines to the reporter in use, one iteration_done report
// each, numbered from 1 (ThinkingReport::multipv).
void report_root_lines(int32_t seldepth, uint64_t nodes, int64_t elapsed_ms, const Position& position);
