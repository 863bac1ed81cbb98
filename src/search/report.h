// SPDX-License-Identifier: GPL-3.0-or-later
// What a search reports as it goes, and what the search thread reports when it
// ends: the interface's protocol in use formats each report in its own words
// (XBoard's thinking, "move" and result lines; UCI's "info" and "bestmove"
// lines). The search hands its reports over and never asks which protocol is
// in use; the protocol handler chooses the reporter.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "moves/move.h"
#include "moves/notation.h"

enum class ThinkingKind {
    new_best,        // a root move raised the best score inside the window
    fail_high,       // a root move reached the window's top: score is a lower bound
    fail_low,        // the iteration fell below the window: score is an upper bound
    iteration_done,  // an iteration completed: score is exact
};

struct ThinkingReport {
    ThinkingKind kind;
    int32_t depth;          // the iteration
    int32_t seldepth;       // the deepest ply the search has reached so far
    int32_t score;          // from the root side's point of view (mate scores as in the search)
    uint64_t nodes;         // nodes of both kinds so far
    int64_t elapsed_ms;     // since the search started
    const PvLine* pv;       // the root's line
    const Position* root;   // the root position
    int32_t multipv = 0;    // the line's number among several best lines, from 1; 0 with one line
};

// Where a long search stands between its thinking reports: handed over at
// every periodic check of the main thread (its clock and node checks, and
// while pondering every 65,536 nodes), and at the root before each move is
// searched (with that move and its number in the list, from 1). The reporter
// decides what is worth saying.
struct ProgressReport {
    int32_t depth;         // the iteration under way
    int32_t seldepth;
    uint64_t nodes;        // nodes of both kinds of every thread so far
    int64_t elapsed_ms;    // since the search started
    Move current_move;     // the root move about to be searched; 0 at a periodic check
    int32_t current_number;
};

struct SearchReporter {
    void (*thinking)(const ThinkingReport& report);
    void (*progress)(const ProgressReport& report);
    // The engine's move (0: none) and the reply it expects (0: none); `before`
    // is the position the move is played in, the same again on return.
    void (*best_move)(Position& before, Move best, Move ponder);
    // A finished game: the SearchResult (not 0) and whether White is to move
    // after the engine's report (the side that is mated).
    void (*game_result)(int result, bool white_to_move);
};

// The reporter in use: XBoard's (engine/protocol.h) until the interface asks
// for another. Safe to read from any thread.
const SearchReporter& search_reporter();
void set_search_reporter(const SearchReporter& reporter);
