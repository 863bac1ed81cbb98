// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "board/attack.h"
#include "board/make_move.h"
#include "moves/movegen.h"
#include "moves/validate.h"
#include "support/positions.h"

namespace {

Position from_fen(const char* fen) {
    Position p;
    EXPECT_NE(settspos(p, fen), nullptr) << fen;
    return p;
}

TEST(IsMoveValid, Cases) {
    const struct {
        const char* fen;
        Move move;
        int valid;
    } cases[] = {
        {START_FEN, 0, 0},
        {START_FEN, make_move_word(E2, E4, PAWN), 1},
        {START_FEN, make_move_word(G1, F3, KNIGHT), 1},
        // Short castling with e1 attacked is invalid; with only g1 attacked it is valid.
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", WHITE_SHORT_CASTLING, 1},
        {"4r1k1/8/8/8/8/8/8/4K2R w K - 0 1", WHITE_SHORT_CASTLING, 0},
        {"4k1r1/8/8/8/8/8/8/4K2R w K - 0 1", WHITE_SHORT_CASTLING, 1},
        {"4kr2/8/8/8/8/8/8/4K2R w K - 0 1", WHITE_SHORT_CASTLING, 0},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", WHITE_LONG_CASTLING, 1},
        {"4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", WHITE_LONG_CASTLING, 0},
        {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", BLACK_LONG_CASTLING, 1},
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", WHITE_SHORT_CASTLING, 0},
        // A double push needs both squares empty.
        {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", make_move_word(E2, E4, PAWN), 0},
        {"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", make_move_word(E2, E4, PAWN), 0},
        // Promotion piece exactly on the last rank.
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", make_move_word(E7, E8, PAWN), 0},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", make_move_word(E7, E8, PAWN, QUEEN), 1},
        {"8/8/4P3/8/8/8/k7/4K3 w - - 0 1", make_move_word(E6, E7, PAWN, QUEEN), 0},
        // Knights: quiet onto an occupied square, capture onto an empty one.
        {START_FEN, make_move_word(G1, E2, KNIGHT), 0},
        {START_FEN, make_move_word(G1, F3, KNIGHT, 0, MOVE_CAPTURE), 0},
        // A rook cannot pass a piece.
        {"4k3/8/8/8/8/8/R7/R3K3 w - - 0 1", make_move_word(A1, A5, ROOK), 0},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", make_move_word(A1, A5, ROOK), 1},
        // En passant.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", make_move_word(E5, D6, PAWN, 0, MOVE_CAPTURE | MOVE_EN_PASSANT), 1},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", make_move_word(E5, D6, PAWN, 0, MOVE_CAPTURE | MOVE_EN_PASSANT), 0},
        // Black pawns mirrored.
        {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", make_move_word(E7, E5, PAWN), 1},
        {"4k3/8/8/8/8/8/4p3/3RK3 b - - 0 1", make_move_word(E2, D1, PAWN, KNIGHT, MOVE_CAPTURE), 1},
        {"4k3/8/8/8/8/8/4p3/3RK3 b - - 0 1", make_move_word(E2, D1, PAWN, 0, MOVE_CAPTURE), 0},
        // Words no generator writes.
        {START_FEN, make_move_word(G1, F3, KNIGHT, QUEEN), 0},
        {START_FEN, make_move_word(G1, F3, KNIGHT) | (1u << 25), 0},
        {START_FEN, make_move_word(E2, E3, PAWN, 0, MOVE_CAPTURE), 0},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", make_move_word(E1, F1, KING, 0, MOVE_CASTLING), 0},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", make_move_word(E7, E8, PAWN, 7), 0},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", make_move_word(E7, E8, PAWN, KING), 0},
        // The wrong side's piece.
        {START_FEN, make_move_word(E7, E5, PAWN), 0},
    };
    for (const auto& c : cases) {
        const Position p = from_fen(c.fen);
        EXPECT_EQ(is_move_valid(p, c.move), c.valid) << c.fen << " move " << std::hex << c.move;
    }
}

// A stored move is valid exactly when the generator produces it: every move
// generated in any of the varied positions (and their successors) is tried in
// every other.
TEST(IsMoveValid, AgreesWithTheGenerator) {
    std::vector<Position> positions;
    std::set<Move> words;
    for (const char* fen : varied_fens()) {
        Position p = from_fen(fen);
        positions.push_back(p);
        MoveEntry list[MAX_MOVES];
        MoveEntry* end = generate_moves(list, p, 1, 1);
        for (MoveEntry* e = list; e != end; ++e) {
            words.insert(e->move);
            Position child = p;
            make_move(child, e->move);
            if (mover_in_check(child)) continue;
            child.ply_count = 0;  // a fresh history keeps the copies independent
            positions.push_back(child);
            MoveEntry replies[MAX_MOVES];
            MoveEntry* replies_end = generate_moves(replies, child, 1, 1);
            for (MoveEntry* r = replies; r != replies_end; ++r) words.insert(r->move);
        }
    }
    for (const Position& p : positions) {
        MoveEntry list[MAX_MOVES];
        MoveEntry* end = generate_moves(list, p, 1, 1);
        const std::set<Move> generated = [&] {
            std::set<Move> s;
            for (MoveEntry* e = list; e != end; ++e) s.insert(e->move);
            return s;
        }();
        for (Move m : words) ASSERT_EQ(is_move_valid(p, m), generated.count(m) ? 1 : 0) << std::hex << m;
    }
}

}  // namespace
