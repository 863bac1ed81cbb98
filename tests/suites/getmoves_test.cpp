// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the best-move operation of a suite line: GetMoves, which ends the
// process at a move it cannot parse, and read_best_moves, which reports it
// (for callers that read untrusted lines). Both read every row below; the rows
// with a move that does not parse go to read_best_moves alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/position.h"
#include "engine/game_state.h"
#include "moves/notation.h"
#include "suites/testsuite.h"

namespace {

// White mates with Ra8; the king and the rook have several quiet moves.
constexpr const char* BACK_RANK = "6k1/5ppp/8/8/8/8/8/R5K1 w - - ";

struct BestMovesCase {
    const char* operations;          // the text after the four FEN fields
    int count;                       // what the reader returns
    bool unreadable;                 // a move that does not parse was met
    std::vector<const char*> stored; // the moves left in the list, in order
};

// The list holds the stored moves (SAN in the game's position), in order, and
// zeros after them; the entry past the list is untouched.
void expect_list(const Move* list, const std::vector<const char*>& stored, Move guard, const std::string& line) {
    for (int i = 0; i < MAX_BEST_MOVES; ++i) {
        const bool listed = i < static_cast<int>(stored.size());
        const Move expected = listed ? parse_move(stored[i], game.game_position).move : 0;
        if (listed) {
            ASSERT_NE(expected, 0u) << stored[i];
        }
        EXPECT_EQ(list[i], expected) << line << " entry " << i;
    }
    EXPECT_EQ(list[MAX_BEST_MOVES], guard) << line;
}

TEST(BestMoveReaders, ReadTheBestMoveOperation) {
    const BestMovesCase cases[] = {
        {"bm Ra8#;", 1, false, {"Ra8"}},
        {"bm Ra8# Kf1;", 2, false, {"Ra8", "Kf1"}},
        // Seven listed: the first five are kept and the rest never parsed.
        {"bm Kf1 Kf2 Kh1 Rb1 Rc1 Ra8 Qq9;", 5, false, {"Kf1", "Kf2", "Kh1", "Rb1", "Rc1"}},
        {"bm Kf1 Kf2 Kh1 Rb1 Rc1 Qq9;", 5, false, {"Kf1", "Kf2", "Kh1", "Rb1", "Rc1"}},
        // Other operations first, one with ";" and "bm" inside its quoted operand.
        {"id \"back; rank bm Kf1;\"; acd 10; am Kf1; bm Ra8#; c0 \"x\";", 1, false, {"Ra8"}},
        // FEN move counters before the operations.
        {"0 1 bm Ra8#;", 1, false, {"Ra8"}},
        {"bm Ra8#;id \"next\";", 1, false, {"Ra8"}},
        {"bm  Ra8#   Kf1 ;", 2, false, {"Ra8", "Kf1"}},
        {"bm Rb1\tRa8#;\n", 2, false, {"Rb1", "Ra8"}},
        // Not closed by ";": nothing reported, but what was read stays.
        {"bm Ra8# Kf1", 0, false, {"Ra8"}},
        {"bm Ra8#", 0, false, {}},
        {"bm ;", 0, false, {}},
        // No best-move operation at all.
        {"id \"no best move\"; am Kf1;", 0, false, {}},
        {"am Kf1;", 0, false, {}},
        {"", 0, false, {}},
        // "bmx" is another opcode, not bm.
        {"bmx Kf1; bm Ra8#;", 1, false, {"Ra8"}},
        // A move that does not parse stops the reading; the moves before it stay.
        {"bm Kf1 Qq9 Ra8#;", 0, true, {"Kf1"}},
        {"bm Ra9;", 0, true, {}},
        {"bm Nf3;", 0, true, {}},  // no knight: not a legal move here
        {"bm e4+!;", 0, true, {}},
    };
    const Move guard = 0xDEADBEEF;
    for (const BestMovesCase& c : cases) {
        const std::string line = std::string(BACK_RANK) + c.operations;
        const char* rest = settspos(game.game_position, line.c_str());
        ASSERT_NE(rest, nullptr) << line;

        Move list[MAX_BEST_MOVES + 1] = {};
        list[MAX_BEST_MOVES] = guard;
        bool unreadable = !c.unreadable;
        EXPECT_EQ(read_best_moves(rest, list, unreadable), c.count) << line;
        EXPECT_EQ(unreadable, c.unreadable) << line;
        expect_list(list, c.stored, guard, line);

        if (c.unreadable) continue;  // GetMoves would end the process
        Move get_list[MAX_BEST_MOVES + 1] = {};
        get_list[MAX_BEST_MOVES] = guard;
        EXPECT_EQ(GetMoves(rest, get_list), c.count) << line;
        expect_list(get_list, c.stored, guard, line);
    }
}

}  // namespace
