#include <gtest/gtest.h>

#include <cstring>

#include "board/make_move.h"
#include "board/zobrist.h"
#include "moves/movegen.h"
#include "support/positions.h"

namespace {

Position from_fen(const char* fen) {
    Position p;
    EXPECT_NE(settspos(p, fen), nullptr) << fen;
    return p;
}

bool same_position(const Position& a, const Position& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every move to depth 3: the incremental key and every derived field agree with
// a recomputation, and Unmake restores the position bit for bit (game_stage
// after a capture takes the recomputed value).
void walk(Position& p, int depth) {
    MoveEntry list[MAX_MOVES];
    MoveEntry* end = generate_legal_moves(list, p);
    for (MoveEntry* e = list; e != end; ++e) {
        Position before = p;
        make_move(p, e->move);
        ASSERT_TRUE(position_is_consistent(p)) << std::hex << e->move;
        if (depth > 1) walk(p, depth - 1);
        Unmake(p);
        if (is_capture(e->move)) before.game_stage = compute_game_stage(before);
        ASSERT_TRUE(same_position(p, before)) << std::hex << e->move;
    }
}

TEST(MakeMove, WalkersKeepEveryFieldConsistentAndUnmakeRestores) {
    for (const char* fen : varied_fens()) {
        Position p = from_fen(fen);
        SCOPED_TRACE(fen);
        walk(p, 3);
    }
}

TEST(MakeMove, DoubleStepSetsTheEnPassantSquare) {
    Position p = from_fen(START_FEN);
    const Position before = p;
    make_move(p, make_move_word(E2, E4, PAWN));
    EXPECT_EQ(p.ep_square, E3);
    EXPECT_EQ(p.fifty_count, 0);
    EXPECT_EQ(p.ply_count, 1);
    EXPECT_EQ(p.side_to_move, BLACK);
    Position recomputed = p;
    compute_hash_key(recomputed);
    EXPECT_EQ(p.hash_key, recomputed.hash_key);
    Unmake(p);
    EXPECT_TRUE(same_position(p, before));
}

TEST(MakeMove, ShortCastlingMovesTheRookAndRestarts50MoveCount) {
    Position p = from_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 1");
    p.fifty_count = 7;
    const Position before = p;
    make_move(p, WHITE_SHORT_CASTLING);
    EXPECT_EQ(p.castling, 12);
    EXPECT_EQ(p.board[G1], 6);
    EXPECT_EQ(p.board[F1], 4);
    EXPECT_EQ(p.board[H1], 0);
    EXPECT_EQ(p.white_king_square, G1);
    EXPECT_EQ(p.white_castled, 1);
    EXPECT_EQ(p.fifty_count, 0);
    EXPECT_TRUE(position_is_consistent(p));
    Unmake(p);
    EXPECT_TRUE(same_position(p, before));
    EXPECT_EQ(p.board[H1], 4);
    EXPECT_EQ(p.white_castled, 0);
}

TEST(MakeMove, EnPassantTakesThePawnBehindTheTarget) {
    Position p = from_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    const Position before = p;
    make_move(p, make_move_word(E5, D6, PAWN, 0, MOVE_CAPTURE | MOVE_EN_PASSANT));
    EXPECT_EQ(p.board[D5], 0);
    EXPECT_EQ(p.board[D6], 1);
    EXPECT_EQ(p.black_pawns, 0ULL);
    EXPECT_TRUE(position_is_consistent(p));
    Unmake(p);
    EXPECT_EQ(p.board[D5], -1);
    EXPECT_EQ(p.board[D6], 0);
    Position expected = before;
    expected.game_stage = compute_game_stage(expected);
    EXPECT_TRUE(same_position(p, expected));
}

TEST(MakeMove, CapturingACornerRookWithdrawsItsRight) {
    Position p = from_fen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    make_move(p, make_move_word(H1, H8, ROOK, 0, MOVE_CAPTURE));
    // White's h1 rook left its corner (K gone) and Black's h8 rook was taken (k gone).
    EXPECT_EQ(p.castling, WHITE_LONG | BLACK_LONG);
}

TEST(MakeMove, CapturingUnderpromotionChangesMaterialAndStage) {
    Position p = from_fen("3r2k1/4P3/8/8/8/8/8/4K2R w - - 0 1");
    const Position before = p;
    make_move(p, make_move_word(E7, D8, PAWN, KNIGHT, MOVE_CAPTURE));
    EXPECT_EQ(p.white_material, before.white_material + 400);
    EXPECT_EQ(p.black_material, before.black_material - 600);
    EXPECT_EQ(p.game_stage, compute_game_stage(p));
    EXPECT_TRUE(position_is_consistent(p));
    Unmake(p);
    EXPECT_EQ(p.white_material, before.white_material);
    EXPECT_EQ(p.black_material, before.black_material);
}

TEST(MakeMove, QuietPromotionKeepsTheStage) {
    Position p = from_fen("6k1/4P3/8/8/8/8/8/4K2R w - - 0 1");
    p.game_stage = 1;  // stale on purpose: only captures recompute it
    make_move(p, make_move_word(E7, E8, PAWN, QUEEN));
    EXPECT_EQ(p.white_material, 1600);
    EXPECT_EQ(p.game_stage, 1);
}

TEST(MakeMove, QuietMovesCountTowardFifty) {
    Position p = from_fen(START_FEN);
    const Move out[2] = {make_move_word(G1, F3, KNIGHT), make_move_word(G8, F6, KNIGHT)};
    const Move back[2] = {make_move_word(F3, G1, KNIGHT), make_move_word(F6, G8, KNIGHT)};
    for (int i = 0; i < 30; ++i) {
        const int phase = (i / 2) % 2;
        make_move(p, phase == 0 ? out[i % 2] : back[i % 2]);
    }
    EXPECT_EQ(p.fifty_count, 30);
    EXPECT_EQ(p.ply_count, 30);
    make_move(p, make_move_word(E2, E4, PAWN));
    EXPECT_EQ(p.fifty_count, 0);
}

TEST(MakeMove, RemovingFromAnEmptySquareChangesNothing) {
    Position p = from_fen(START_FEN);
    const Position before = p;
    remove_piece(p, E4);
    EXPECT_TRUE(same_position(p, before));
}

}  // namespace
