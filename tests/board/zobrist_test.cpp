// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "board/make_move.h"
#include "board/position.h"
#include "board/zobrist.h"

namespace {

// A fresh generator replays the draws of start-up.
TEST(Zobrist, KeysComeFromTheSeededGeneratorInTheFixedOrder) {
    RandomState fresh{{}, 0, 0, false};
    auto draw64 = [&] {
        const uint64_t high = random32_step(fresh);
        return (high << 32) | random32_step(fresh);
    };
    // The first two steps: white pawn on a8.
    EXPECT_EQ(draw64(), zobrist.piece_keys[0][A8]);
    // Skip to the last step of the 1702: the low half of ep_keys[64].
    for (int step = 2; step < 1701; ++step) random32_step(fresh);
    EXPECT_EQ(random32_step(fresh), static_cast<uint32_t>(zobrist.ep_keys[64]));
    EXPECT_EQ(zobrist.castle_keys[0] != zobrist.castle_keys[1], true);
}

TEST(Zobrist, SeedAndFirstSteps) {
    RandomState fresh{{}, 0, 0, false};
    // y[54] + y[23] of the seed, modulo 2^32.
    EXPECT_EQ(random32_step(fresh), static_cast<uint32_t>(2393861397u + 1961600170u));
    EXPECT_EQ(fresh.j, 22);
    EXPECT_EQ(fresh.k, 53);
}

TEST(Zobrist, PieceTableOrder) {
    EXPECT_EQ(zobrist_piece_index(1), 0);    // white pawn
    EXPECT_EQ(zobrist_piece_index(-1), 1);   // black pawn
    EXPECT_EQ(zobrist_piece_index(4), 2);    // white rook
    EXPECT_EQ(zobrist_piece_index(-3), 5);   // black knight
    EXPECT_EQ(zobrist_piece_index(2), 6);    // white bishop
    EXPECT_EQ(zobrist_piece_index(-5), 9);   // black queen
    EXPECT_EQ(zobrist_piece_index(-6), 11);  // black king
}

TEST(Zobrist, KeyDependsOnSideCastlingAndEnPassant) {
    Position a, b, c, d;
    ASSERT_TRUE(settspos(a, "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1"));
    ASSERT_TRUE(settspos(b, "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1"));
    ASSERT_TRUE(settspos(c, "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQq d3 0 1"));
    ASSERT_TRUE(settspos(d, "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR w KQkq - 0 1"));
    EXPECT_NE(a.hash_key, b.hash_key);
    EXPECT_NE(a.hash_key, c.hash_key);
    EXPECT_NE(b.hash_key, d.hash_key);
    EXPECT_EQ(a.hash_key ^ b.hash_key, zobrist.ep_keys[D3] ^ zobrist.ep_keys[64]);
}

}  // namespace
