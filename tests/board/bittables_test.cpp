// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>

#include "board/bittables.h"
#include "board/position.h"

namespace {

// Square s is bit s; the tests below fix the order: A8 is 0, B8 is 1 and A7 is 8, so
// king_attacks[A8] = 0x302 is B8, A7 and B7.
Bitboard squares(std::initializer_list<int> list) {
    Bitboard b = 0;
    for (int s : list) b |= 1ULL << s;
    return b;
}

// Slow reference: walk a ray square by square over a plain occupancy bitboard.
Bitboard slide(int s, Bitboard occupied, int row_step, int file_step) {
    // The attack set includes the first occupied square reached, which may be a capture, and stops
    // there; a step off the board also ends it.
    Bitboard attacks = 0;
    int row = s / 8 + row_step, file = s % 8 + file_step;
    while (row >= 0 && row < 8 && file >= 0 && file < 8) {
        attacks |= 1ULL << (row * 8 + file);
        if (occupied & (1ULL << (row * 8 + file))) break;
        row += row_step;
        file += file_step;
    }
    return attacks;
}

// Gives each occupied square code 1; only occupancy matters here, since the results are compared
// with ray walks over the same bitboard.
Position position_with_occupancy(Bitboard occupied) {
    Position p{};
    for (int s = 0; s < 64; ++s) p.board[s] = (occupied >> s) & 1 ? 1 : 0;
    compute_occupancy(p);
    return p;
}

TEST(BitTables, MasksAndCounts) {
    EXPECT_EQ(square_mask[0], 1ULL);
    EXPECT_EQ(square_mask[63], 1ULL << 63);
    EXPECT_EQ(file_mask[0], squares({0, 8, 16, 24, 32, 40, 48, 56}));
    EXPECT_EQ(rank_mask[0], 0xFFULL);
    EXPECT_EQ(rank_mask[7], 0xFFULL << 56);
    EXPECT_EQ(popcount16[0xFFFF], 16);
    // Both count bits from 1 and give 0 for an empty word, so the top bit gives 16 and 64, not 15
    // and 63.
    EXPECT_EQ(msb16[0], 0);
    EXPECT_EQ(msb16[1], 1);
    EXPECT_EQ(msb16[0x8000], 16);
    EXPECT_EQ(msb_index(0), 0);
    EXPECT_EQ(msb_index(1), 1);
    EXPECT_EQ(msb_index(1ULL << 63), 64);
}

TEST(BitTables, FastBitOperationsAgreeWithTheTables) {
    std::mt19937_64 random(12345);
    for (int i = 0; i < 20000; ++i) {
        // ANDing two random words leaves each bit set with chance 1/4; every seventh word is also
        // shifted right by i % 64, which adds sparser words with empty high bits.
        Bitboard b = random() & random();
        if (i % 7 == 0) b >>= (i % 64);
        EXPECT_EQ(msb_index(b), msb_index_by_table(b));
        EXPECT_EQ(popcount(b), popcount_by_table(b));
    }
}

TEST(BitTables, StepAttacks) {
    EXPECT_EQ(knight_attacks[A8], squares({C7, B6}));
    EXPECT_EQ(king_attacks[A8], 0x302ULL);
    EXPECT_EQ(pawn_attacks_white[E2], squares({D3, F3}));
    EXPECT_EQ(pawn_attacks_white[A2], squares({B3}));
    // Indices 0 to 7 are rank 8 and 56 to 63 rank 1, where white and black pawns have nothing
    // ahead of them to attack.
    for (int s = 0; s < 8; ++s) EXPECT_EQ(pawn_attacks_white[s], 0ULL) << s;
    for (int s = 56; s < 64; ++s) EXPECT_EQ(pawn_attacks_black[s], 0ULL) << s;
    EXPECT_EQ(pawn_attacks_black[E7], squares({D6, F6}));
}

TEST(BitTables, IndexMaps) {
    // Squares are numbered diagonal by diagonal from A8; the seven shorter diagonals before the
    // long one hold 1 + 2 + ... + 7 = 28 squares, so A1 starts it at 28 and H8 ends it at 35.
    EXPECT_EQ(a1h8_index[A8], 0);
    EXPECT_EQ(a1h8_index[A1], 28);
    EXPECT_EQ(a1h8_index[H8], 35);
    EXPECT_EQ(a1h8_index[H1], 63);
    EXPECT_EQ(a8h1_index[H8], 0);
    EXPECT_EQ(a8h1_index[A8], 28);
    EXPECT_EQ(a8h1_index[H1], 35);
    EXPECT_EQ(a8h1_index[A1], 63);
    EXPECT_EQ(r90_index[A8], 56);
    EXPECT_EQ(r90_index[H8], 0);
    EXPECT_EQ(r90_index[A1], 63);
    EXPECT_EQ(r90_index[H1], 7);
    // Each map is a permutation of the 64 bits.
    for (const int32_t* map : {r90_index, a1h8_index, a8h1_index}) {
        Bitboard seen = 0;
        for (int s = 0; s < 64; ++s) seen |= 1ULL << map[s];
        EXPECT_EQ(seen, ~0ULL);
    }
}

TEST(BitTables, SlidingTableExamples) {
    // The second index is the 8-bit occupancy of the square's rank. For D8 with 0x20 (F8
    // occupied), the attacks are A8, B8 and C8 plus E8 and F8: bits 0, 1, 2, 4 and 5, which is
    // 0x37.
    EXPECT_EQ(rank_attacks[A8][0], 0xFEULL);
    EXPECT_EQ(rank_attacks[D8][0x20], 0x37ULL);
    EXPECT_EQ(file_attacks[A8][0], squares({A7, A6, A5, A4, A3, A2, A1}));
    const Position empty = position_with_occupancy(0);
    EXPECT_EQ(bishop_attacks(empty, A1), squares({B2, C3, D4, E5, F6, G7, H8}));
    EXPECT_EQ(bishop_attacks(empty, A8), squares({B7, C6, D5, E4, F3, G2, H1}));
    EXPECT_EQ(bishop_attacks(empty, E4), squares({B1, C2, D3, F5, G6, H7, A8, B7, C6, D5, F3, G2, H1}));
}

// Every rotated lookup against a ray walk, for many occupancies.
TEST(BitTables, SliderLookupsMatchRayWalks) {
    std::mt19937_64 random(99);
    for (int trial = 0; trial < 400; ++trial) {
        Bitboard occupied = random() & random();
        // Every third trial ANDs in one more random word, so each bit is set with chance 1/8 and
        // the rays run longer.
        if (trial % 3 == 0) occupied &= random();
        const Position p = position_with_occupancy(occupied);
        for (int s = 0; s < 64; ++s) {
            // Rook rays are the four orthogonal walks and bishop rays the four diagonal ones; the
            // queen must be exactly their union.
            const Bitboard rook = slide(s, occupied, -1, 0) | slide(s, occupied, 1, 0) |
                                  slide(s, occupied, 0, -1) | slide(s, occupied, 0, 1);
            const Bitboard bishop = slide(s, occupied, -1, -1) | slide(s, occupied, -1, 1) |
                                    slide(s, occupied, 1, -1) | slide(s, occupied, 1, 1);
            ASSERT_EQ(rook_attacks(p, s), rook) << "square " << s << " trial " << trial;
            ASSERT_EQ(bishop_attacks(p, s), bishop) << "square " << s << " trial " << trial;
            ASSERT_EQ(queen_attacks(p, s), rook | bishop);
        }
    }
}

// The magic lookups against the rotated lookups: every occupancy of every
// square's lines (the only squares the lookup may depend on), then whole-board
// occupancies, which must give the same sets whatever lies off the lines.
TEST(BitTables, MagicLookupsMatchRotatedLookups) {
    struct Kind {
        const char* name;
        const SliderMagic* magics;
        Bitboard (*magic)(int, Bitboard);
        Bitboard (*rotated)(int, Bitboard);
    };
    const Kind kinds[] = {{"rook", rook_magics, rook_lookup, rook_lookup_rotated},
                          {"bishop", bishop_magics, bishop_lookup, bishop_lookup_rotated}};
    std::mt19937_64 random(2024);
    for (const Kind& kind : kinds) {
        for (int s = 0; s < 64; ++s) {
            const Bitboard mask = kind.magics[s].mask;
            // The mask of squares the lookup depends on must not contain the slider's own square.
            ASSERT_EQ(mask & square_mask[s], 0ULL) << kind.name << " " << s;
            Bitboard subset = 0;
            do {
                ASSERT_EQ(kind.magic(s, subset), kind.rotated(s, subset))
                    << kind.name << " square " << s << " occupancy " << std::hex << subset;
                // Steps through every subset of the mask once, in increasing order, and wraps back
                // to 0 after the full mask. For mask 1010 in binary: 0, 0010, 1000, 1010, then 0
                // ends the loop.
                subset = (subset - mask) & mask;
            } while (subset != 0);
            // Whole-board occupancies set bits off the mask as well; the magic lookup must ignore
            // them and still agree with the rotated lookup.
            for (int trial = 0; trial < 200; ++trial) {
                Bitboard occupied = random();
                if (trial % 2) occupied &= random();
                if (trial % 4 == 3) occupied &= random();
                ASSERT_EQ(kind.magic(s, occupied), kind.rotated(s, occupied))
                    << kind.name << " square " << s << " occupancy " << std::hex << occupied;
            }
        }
    }
}

TEST(BitTables, RaysAndAdjacentFiles) {
    // A ray excludes its starting square and is empty toward the edge the square lies on.
    EXPECT_EQ(ray_mask[A8][SOUTH], squares({A7, A6, A5, A4, A3, A2, A1}));
    EXPECT_EQ(ray_mask[A8][NORTH], 0ULL);
    EXPECT_EQ(ray_mask[H1][NORTH_WEST], squares({G2, F3, E4, D5, C6, B7, A8}));
    EXPECT_EQ(ray_mask[D4][EAST], squares({E4, F4, G4, H4}));
    // Only squares strictly ahead of the square are included, on the two neighbouring files: ranks
    // 3 to 8 for E2.
    EXPECT_EQ(adjacent_north[E2], squares({D8, D7, D6, D5, D4, D3, F8, F7, F6, F5, F4, F3}));
    EXPECT_EQ(adjacent_south[A7], squares({B6, B5, B4, B3, B2, B1}));
}

TEST(BitTables, PowerOfTwo) {
    // Negative exponents give fractions, so -3 gives 0.125.
    EXPECT_FLOAT_EQ(power_of_two(0), 1.0f);
    EXPECT_FLOAT_EQ(power_of_two(21), 2097152.0f);
    EXPECT_FLOAT_EQ(power_of_two(-3), 0.125f);
}

}  // namespace
