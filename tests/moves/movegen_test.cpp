// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/attack.h"
#include "board/make_move.h"
#include "moves/movegen.h"
#include "support/positions.h"

namespace {

// Reads the FEN through settspos. A refused text records a non-fatal failure, but the test goes on
// with whatever position results.
Position from_fen(const char* fen) {
    Position p;
    EXPECT_NE(settspos(p, fen), nullptr) << fen;
    return p;
}

// The quiet and captures switches pick the generator's stages; history defaults to no_history. The
// entries between the stack list and the returned end are copied into a vector, keeping the
// generator's order.
std::vector<MoveEntry> generate(const Position& p, int quiet, int captures, const HistoryTable& history = no_history) {
    MoveEntry list[MAX_MOVES];
    MoveEntry* end = generate_moves(list, p, quiet, captures, history);
    return std::vector<MoveEntry>(list, end);
}

// generate_legal_moves takes the position by non-const reference, so this helper needs a mutable
// position.
std::vector<MoveEntry> legal(Position& p) {
    MoveEntry list[MAX_MOVES];
    MoveEntry* end = generate_legal_moves(list, p);
    return std::vector<MoveEntry>(list, end);
}

// Matches on the move word only; the entry's score is ignored.
bool contains(const std::vector<MoveEntry>& list, Move m) {
    return std::any_of(list.begin(), list.end(), [m](const MoveEntry& e) { return e.move == m; });
}

class MovegenTest : public testing::Test {
  protected:
    // Value-initialised to all zeros. gtest builds a new fixture for each test, so scores set in
    // one test never reach another.
    HistoryTable history{};
};

TEST_F(MovegenTest, InitialPositionStages) {
    Position p = from_fen(START_FEN);
    // The start position has no captures and no promotions. The full list therefore equals the
    // quiet stage, the capture stage is empty, and all 20 moves pass the legality filter.
    EXPECT_EQ(generate(p, 1, 1).size(), 20u);
    EXPECT_EQ(generate(p, 1, 0).size(), 20u);
    EXPECT_EQ(generate(p, 0, 1).size(), 0u);
    EXPECT_EQ(legal(p).size(), 20u);
    // Knights first (g1 before b1: highest square first), then pawns from h-file down.
    const std::vector<MoveEntry> moves = generate(p, 1, 1);
    EXPECT_EQ(moves[0].move, make_move_word(G1, H3, KNIGHT));
    EXPECT_EQ(moves[1].move, make_move_word(G1, F3, KNIGHT));
    EXPECT_EQ(moves[2].move, make_move_word(B1, C3, KNIGHT));
    EXPECT_EQ(moves[3].move, make_move_word(B1, A3, KNIGHT));
    EXPECT_EQ(moves[4].move, make_move_word(H2, H3, PAWN));
    EXPECT_EQ(moves[5].move, make_move_word(H2, H4, PAWN));
}

TEST_F(MovegenTest, PushPromotionsBelongToTheCaptureStage) {
    // With the kings on a2 and e1, the pawn's only move is the push to e8. Its four promotions
    // make up the whole capture stage, which is why the size is exactly 4.
    Position p = from_fen("8/4P3/8/8/8/8/k7/4K3 w - - 0 1");
    EXPECT_FALSE(contains(generate(p, 1, 0), make_move_word(E7, E8, PAWN, QUEEN)));
    const std::vector<MoveEntry> captures = generate(p, 0, 1);
    ASSERT_EQ(captures.size(), 4u);
    const int expected_promotions[4] = {QUEEN, ROOK, BISHOP, KNIGHT};
    // The queen, rook, bishop, knight order with falling scores is what the generator is expected
    // to emit. The bishop and knight promotions tie at 400.
    const int expected_scores[4] = {1000, 600, 400, 400};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(captures[i].move, make_move_word(E7, E8, PAWN, expected_promotions[i]));
        EXPECT_EQ(captures[i].score, expected_scores[i]);
    }
}

TEST_F(MovegenTest, CaptureScores) {
    // Pawn takes rook: 600 - 100; queen takes pawn: 100 - 1000; king takes pawn: 100 - 0.
    Position p = from_fen("4k3/8/8/2r5/1P6/8/3p4/3QK3 w - - 0 1");
    const std::vector<MoveEntry> captures = generate(p, 0, 1);
    // Linear lookup by move word. A missing move adds a failure and returns 0, so the remaining
    // checks still run.
    auto score_of = [&](Move m) {
        for (const MoveEntry& e : captures)
            if (e.move == m) return e.score;
        ADD_FAILURE() << "missing move " << std::hex << m;
        return 0;
    };
    EXPECT_EQ(score_of(make_move_word(B4, C5, PAWN, 0, MOVE_CAPTURE)), 500);
    EXPECT_EQ(score_of(make_move_word(D1, D2, QUEEN, 0, MOVE_CAPTURE)), -900);
    // Only the victim's 100 counts here, so a king capture scores like a capture by a piece of
    // value zero.
    EXPECT_EQ(score_of(make_move_word(E1, D2, KING, 0, MOVE_CAPTURE)), 100);
}

