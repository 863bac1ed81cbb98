// SPDX-License-Identifier: GPL-3.0-or-later
// The techniques of the modern search, each one a switch for measurements:
// bench/ablation.sh builds the engine with -DCORVANE_MODERN_WITHOUT=<names>
// (joined by |) to leave techniques out, or -DCORVANE_MODERN_WITH=<names> to
// add ones not in use, and plays that build against the normal one. The
// switches are constants, so they cost nothing in the search.
#pragma once

#include <cstdint>

enum ModernTechnique : uint32_t {
    ASPIRATION = 1u << 0,             // narrow root windows around the last score
    TABLE_CUTOFFS = 1u << 1,          // a stored bound settles a non-PV window
    EVAL_FROM_TABLE = 1u << 2,        // a stored bound sharpens the static evaluation
    RAZORING = 1u << 3,
    REVERSE_FUTILITY = 1u << 4,
    NULL_MOVE = 1u << 5,
    NULL_VERIFICATION = 1u << 6,      // deep null-move cut-offs re-searched without a null move
    INTERNAL_REDUCTION = 1u << 7,     // a node without a table move is searched a ply shallower
    SINGULAR_EXTENSION = 1u << 8,
    CHECK_EXTENSION = 1u << 9,
    LATE_MOVE_REDUCTION = 1u << 10,
    REDUCTION_BY_HISTORY = 1u << 11,  // the history's share of the reduction
    LATE_MOVE_PRUNING = 1u << 12,
    FUTILITY_PRUNING = 1u << 13,
    SEE_QUIET_PRUNING = 1u << 14,
    SEE_CAPTURE_PRUNING = 1u << 15,
    KILLERS = 1u << 16,
    COUNTER_MOVES = 1u << 17,
    CONTINUATION_HISTORY = 1u << 18,
    CAPTURE_HISTORY = 1u << 19,
    DELTA_PRUNING = 1u << 20,         // in the quiescence search
    QUIESCENCE_SEE = 1u << 21,        // losing captures skipped in the quiescence search
    TAPERED_EVAL = 1u << 22,          // the modern evaluation (eval/modern) instead of the classic one
};

// Built but not in use: no measurement has shown that they gain yet.
constexpr uint32_t MODERN_UNPROVEN = FUTILITY_PRUNING | SEE_QUIET_PRUNING | COUNTER_MOVES | KILLERS |
                                     EVAL_FROM_TABLE | NULL_VERIFICATION;

#ifndef CORVANE_MODERN_WITHOUT
#define CORVANE_MODERN_WITHOUT 0u
#endif
#ifndef CORVANE_MODERN_WITH
#define CORVANE_MODERN_WITH 0u
#endif

// Whether this build's modern search uses the technique.
constexpr bool uses(ModernTechnique technique) {
    const uint32_t on = static_cast<uint32_t>(CORVANE_MODERN_WITH);
    const uint32_t off = MODERN_UNPROVEN | static_cast<uint32_t>(CORVANE_MODERN_WITHOUT);
    return (on & technique) != 0 || (off & technique) == 0;
}
