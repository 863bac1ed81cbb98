// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "moves/notation.h"
#include "search/draw.h"
#include "support/search_fixture.h"

namespace {

using DrawTest = SearchFixture;

TEST_F(DrawTest, RepetitionCounts) {
    setup(START_FEN);
    play({"Nf3", "Nf6", "Ng1", "Ng8"});
    EXPECT_EQ(repetition_count(position_), 1);
    EXPECT_TRUE(is_search_draw(position_));
    play({"Nf3", "Nf6", "Ng1", "Ng8"});
    EXPECT_EQ(repetition_count(position_), 2);
    // A pawn move empties the range.
    play({"e4"});
    EXPECT_EQ(repetition_count(position_), 0);
    // The same placement with the other side to move is not a repetition.
    setup("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    play({"Ra2", "Kd8", "Ra3", "Ke8", "Ra1"});
    EXPECT_EQ(repetition_count(position_), 0);
    play({"Kd8", "Ra2", "Ke8", "Ra1"});
    EXPECT_EQ(repetition_count(position_), 1);
}

TEST_F(DrawTest, CastlingRightsAndSetUpMatter) {
    // Kings out and back: the rights differ, so no repetition.
    setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    play({"Ke2", "Ke7", "Ke1", "Ke8"});
    EXPECT_EQ(repetition_count(position_), 0);
    // A FEN has no history whatever its halfmove field says.
    setup("4k3/8/8/8/8/8/8/4K2R w - - 99 80");
    EXPECT_EQ(repetition_count(position_), 0);
    EXPECT_EQ(position_.fifty_count, 0);
}

TEST_F(DrawTest, Material) {
    const struct {
        const char* fen;
        int insufficient;
        int search_draw;
    } cases[] = {
        {"4k3/8/8/8/8/2n5/8/2B1K3 w - - 0 1", 0, 1},   // bishop against knight: mates exist
        {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", 1, 1},     // a lone bishop
        {"4k3/8/8/8/8/2n5/8/4K3 w - - 0 1", 1, 1},     // a lone knight
        {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", 1, 1},    // bishops on squares of one colour
        {"3kb3/8/8/8/8/8/8/2B1K3 w - - 0 1", 0, 1},    // bishops on both colours
        {"4k3/8/8/8/8/8/8/B1B1K3 w - - 0 1", 1, 0},    // two bishops of one colour: no mate
        {"4k3/8/8/8/8/8/8/1NN1K3 w - - 0 1", 0, 0},    // two knights: 800
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", 0, 0},      // rook: 600 is not below 600
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 0, 0},    // two bishops
        {"4k3/4p3/8/8/8/8/8/2B1K3 w - - 0 1", 0, 0},   // a pawn
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1, 1},
    };
    for (const auto& c : cases) {
        const Position& p = setup(c.fen);
        EXPECT_EQ(is_insufficient_material(p), c.insufficient) << c.fen;
        EXPECT_EQ(is_search_draw(p), c.search_draw) << c.fen;
    }
}

TEST_F(DrawTest, ResultAfterMove) {
    const struct {
        const char* fen;
        const char* move;
        int result;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1", "Rd8", RESULT_CHECKMATE},
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", "Qc7", RESULT_STALEMATE},
        {"4k3/8/8/8/8/8/3p4/2B1K3 w - - 0 1", "Kxd2", RESULT_NO_MATERIAL},
        {"4k3/8/8/8/8/2n5/3p4/2B1K3 w - - 0 1", "Kxd2", RESULT_NONE},
        {START_FEN, "e4", RESULT_NONE},
    };
    for (const auto& c : cases) {
        Position& p = setup(c.fen);
        const Move move = parse_move(c.move, p).move;
        ASSERT_NE(move, 0u) << c.move;
        EXPECT_EQ(result_after_move(p, move), c.result) << c.fen << " " << c.move;
    }
    // The fifty-move rule comes before mate.
    Position& p = setup("6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1");
    p.fifty_count = 99;
    EXPECT_EQ(result_after_move(p, parse_move("Rd8", p).move), RESULT_FIFTY_MOVES);
    // The third occurrence after the engine's move.
    setup(START_FEN);
    play({"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1"});
    EXPECT_EQ(result_after_move(position_, parse_move("Ng8", position_).move), RESULT_REPETITION);
}

}  // namespace
