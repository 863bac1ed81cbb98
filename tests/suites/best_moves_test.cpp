// The best-move reader that reports a move it cannot parse instead of ending
// the process (GetMoves ends it), for callers that read untrusted lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/position.h"
#include "engine/game_state.h"
#include "moves/notation.h"
#include "suites/testsuite.h"
#include "suites/best_move_lists.h"

namespace {

struct BestMovesCase {
    const char* operations;
    int count;
    bool unreadable;
    std::vector<const char*> stored;  // the moves left in the list, in order
};

TEST(ReadBestMoves, ReportsAMoveItCannotParse) {
    const BestMovesCase cases[] = {
        {"bm Ra8#;", 1, false, {"Ra8"}},
        {"bm Ra8# Kf1;", 2, false, {"Ra8", "Kf1"}},
        // An unparsable move stops the reading; the moves before it stay.
        {"bm Kf1 Qq9 Ra8#;", 0, true, {"Kf1"}},
        {"bm Ra9;", 0, true, {}},
        {"bm Nf3;", 0, true, {}},  // no knight: not a legal move here
        {"bm e4+!;", 0, true, {}},
        // The sixth move is never read, parsable or not.
        {"bm Kf1 Kf2 Kh1 Rb1 Rc1 Qq9;", 5, false, {"Kf1", "Kf2", "Kh1", "Rb1", "Rc1"}},
        // Not closed, or no operation at all: nothing reported, nothing unreadable.
        {"bm Ra8#", 0, false, {}},
        {"am Kf1;", 0, false, {}},
    };
    for (const BestMovesCase& c : cases) {
        const std::string line = std::string(BACK_RANK) + c.operations;
        const char* rest = settspos(game.game_position, line.c_str());
        ASSERT_NE(rest, nullptr) << line;
        Move list[MAX_BEST_MOVES] = {};
        bool unreadable = !c.unreadable;
        EXPECT_EQ(read_best_moves(rest, list, unreadable), c.count) << line;
        EXPECT_EQ(unreadable, c.unreadable) << line;
        expect_stored_moves(list, c.stored, line);
    }
}

}  // namespace
