// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "board/attack.h"

namespace {

struct AttackCase {
    const char* fen;
    int square;
    int side;
    int attacked;
};

TEST(IsAttacked, Cases) {
    const AttackCase cases[] = {
        {START_FEN, F3, WHITE, 1},
        {START_FEN, E4, WHITE, 0},
        {START_FEN, E4, BLACK, 0},
        {START_FEN, F6, BLACK, 1},
        // A pinned piece still attacks.
        {"4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", D4, WHITE, 1},
        // Pawns never wrap from the a-file to the h-file.
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", B3, WHITE, 1},
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", H3, WHITE, 0},
        {"4k3/8/8/8/8/8/7p/4K3 w - - 0 1", G1, BLACK, 1},
        {"4k3/8/8/8/8/8/7p/4K3 w - - 0 1", A1, BLACK, 0},
        // A rook is stopped by a blocker and attacks the blocker's square.
        {"4k3/8/8/8/P7/8/8/R3K3 w - - 0 1", A2, WHITE, 1},
        {"4k3/8/8/8/P7/8/8/R3K3 w - - 0 1", A3, WHITE, 1},
        {"4k3/8/8/8/P7/8/8/R3K3 w - - 0 1", A4, WHITE, 1},
        {"4k3/8/8/8/P7/8/8/R3K3 w - - 0 1", A5, WHITE, 0},
        // A queen down an open file.
        {"4k3/8/8/8/8/8/4Q3/K7 b - - 0 1", E8, WHITE, 1},
        // Diagonal rays stop at the edge.
        {"7k/8/8/8/8/8/8/B6K b - - 0 1", H8, WHITE, 1},
        {"7k/8/8/8/8/8/8/1B5K w - - 0 1", A1, WHITE, 0},
        {"k7/8/8/8/8/8/8/1B5K w - - 0 1", H7, WHITE, 1},
        // Kings attack their neighbours.
        {"8/8/8/3k4/8/8/8/K7 w - - 0 1", E4, BLACK, 1},
        {"8/8/8/3k4/8/8/8/K7 w - - 0 1", F3, BLACK, 0},
    };
    for (const AttackCase& c : cases) {
        Position p;
        ASSERT_NE(settspos(p, c.fen), nullptr) << c.fen;
        EXPECT_EQ(is_attacked(p, c.square, c.side), c.attacked) << c.fen << " square " << c.square;
    }
}

// The bitboard attack sets and the board walks must agree on every square.
TEST(IsAttacked, AgreesWithAttackSets) {
    const char* fens[] = {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"};
    for (const char* fen : fens) {
        Position p;
        ASSERT_NE(settspos(p, fen), nullptr);
        for (int side : {WHITE, BLACK}) {
            Bitboard expected = 0;
            for (int s = 0; s < 64; ++s) {
                const int code = p.board[s];
                if (code == 0 || (code > 0) != (side == WHITE)) continue;
                switch (code < 0 ? -code : code) {
                    case 1: expected |= side == WHITE ? pawn_attacks_white[s] : pawn_attacks_black[s]; break;
                    case 2: expected |= bishop_attacks(p, s); break;
                    case 3: expected |= knight_attacks[s]; break;
                    case 4: expected |= rook_attacks(p, s); break;
                    case 5: expected |= queen_attacks(p, s); break;
                    case 6: expected |= king_attacks[s]; break;
                }
            }
            for (int s = 0; s < 64; ++s)
                EXPECT_EQ(is_attacked(p, s, side), (expected >> s) & 1 ? 1 : 0) << fen << " " << s << " " << side;
        }
    }
}

}  // namespace
