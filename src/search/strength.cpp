// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/strength.h"

#include <algorithm>
#include <cmath>

#include "engine/game_state.h"

namespace {

// The levels the Elo range runs through; between two rows the node budget
// grows geometrically and the rest linearly. The Elo column is measured:
// each row's rating fitted to games at 10 s + 0.1 against engines of known
// strength and against the neighbouring rows (bench/calibrate_levels.py),
// with the default style.
constexpr StrengthSettings strength_table[] = {
    // elo   nodes  lines  margin
    {1030,   3000,     2,    50},
    {1460,  15000,     2,    20},
    {1760,  60000,     1,     0},
    {1940, 200000,     1,     0},
};

static_assert(strength_table[0].elo == STRENGTH_ELO_MIN);
static_assert(strength_table[std::size(strength_table) - 1].elo == STRENGTH_ELO_MAX);

uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

}  // namespace

StrengthSettings strength_for_elo(int32_t elo) {
    elo = std::clamp(elo, STRENGTH_ELO_MIN, STRENGTH_ELO_MAX);
    size_t row = 0;
    while (row + 2 < std::size(strength_table) && strength_table[row + 1].elo <= elo) ++row;
    const StrengthSettings& low = strength_table[row];
    const StrengthSettings& high = strength_table[row + 1];
    const double t = static_cast<double>(elo - low.elo) / (high.elo - low.elo);
    StrengthSettings settings;
    settings.elo = elo;
    settings.nodes = static_cast<uint64_t>(std::llround(low.nodes * std::pow(static_cast<double>(high.nodes) / low.nodes, t)));
    settings.lines = static_cast<int32_t>(std::lround(low.lines + (high.lines - low.lines) * t));
    settings.margin = static_cast<int32_t>(std::lround(low.margin + (high.margin - low.margin) * t));
    return settings;
}

int32_t skill_level_elo(int32_t level) {
    const int32_t steps = SKILL_LEVEL_MAX - 1;
    return STRENGTH_ELO_MIN + (STRENGTH_ELO_MAX - STRENGTH_ELO_MIN) * std::clamp(level, 0, steps) / steps;
}

bool strength_limited(StrengthSettings& settings) {
    if (game.limit_strength.load()) {
        settings = strength_for_elo(game.uci_elo.load());
        return true;
    }
    const int32_t skill = game.skill_level.load();
    if (skill >= SKILL_LEVEL_MAX) return false;
    settings = strength_for_elo(skill_level_elo(skill));
    return true;
}

bool strength_limited() {
    StrengthSettings settings;
    return strength_limited(settings);
}

uint64_t strength_node_budget() {
    StrengthSettings settings;
    return strength_limited(settings) ? settings.nodes : 0;
}

bool analysis_search() {
    return game.analyzing.load() || (game.uci_mode.load() && game.uci_go.load() == UCI_GO_INFINITE);
}

int strength_lines() {
    StrengthSettings settings;
    return !analysis_search() && strength_limited(settings) ? settings.lines : 1;
}

int choose_line(const PvLine* lines, int count, uint64_t position_key, const StrengthSettings& settings) {
    const int64_t best = lines[0].moves[0].score;
    // Weights: the square of what is left of the margin after the line's loss.
    int64_t weights[256];
    int64_t total = 0;
    count = std::min(count, 256);
    for (int i = 0; i < count; ++i) {
        const int64_t loss = best - lines[i].moves[0].score;
        const int64_t left = std::max<int64_t>(settings.margin - loss, 0);
        weights[i] = i == 0 ? std::max<int64_t>(left * left, 1) : left * left;
        total += weights[i];
    }
    int64_t pick = static_cast<int64_t>(mix(position_key ^ mix(static_cast<uint64_t>(settings.elo))) %
                                        static_cast<uint64_t>(total));
    for (int i = 0; i < count; ++i) {
        if (pick < weights[i]) return i;
        pick -= weights[i];
    }
    return 0;
}
