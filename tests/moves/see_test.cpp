// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "moves/see.h"

namespace {

TEST(StaticExchange, Cases) {
    const struct {
        const char* fen;
        Move move;
        int32_t value;
    } cases[] = {
        // An undefended rook taken by a pawn.
        {"4k3/8/8/3r4/4P3/8/8/4K3 w - - 0 1", make_move_word(E4, D5, PAWN, 0, MOVE_CAPTURE), 600},
        // A queen takes a pawn that a pawn defends.
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", make_move_word(D1, D5, QUEEN, 0, MOVE_CAPTURE), -900},
        // Rook takes rook defended by a rook, a second rook behind the first: the
        // recapture would lose, so it is not counted.
        {"3r2k1/8/8/3r4/8/8/3R4/3RK3 w - - 0 1", make_move_word(D2, D5, ROOK, 0, MOVE_CAPTURE), 600},
        // Only the king defends, and it takes part although the square stays covered.
        {"8/8/4k3/R2p4/8/8/8/3QK3 w - - 0 1", make_move_word(D1, D5, QUEEN, 0, MOVE_CAPTURE), -900},
        // A push onto a square only an enemy pawn attacks; then with a knight covering it.
        {"4k3/8/8/3p4/8/4P3/8/4K3 w - - 0 1", make_move_word(E3, E4, PAWN), -100},
        {"4k3/8/8/3p4/8/4P3/5N2/4K3 w - - 0 1", make_move_word(E3, E4, PAWN), 0},
        // A knight move to a quiet, unattacked square.
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", make_move_word(B1, C3, KNIGHT), 0},
        // An en-passant capture counts nothing for the pawn it takes.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", make_move_word(E5, D6, PAWN, 0, MOVE_CAPTURE | MOVE_EN_PASSANT), 0},
        // Black mirrors: bishop takes a knight defended by a pawn.
        {"4k3/8/8/2b5/8/4N3/3P4/4K3 b - - 0 1", make_move_word(C5, E3, BISHOP, 0, MOVE_CAPTURE), 0},
        // A queen behind a rook on the file is uncovered when the rook takes.
        {"3qk3/8/8/3p4/8/8/3R4/3QK3 w - - 0 1", make_move_word(D2, D5, ROOK, 0, MOVE_CAPTURE), 100},
    };
    for (const auto& c : cases) {
        Position p;
        ASSERT_NE(settspos(p, c.fen), nullptr) << c.fen;
        EXPECT_EQ(see_move(p, c.move), c.value) << c.fen;
    }
}

TEST(StaticExchange, Directions) {
    EXPECT_EQ(see_direction(E4, E4), SEE_NO_DIRECTION);
    EXPECT_EQ(see_direction(E4, E8), UP);
    EXPECT_EQ(see_direction(E4, A4), LEFT);
    EXPECT_EQ(see_direction(E4, H7), UP_RIGHT);
    EXPECT_EQ(see_direction(E4, B1), DOWN_LEFT);
    EXPECT_EQ(see_direction(E4, F6), SEE_NO_DIRECTION);
}

}  // namespace

namespace {

// The attack-set forms of the building blocks agree with the square-by-square scan.
TEST(StaticExchange, AttackersAndXraysMatchTheScan) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "3q1rk1/1b3ppp/p1np4/1p1Rp3/4P3/1BN2Q2/PPP2PPP/3R2K1 w - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        Position p;
        ASSERT_NE(settspos(p, fen), nullptr);
        for (int side : {WHITE, BLACK}) {
            for (int square = 0; square < 64; ++square) {
                Bitboard scanned = (side == WHITE ? p.white_knights : p.black_knights) & knight_attacks[square];
                for (int direction = 0; direction < 8; ++direction) scanned |= see_scan(p, square, side, 0, direction);
                ASSERT_EQ(see_attackers(p, square, side), scanned) << fen << " " << square;
                for (int through = 0; through < 64; ++through) {
                    const int direction = see_direction(square, through);
                    const Bitboard expected =
                        direction == SEE_NO_DIRECTION ? 0 : see_scan(p, through, side, 1, direction);
                    ASSERT_EQ(see_xray(p, square, through, side), expected) << fen << " " << square << " " << through;
                }
            }
        }
    }
}

}  // namespace
