// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>

#include "moves/perft.h"
#include "support/positions.h"

namespace {

// Node budget per position in the fast suite; deeper counts run in the deep check.
constexpr uint64_t fast_budget = 250000;

TEST(Perft, PublishedCountsAtShallowDepths) {
    for (const PerftCase& c : perft_cases()) {
        Position p;
        ASSERT_NE(settspos(p, c.fen), nullptr) << c.name;
        const Position before = p;
        // Depths run upward from 1 and stop at the first published count above fast_budget, so
        // deeper counts of the same position are left out here.
        for (size_t depth = 1; depth <= c.counts.size() && c.counts[depth - 1] <= fast_budget; ++depth) {
            EXPECT_EQ(perft(p, static_cast<int>(depth), 0), c.counts[depth - 1]) << c.name << " depth " << depth;
            // perft must leave the position byte-for-byte as it found it after every depth.
            EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0) << c.name;
        }
    }
}

TEST(Perft, DepthZeroCountsLikeDepthOne) {
    Position p;
    ASSERT_NE(settspos(p, START_FEN), nullptr);
    // 20 is the start position's move count, so depth 0 answers as depth 1 would.
    EXPECT_EQ(perft(p, 0, 0), 20u);
}

TEST(Perft, NoLegalMovesCountsZero) {
    const char* ended[] = {"7k/5KQ1/8/8/8/8/8/8 b - - 0 1",   // stalemate
                           "6Qk/5K2/8/8/8/8/8/8 b - - 0 1"};  // checkmate
    for (const char* fen : ended) {
        Position p;
        ASSERT_NE(settspos(p, fen), nullptr);
        // Stalemate and checkmate alike give 0 at every depth tried.
        for (int depth = 1; depth <= 3; ++depth) EXPECT_EQ(perft(p, depth, 0), 0u) << fen;
    }
}

}  // namespace
