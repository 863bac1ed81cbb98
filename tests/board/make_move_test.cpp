// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>

#include "board/make_move.h"
#include "board/zobrist.h"
#include "moves/movegen.h"
#include "support/positions.h"

namespace {

// A FEN the reader refuses is reported against its text, and the position is still returned.
Position from_fen(const char* fen) {
    Position p;
    EXPECT_NE(settspos(p, fen), nullptr) << fen;
    return p;
}

// Compares byte for byte, so a difference in any field, including the counters, the key and the
// stage, makes two positions unequal.
bool same_position(const Position& a, const Position& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every move to depth 3: the incremental key and every derived field agree with
// a recomputation, and Unmake restores the position bit for bit (game_stage
// after a capture takes the recomputed value).
void walk(Position& p, int depth) {
    MoveEntry list[MAX_MOVES];
    MoveEntry* end = generate_legal_moves(list, p);
    for (MoveEntry* e = list; e != end; ++e) {
        // The copy is taken before each move so that the position Unmake leaves can be compared
        // with it.
        Position before = p;
        make_move(p, e->move);
        ASSERT_TRUE(position_is_consistent(p)) << std::hex << e->move;
        if (depth > 1) walk(p, depth - 1);
        Unmake(p);
        // After a capture, the restored stage is the value recomputed from the restored material
        // rather than the stored one, so the expected copy is brought to that value before
        // comparing.
        if (is_capture(e->move)) before.game_stage = compute_game_stage(before);
        ASSERT_TRUE(same_position(p, before)) << std::hex << e->move;
    }
}

TEST(MakeMove, WalkersKeepEveryFieldConsistentAndUnmakeRestores) {
    for (const char* fen : varied_fens()) {
        Position p = from_fen(fen);
        SCOPED_TRACE(fen);
        // Every sequence of three legal plies from each position is made and unmade.
        walk(p, 3);
    }
}

// One move of each special kind: the fields it changes, then Unmake restores
// the position bit for bit (the stage, after a capture, as recomputed).
TEST(MakeMove, SpecialMovesSetTheirFieldsAndUnmakeRestores) {
    const struct {
        const char* name;
        const char* fen;
        void (*prepare)(Position&);  // adjustments the FEN cannot express
        Move move;
        void (*after_move)(const Position& before, const Position& after);
        void (*after_unmake)(const Position& restored);
    } cases[] = {
        {"double step", START_FEN, [](Position&) {}, make_move_word(E2, E4, PAWN),
         [](const Position&, const Position& p) {
             EXPECT_EQ(p.ep_square, E3);
             EXPECT_EQ(p.fifty_count, 0);
             EXPECT_EQ(p.ply_count, 1);
             EXPECT_EQ(p.side_to_move, BLACK);
             Position recomputed = p;
             compute_hash_key(recomputed);
             EXPECT_EQ(p.hash_key, recomputed.hash_key);
         },
         [](const Position&) {}},
        {"short castling", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1", [](Position& p) { p.fifty_count = 7; },
         WHITE_SHORT_CASTLING,
         [](const Position&, const Position& p) {
             // The castling rights are bits, K 1, Q 2, k 4 and q 8, as the FEN cases elsewhere
             // show (Kq gives 9). The king's move drops both white bits: 15 - 1 - 2 = 12, leaving
             // Black's two.
             EXPECT_EQ(p.castling, 12);
             // As piece codes, 6 is the king and 4 the rook; Black's pieces are negative.
             EXPECT_EQ(p.board[G1], 6);
             EXPECT_EQ(p.board[F1], 4);
             EXPECT_EQ(p.board[H1], 0);
             EXPECT_EQ(p.white_king_square, G1);
             EXPECT_EQ(p.white_castled, 1);
             EXPECT_EQ(p.fifty_count, 0);  // castling restarts the count
         },
         [](const Position& p) {
             EXPECT_EQ(p.board[H1], 4);
             EXPECT_EQ(p.white_castled, 0);
         }},
        {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", [](Position&) {},
         make_move_word(E5, D6, PAWN, 0, MOVE_CAPTURE | MOVE_EN_PASSANT),
         [](const Position&, const Position& p) {
             EXPECT_EQ(p.board[D5], 0);  // the pawn behind the target is taken
             EXPECT_EQ(p.board[D6], 1);
             EXPECT_EQ(p.black_pawns, 0ULL);
         },
         [](const Position& p) {
             EXPECT_EQ(p.board[D5], -1);
             EXPECT_EQ(p.board[D6], 0);
         }},
        // White's h1 rook leaves its corner (K gone) and takes Black's h8 rook (k gone).
        {"capture of a corner rook", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", [](Position&) {},
         make_move_word(H1, H8, ROOK, 0, MOVE_CAPTURE),
         [](const Position&, const Position& p) { EXPECT_EQ(p.castling, WHITE_LONG | BLACK_LONG); },
         [](const Position& p) { EXPECT_EQ(p.castling, 15); }},
        {"capturing underpromotion", "3r2k1/4P3/8/8/8/8/8/4K2R w - - 0 1", [](Position&) {},
         make_move_word(E7, D8, PAWN, KNIGHT, MOVE_CAPTURE),
         [](const Position& before, const Position& p) {
             // The expected numbers leave pawns out of the material. Each side's lone rook counts
             // 600, a knight 400 and a queen 1000, so promoting to a knight adds 400 and taking
             // the rook removes 600.
             EXPECT_EQ(p.white_material, before.white_material + 400);
             EXPECT_EQ(p.black_material, before.black_material - 600);
             // A capture recomputes the stage from the new material.
             EXPECT_EQ(p.game_stage, compute_game_stage(p));
         },
         [](const Position& p) {
             EXPECT_EQ(p.white_material, 600);
             EXPECT_EQ(p.black_material, 600);
         }},
        // Only captures recompute the stage: a stale one stays.
        {"quiet promotion", "6k1/4P3/8/8/8/8/8/4K2R w - - 0 1", [](Position& p) { p.game_stage = 1; },
         make_move_word(E7, E8, PAWN, QUEEN),
         [](const Position&, const Position& p) {
             EXPECT_EQ(p.white_material, 1600);
             EXPECT_EQ(p.game_stage, 1);
         },
         [](const Position&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Position p = from_fen(c.fen);
        // This step covers what the FEN cannot set. The reader ignores the halfmove clock, so the
        // castling case sets fifty_count to 7 here to see castling reset it.
        c.prepare(p);
        const Position before = p;
        make_move(p, c.move);
        EXPECT_TRUE(position_is_consistent(p));
        c.after_move(before, p);
        Unmake(p);
        c.after_unmake(p);
        Position expected = before;
        if (is_capture(c.move)) expected.game_stage = compute_game_stage(before);
        EXPECT_TRUE(same_position(p, expected));
    }
}

TEST(MakeMove, QuietMovesCountTowardFifty) {
    Position p = from_fen(START_FEN);
    const Move out[2] = {make_move_word(G1, F3, KNIGHT), make_move_word(G8, F6, KNIGHT)};
    const Move back[2] = {make_move_word(F3, G1, KNIGHT), make_move_word(F6, G8, KNIGHT)};
    // Colours alternate with i % 2, and direction changes every two plies with (i / 2) % 2 (out,
    // out, back, back). After 30 plies, seven round trips plus one outward pair, the knights stand
    // on f3 and f6 and White is to move.
    for (int i = 0; i < 30; ++i) {
        const int phase = (i / 2) % 2;
        make_move(p, phase == 0 ? out[i % 2] : back[i % 2]);
    }
    // No pawn moved and nothing was taken, so every ply counted.
    EXPECT_EQ(p.fifty_count, 30);
    EXPECT_EQ(p.ply_count, 30);
    // The e2 pawn is still unmoved, so the double step is legal, and a pawn move resets the count.
    make_move(p, make_move_word(E2, E4, PAWN));
    EXPECT_EQ(p.fifty_count, 0);
}

TEST(MakeMove, RemovingFromAnEmptySquareChangesNothing) {
    Position p = from_fen(START_FEN);
    const Position before = p;
    // E4 is empty in the starting position, so this removal must leave the key, the bitboards and
    // the material untouched.
    remove_piece(p, E4);
    EXPECT_TRUE(same_position(p, before));
}

}  // namespace
