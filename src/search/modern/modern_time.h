// SPDX-License-Identifier: GPL-3.0-or-later
// The modern style's time use. A move gets a base share of the clock (the time
// left over the moves to go, or an estimate of them, plus most of the
// increment). After every iteration the driver turns that share into the soft
// limit of the moment: longer while the best move keeps changing or the score
// is falling, shorter once the move has stood for several iterations. The
// search never passes the hard limit, which always leaves the clock's safety
// margin (game.time_margin plus a 32nd of the time left) unspent.
#pragma once

#include <cstdint>

struct ModernClock {
    int32_t time_left;        // milliseconds on the engine's clock
    int32_t increment;        // milliseconds added per move
    int32_t moves_to_go;      // moves until the clock is refilled; 0 unknown (sudden death or increment)
    int32_t fixed_move_time;  // milliseconds per move when the interface fixes it; 0 none
    int32_t margin;           // milliseconds kept on the clock (the interface's latency)
};

struct ModernTimeBudget {
    int32_t optimum;  // the base share: the soft limit of a move of average difficulty
    int32_t maximum;  // the hard limit: the search stops there wherever it is
};

// Moves assumed to remain when the interface does not say: enough that a long
// game in sudden death (1 s + 0) still has time left for its last moves.
constexpr int32_t MODERN_MOVES_TO_GO_ESTIMATE = 50;
// Never plan for more moves than this, however long the control.
constexpr int32_t MODERN_MOVES_TO_GO_CAP = 50;

// The budget of one move. A fixed time per move is both limits; otherwise the
// maximum is at most five base shares and, unless this is the last move before
// the clock is refilled, half of what the safety margin leaves.
ModernTimeBudget modern_time_budget(const ModernClock& clock);

// How the iterations so far went, as the driver counts it.
struct IterationTrend {
    int32_t stable_iterations;   // completed iterations in a row with the same best move (1: new this time)
    int32_t best_move_changes;   // root best-move changes, in tenths, decayed by half every iteration
    int32_t score_drop;          // the previous iteration's score minus this one's (negative when it rose)
};

// The soft limit after an iteration: the base share stretched or shrunk by the
// trend, never above the maximum.
int32_t modern_soft_limit(const ModernTimeBudget& budget, const IterationTrend& trend);
