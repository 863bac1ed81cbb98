// What the tests of the two best-move readers share: the position their EPD
// lines start with and the check of the list a reader leaves.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_state.h"
#include "moves/notation.h"
#include "suites/testsuite.h"

// White mates with Ra8; the king and the rook have several quiet moves.
inline constexpr const char* BACK_RANK = "6k1/5ppp/8/8/8/8/8/R5K1 w - - ";

// The list holds the stored moves (SAN in the game's position), in order, and
// zeros after them.
inline void expect_stored_moves(const Move* list, const std::vector<const char*>& stored, const std::string& line) {
    for (int i = 0; i < MAX_BEST_MOVES; ++i) {
        const bool listed = i < static_cast<int>(stored.size());
        const Move expected = listed ? parse_move(stored[i], game.game_position).move : 0;
        if (listed) {
            ASSERT_NE(expected, 0u) << stored[i];
        }
        EXPECT_EQ(list[i], expected) << line << " entry " << i;
    }
}
