// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/modern/modern_time.h"

#include <algorithm>

ModernTimeBudget modern_time_budget(const ModernClock& clock) {
    if (clock.fixed_move_time > 0) return {clock.fixed_move_time, clock.fixed_move_time};
    const int64_t time_left = std::max<int32_t>(clock.time_left, 0);
    const int64_t increment = std::max<int32_t>(clock.increment, 0);
    const int64_t available =
        std::max<int64_t>(0, time_left - std::max<int32_t>(clock.margin, 0) - time_left / 32);
    const int64_t moves = clock.moves_to_go > 0 ? std::min(clock.moves_to_go, MODERN_MOVES_TO_GO_CAP)
                                                : MODERN_MOVES_TO_GO_ESTIMATE;
    const int64_t optimum = available / moves + increment * 3 / 4;
    const int64_t ceiling = moves == 1 ? available : available / 2;
    const int64_t maximum = std::min(optimum * 5, ceiling);
    return {static_cast<int32_t>(std::min(optimum, maximum)), static_cast<int32_t>(maximum)};
}

int32_t modern_soft_limit(const ModernTimeBudget& budget, const IterationTrend& trend) {
    // Factors in thousandths.
    // A move that has stood for many iterations needs less time: from 1.2 for a
    // new move down to 0.5.
    const int64_t stability = std::max<int64_t>(500, 1200 - 100 * std::max(trend.stable_iterations, 0));
    // Every change of the best move (counted in tenths, decaying) adds 0.4, up to 2.5 in all.
    const int64_t instability = std::min<int64_t>(2500, 1000 + 40 * std::max(trend.best_move_changes, 0));
    // A falling score asks for up to twice the time (at a drop of 1.5 pawns).
    const int64_t drop = std::clamp<int32_t>(trend.score_drop, 0, 150);
    const int64_t falling = 1000 + drop * 1000 / 150;
    const int64_t soft = static_cast<int64_t>(budget.optimum) * stability / 1000 * instability / 1000 * falling / 1000;
    return static_cast<int32_t>(std::min<int64_t>(soft, budget.maximum));
}