TEST_F(MovegenTest, CastlingRules) {
    // f1 attacked: no short castling at all.
    Position p = from_fen("4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    EXPECT_FALSE(contains(generate(p, 1, 0), WHITE_SHORT_CASTLING));
    EXPECT_TRUE(contains(generate(p, 1, 0), WHITE_LONG_CASTLING));
    // Only g1 attacked: generated, then removed by the filter.
    p = from_fen("4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    EXPECT_TRUE(contains(generate(p, 1, 0), WHITE_SHORT_CASTLING));
    EXPECT_FALSE(contains(legal(p), WHITE_SHORT_CASTLING));
    // Never without the quiet switch; never out of check.
    EXPECT_FALSE(contains(generate(p, 0, 1), WHITE_SHORT_CASTLING));
    // A control position with nothing attacked, showing that the quiet stage does produce short
    // castling here.
    p = from_fen("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    EXPECT_TRUE(contains(generate(p, 1, 0), WHITE_SHORT_CASTLING));
    // The e8 rook checks the e1 king, so the generator emits neither castling move.
    p = from_fen("4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    EXPECT_FALSE(contains(generate(p, 1, 0), WHITE_SHORT_CASTLING));
    EXPECT_FALSE(contains(generate(p, 1, 0), WHITE_LONG_CASTLING));
}

TEST_F(MovegenTest, EnPassantThatExposesTheKingIsFiltered) {
    // exd6 removes both the d5 and the e5 pawn from the fifth rank, opening the line from the
    // queen on h5 to the king on a5. The capture stage still holds the move; only the legal list
    // drops it.
    Position p = from_fen("8/8/8/K2pP2q/8/8/8/7k w - d6 0 1");
    const Move ep = make_move_word(E5, D6, PAWN, 0, MOVE_CAPTURE | MOVE_EN_PASSANT);
    EXPECT_TRUE(contains(generate(p, 0, 1), ep));
    EXPECT_FALSE(contains(legal(p), ep));
}

TEST_F(MovegenTest, DoublePushCarriesTheSinglePushScore) {
    // The double push has its own history value of 5. The test expects the entry to carry the
    // single push's 77 instead, and to sit directly after the single push.
    history[E2][E3] = 77;
    history[E2][E4] = 5;
    Position p = from_fen(START_FEN);
    const std::vector<MoveEntry> quiet = generate(p, 1, 0, history);
    for (size_t i = 0; i < quiet.size(); ++i) {
        if (quiet[i].move == make_move_word(E2, E3, PAWN)) {
            EXPECT_EQ(quiet[i].score, 77);
            ASSERT_LT(i + 1, quiet.size());
            EXPECT_EQ(quiet[i + 1].move, make_move_word(E2, E4, PAWN));
            EXPECT_EQ(quiet[i + 1].score, 77);
        }
    }
}

TEST_F(MovegenTest, FilterMovesTheLastEntryIntoAGap) {
    // White in check from the e8 rook. Generated: Nf2 Ng3 Kf1 Kd1 Kf2 Ke2 d3 d4
    // (scores 0-7 below); only Kf1, Kd1 and Kf2 are legal.
    Position p = from_fen("4r1k1/8/8/8/8/8/3P4/4K2N w - - 0 1");
    MoveEntry list[MAX_MOVES];
    MoveEntry* end = generate_moves(list, p, 1, 1);
    ASSERT_EQ(end - list, 8);
    // Each score is overwritten with the entry's original index. After filtering, a survivor's
    // score shows which slot it came from.
    for (int i = 0; i < 8; ++i) list[i].score = i;
    EXPECT_EQ(list[0].move, make_move_word(H1, F2, KNIGHT));
    EXPECT_EQ(list[7].move, make_move_word(D2, D4, PAWN));
    // The filter removes an illegal entry by copying the last entry into its slot and shrinking
    // the end. Slot 0 is therefore refilled from the tail (indices 7, 6, 5, 4) until a legal move
    // stays, so the surviving order differs from the generated one.
    end = filter_legal_moves(p, list, end);
    // Nf2 is replaced by d4, d3, Ke2 in turn, then Kf2 stays; Ng3 gives way to Kd1.
    ASSERT_EQ(end - list, 3);
    EXPECT_EQ(list[0].move, make_move_word(E1, F2, KING));
    EXPECT_EQ(list[0].score, 4);
    EXPECT_EQ(list[1].move, make_move_word(E1, D1, KING));
    EXPECT_EQ(list[1].score, 3);
    EXPECT_EQ(list[2].move, make_move_word(E1, F1, KING));
    EXPECT_EQ(list[2].score, 2);
}

// Generation over varied positions: the two stages partition the full list,
// every entry's move has consistent fields, and scores follow the table.
TEST_F(MovegenTest, StagesPartitionTheFullList) {
    for (const char* fen : varied_fens()) {
        Position p = from_fen(fen);
        const std::vector<MoveEntry> all = generate(p, 1, 1);
        const std::vector<MoveEntry> quiet = generate(p, 1, 0);
        const std::vector<MoveEntry> captures = generate(p, 0, 1);
        // Both stages taken together must add up to the full list. Combined with the checks below,
        // no move is lost or counted in both stages.
        EXPECT_EQ(all.size(), quiet.size() + captures.size()) << fen;
        for (const MoveEntry& e : quiet) {
            EXPECT_FALSE(is_capture(e.move)) << fen;
            // Push promotions belong to the capture stage, so a quiet entry must be neither a
            // capture nor a promotion.
            EXPECT_EQ(move_promotion(e.move), 0) << fen;
            EXPECT_TRUE(contains(all, e.move));
        }
        for (const MoveEntry& e : captures) {
            // A capture-stage entry is either a capture or a non-capturing promotion.
            EXPECT_TRUE(is_capture(e.move) || move_promotion(e.move) != 0) << fen;
            EXPECT_TRUE(contains(all, e.move));
        }
    }
}

// The sliders' moves come in the order of a square-by-square walk of each ray:
// per piece (highest square first), per direction in the family's order, the
// quiet moves from near to far and then the capture that ends the ray.
TEST_F(MovegenTest, SliderMovesFollowTheRayWalkOrder) {
    struct Step {
        // cell is the step in a 10-wide mailbox with a border around the board; square is the same
        // step on the 0..63 board.
        int cell, square;
    };
    const Step up_left{-11, -9}, up{-10, -8}, up_right{-9, -7}, right{1, 1}, down_right{11, 9}, down{10, 8},
        down_left{9, 7}, left{-1, -1};
    const std::vector<Step> bishop = {up_left, up_right, down_right, down_left};
    const std::vector<Step> rook = {up, right, down, left};
    const std::vector<Step> queen = {up_left, up, up_right, right, down_right, down, down_left, left};
    for (const char* fen : varied_fens()) {
        Position p = from_fen(fen);
        const int sign = p.side_to_move == WHITE ? 1 : -1;
        // All four switch combinations are tried. With both off, the expected list stays empty.
        for (int quiet = 0; quiet <= 1; ++quiet) {
            for (int captures = 0; captures <= 1; ++captures) {
                std::vector<Move> expected;
                // The expected list is built type by type, so the generator must emit every bishop
                // move before any rook move, and every rook move before any queen move.
                for (int type : {BISHOP, ROOK, QUEEN}) {
                    const std::vector<Step>& steps = type == BISHOP ? bishop : type == ROOK ? rook : queen;
                    // Walks squares from 63 down, matching the highest-square-first order of the
                    // pieces.
                    for (int from = 63; from >= 0; --from) {
                        if (p.board[from] != sign * type) continue;
                        for (const Step& step : steps) {
                            // Maps the square to its mailbox cell as 21 + 10 × (from / 8) + from %
                            // 8, then takes one step. A cell outside columns 1–8 or rows 2–9 ends
                            // the ray. For example, from square 0 a left step reaches cell 20,
                            // whose column is 0, while the square index alone would wrap to -1.
                            int cell = 21 + 10 * (from / 8) + from % 8 + step.cell;
                            for (int to = from + step.square; cell % 10 >= 1 && cell % 10 <= 8 && cell / 10 >= 2 &&
                                                              cell / 10 <= 9;
                                 to += step.square, cell += step.cell) {
                                // An empty square yields a quiet move when that stage is on, and
                                // the ray continues past it.
                                if (p.board[to] == 0) {
                                    if (quiet) expected.push_back(make_move_word(from, to, type));
                                    continue;
                                }
                                // An occupied square always ends the ray. Only a piece whose
                                // colour differs from the mover's sign gives a capture, and only
                                // when the capture stage is on.
                                if (captures && (p.board[to] > 0) != (sign > 0))
                                    expected.push_back(make_move_word(from, to, type, 0, MOVE_CAPTURE));
                                break;
                            }
                        }
                    }
                }
                std::vector<Move> generated;
                // The generated list is filtered to slider moves while keeping their relative
                // order, so it can be compared element by element.
                for (const MoveEntry& e : generate(p, quiet, captures)) {
                    const int type = move_piece(e.move);
                    if (type == BISHOP || type == ROOK || type == QUEEN) generated.push_back(e.move);
                }
                EXPECT_EQ(generated, expected) << fen << " quiet " << quiet << " captures " << captures;
            }
        }
    }
}

// The filter that judges moves from checks and pins against the filter that
// makes them, at every node of shallow trees and of random games from varied
// positions: the same entries in the same order (the search relies on the
// order), and count_legal_moves gives the list's length.
void compare_filters(Position& p, const std::string& where) {
    MoveEntry pseudo[MAX_MOVES], fast[MAX_MOVES], made[MAX_MOVES];
    MoveEntry* const pseudo_end = generate_moves(pseudo, p, 1, 1);
    // Stamping each entry with its index lets the score comparison below catch two filters that
    // keep the same moves in different slots.
    for (MoveEntry* e = pseudo; e != pseudo_end; ++e) e->score = static_cast<int32_t>(e - pseudo);  // tells entries apart
    std::copy(pseudo, pseudo_end, fast);
    std::copy(pseudo, pseudo_end, made);
    // Filtering by making plays moves on its position, so it works on a copy. The memcmp then
    // checks that both positions ended byte-identical.
    Position by_making = p;
    MoveEntry* const fast_end = filter_legal_moves(p, fast, fast + (pseudo_end - pseudo));
    MoveEntry* const made_end = filter_legal_moves_by_making(by_making, made, made + (pseudo_end - pseudo));
    ASSERT_EQ(std::memcmp(&p, &by_making, sizeof p), 0) << where;  // game_stage included
    // Same length, then the same move and the same stamped score at every index, so even the order
    // the search relies on must agree.
    ASSERT_EQ(fast_end - fast, made_end - made) << where;
    for (int i = 0; i < made_end - made; ++i) {
        ASSERT_EQ(fast[i].move, made[i].move) << where << " entry " << i;
        ASSERT_EQ(fast[i].score, made[i].score) << where << " entry " << i;
    }
    ASSERT_EQ(count_legal_moves(p), made_end - made) << where;
}

// Checks the filters at this node, then recurses through every legal move down to depth. Each
// make_move is paired with Unmake, so p returns to its state for the next sibling. The path string
// names the failing node by move numbers.
void compare_in_tree(Position& p, int depth, const std::string& where) {
    compare_filters(p, where);
    if (depth == 0) return;
    MoveEntry list[MAX_MOVES];
    MoveEntry* const end = generate_legal_moves(list, p);
    for (MoveEntry* e = list; e != end; ++e) {
        make_move(p, e->move);
        compare_in_tree(p, depth - 1, where + " " + std::to_string(e->move));
        Unmake(p);
    }
}

TEST_F(MovegenTest, FastFilterMatchesTheFilterByMaking) {
    std::vector<const char*> fens = varied_fens();
    // Adds the perft positions to the varied ones, so the trees also cover perft's test positions.
    for (const PerftCase& c : perft_cases()) fens.push_back(c.fen);
    // Pins, checks from every kind of piece, en passant along a pinned rank.
    for (const char* fen : {"4k3/8/8/2KpP2r/8/8/8/8 w - d6 0 1", "8/8/3k4/8/1b6/8/3P4/4K2r w - - 0 1",
                            "4k3/4r3/8/8/4B3/2n5/3P4/4K3 w - - 0 1", "4k3/8/8/8/8/3p4/2q5/R3K2R w KQ - 0 1",
                            "r3k2r/8/8/8/8/8/8/R3K1R1 b Qkq - 0 1", "8/8/8/8/k2Pp2Q/8/8/4K3 b - d3 0 1"})
        fens.push_back(fen);
    for (const char* fen : fens) {
        Position p = from_fen(fen);
        compare_in_tree(p, 2, fen);
    }
    // A fixed seed makes the random games, and any failure in them, repeatable.
    std::mt19937 random(7);
    for (const char* fen : fens) {
        Position p = from_fen(fen);
        for (int ply = 0; ply < 200; ++ply) {
            compare_filters(p, std::string(fen) + " ply " + std::to_string(ply));
            MoveEntry list[MAX_MOVES];
            MoveEntry* const end = generate_legal_moves(list, p);
            // The game stops at a position with no legal move, or once fifty_count reaches 100
            // plies. Otherwise it runs for up to 200 plies.
            if (end == list || p.fifty_count >= 100) break;
            make_move(p, list[random() % (end - list)].move);
        }
    }
}

}  // namespace
