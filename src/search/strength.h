// SPDX-License-Identifier: GPL-3.0-or-later
// Playing strength below the engine's best (UCI_LimitStrength with UCI_Elo,
// or a Skill Level under 20). A limited engine searches a fixed number of
// nodes, so that its level does not depend on the machine; the weaker levels
// also look for several good lines and pick among them by score and level: a
// weaker level sees less and settles for a smaller gain more often, where a
// strong engine that blundered now and then would play far better moves
// between its blunders.
// The choice is a function of the position and the level, so a limited
// engine answers a position the same way every time. Analysis and pondering
// are never limited, and a limited engine does not ponder.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "moves/notation.h"

constexpr int32_t STRENGTH_ELO_MIN = 1030;
constexpr int32_t STRENGTH_ELO_MAX = 1940;
constexpr int32_t SKILL_LEVEL_MAX = 20;  // full strength

// What a level plays with.
struct StrengthSettings {
    int32_t elo;
    uint64_t nodes;   // node budget of every move
    int32_t lines;    // best lines searched
    int32_t margin;   // centipawns: lines worse than the best by this much are never chosen
};

// The settings for an Elo rating (clamped to the range), interpolated in the
// table of strength.cpp.
StrengthSettings strength_for_elo(int32_t elo);

// The Elo rating that a Skill Level (0 to 19) stands for.
int32_t skill_level_elo(int32_t level);

// Whether the engine plays below its best now: UCI_LimitStrength with UCI_Elo
// first, otherwise a Skill Level under 20. Fills `settings` when it does.
bool strength_limited(StrengthSettings& settings);
bool strength_limited();

// The node budget of a move while the strength is limited; 0 otherwise.
uint64_t strength_node_budget();

// Whether the search under way is an analysis (XBoard's "analyze", UCI's "go
// infinite"): never limited, it shows the lines MultiPV asks for.
bool analysis_search();

// The lines the level searches (1 when it is not limited, and in an analysis).
int strength_lines();

// The line a player of that level picks from the lines (count >= 1, best
// first, scores from the side to move's view): a line scoring within the
// level's margin of the best, with a weight that grows with the score; seeded
// by the position's key and the level.
int choose_line(const PvLine* lines, int count, uint64_t position_key, const StrengthSettings& settings);
