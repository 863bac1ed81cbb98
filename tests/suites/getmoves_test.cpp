// Reading the best-move operation of a suite line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/position.h"
#include "engine/game_state.h"
#include "moves/notation.h"
#include "suites/testsuite.h"
#include "suites/best_move_lists.h"

namespace {

struct GetMovesCase {
    const char* operations;             // the text after the four FEN fields
    int reported;                       // what GetMoves returns
    std::vector<const char*> stored;    // the moves left in the list, in order
};

TEST(GetMoves, ReadsTheBestMoveOperation) {
    const GetMovesCase cases[] = {
        {"bm Ra8#;", 1, {"Ra8"}},
        {"bm Ra8# Kf1;", 2, {"Ra8", "Kf1"}},
        // Seven listed: the first five are kept and the rest never parsed.
        {"bm Kf1 Kf2 Kh1 Rb1 Rc1 Ra8 Qq9;", 5, {"Kf1", "Kf2", "Kh1", "Rb1", "Rc1"}},
        // Other operations first, one with ";" and "bm" inside its quoted operand.
        {"id \"back; rank bm Kf1;\"; acd 10; am Kf1; bm Ra8#; c0 \"x\";", 1, {"Ra8"}},
        // FEN move counters before the operations.
        {"0 1 bm Ra8#;", 1, {"Ra8"}},
        {"bm Ra8#;id \"next\";", 1, {"Ra8"}},
        {"bm  Ra8#   Kf1 ;", 2, {"Ra8", "Kf1"}},
        {"bm Rb1\tRa8#;\n", 2, {"Rb1", "Ra8"}},
        // Not closed by ";": nothing reported, but what was read stays.
        {"bm Ra8# Kf1", 0, {"Ra8"}},
        {"bm Ra8#", 0, {}},
        {"bm ;", 0, {}},
        {"id \"no best move\"; am Kf1;", 0, {}},
        {"", 0, {}},
        // "bmx" is another opcode, not bm.
        {"bmx Kf1; bm Ra8#;", 1, {"Ra8"}},
    };
    for (const GetMovesCase& c : cases) {
        const std::string line = std::string(BACK_RANK) + c.operations;
        const char* rest = settspos(game.game_position, line.c_str());
        ASSERT_NE(rest, nullptr) << line;
        Move list[MAX_BEST_MOVES + 1] = {};
        const Move guard = 0xDEADBEEF;
        list[MAX_BEST_MOVES] = guard;
        EXPECT_EQ(GetMoves(rest, list), c.reported) << line;
        expect_stored_moves(list, c.stored, line);
        EXPECT_EQ(list[MAX_BEST_MOVES], guard) << line;
    }
}

}  // namespace
