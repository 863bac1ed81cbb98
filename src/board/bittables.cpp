#include "board/bittables.h"

#include <cstdlib>
#include <initializer_list>

Bitboard square_mask[64];
int32_t popcount16[65536];
int32_t msb16[65536];
Bitboard file_mask[8];
Bitboard rank_mask[8];
Bitboard knight_attacks[64];
Bitboard king_attacks[64];
Bitboard pawn_attacks_white[64];
Bitboard pawn_attacks_black[64];
Bitboard rank_attacks[64][256];
Bitboard file_attacks[64][256];
Bitboard a1h8_attacks[64][256];
Bitboard a8h1_attacks[64][256];
Bitboard ray_mask[64][8];
Bitboard bishop_reach[64];
Bitboard rook_reach[64];
Bitboard adjacent_north[64];
Bitboard adjacent_south[64];

namespace {

bool on_board(int row, int file) { return row >= 0 && row < 8 && file >= 0 && file < 8; }

// Row and file steps of the eight ray directions, in RayDirection order
// (north is toward row 0).
constexpr int ray_row_step[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr int ray_file_step[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// Walks both ways from s along the line; `bit_of` gives a square's bit in the
// line's occupancy value.
template <typename BitOf>
Bitboard slide_along(int s, int occupancy, int row_step, int file_step, BitOf bit_of) {
    Bitboard attacks = 0;
    for (int sign : {1, -1}) {
        int row = s / 8 + sign * row_step, file = s % 8 + sign * file_step;
        while (on_board(row, file)) {
            const int t = row * 8 + file;
            attacks |= square_mask[t];
            if (occupancy & (1 << bit_of(t))) break;
            row += sign * row_step;
            file += sign * file_step;
        }
    }
    return attacks;
}

void init_sliding_tables() {
    using namespace bit_detail;
    for (int s = 0; s < 64; ++s) {
        for (int o = 0; o < 256; ++o) {
            rank_attacks[s][o] = slide_along(s, o, 0, 1, [](int t) { return t % 8; });
            file_attacks[s][o] = slide_along(s, o, 1, 0, [](int t) { return t / 8; });
        }
        // a1-h8 direction: toward higher file is toward lower row.
        const int a1h8_count = a1h8_length_mask[s] + 1;
        for (int o = 0; o < a1h8_count; ++o)
            a1h8_attacks[s][o] = slide_along(s, o, -1, 1, [](int t) { return a1h8_index[t] - a1h8_shift[t]; });
        // a8-h1 direction: toward higher file is toward higher row.
        const int a8h1_count = a8h1_length_mask[s] + 1;
        for (int o = 0; o < a8h1_count; ++o)
            a8h1_attacks[s][o] = slide_along(s, o, 1, 1, [](int t) { return a8h1_index[t] - a8h1_shift[t]; });
    }
}

Bitboard steps_from(int s, const int (*steps)[2], int count) {
    Bitboard set = 0;
    for (int i = 0; i < count; ++i) {
        const int row = s / 8 + steps[i][0], file = s % 8 + steps[i][1];
        if (on_board(row, file)) set |= square_mask[row * 8 + file];
    }
    return set;
}

}  // namespace

void init_bit_tables() {
    // 1. Single-square masks.
    for (int s = 0; s < 64; ++s) square_mask[s] = 1ULL << s;

    // 2. Bit counts and bit scans of 16-bit values.
    for (int v = 0; v < 65536; ++v) {
        popcount16[v] = std::popcount(static_cast<unsigned>(v));
        msb16[v] = v == 0 ? 0 : 32 - std::countl_zero(static_cast<unsigned>(v));
    }

    // 3. Files and rows.
    for (int f = 0; f < 8; ++f) file_mask[f] = rank_mask[f] = 0;
    for (int s = 0; s < 64; ++s) {
        file_mask[s % 8] |= square_mask[s];
        rank_mask[s / 8] |= square_mask[s];
    }

    // 4. Knight and king steps.
    static constexpr int knight_steps[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};
    static constexpr int king_steps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    for (int s = 0; s < 64; ++s) {
        knight_attacks[s] = steps_from(s, knight_steps, 8);
        king_attacks[s] = steps_from(s, king_steps, 8);
    }

    // 5. Pawn captures: a white pawn attacks toward rank 8, a black pawn toward rank 1.
    for (int s = 0; s < 64; ++s) {
        const int row = s / 8, file = s % 8;
        pawn_attacks_white[s] = pawn_attacks_black[s] = 0;
        if (row > 0) {
            if (file > 0) pawn_attacks_white[s] |= square_mask[s - 9];
            if (file < 7) pawn_attacks_white[s] |= square_mask[s - 7];
        }
        if (row < 7) {
            if (file > 0) pawn_attacks_black[s] |= square_mask[s + 7];
            if (file < 7) pawn_attacks_black[s] |= square_mask[s + 9];
        }
    }

    // 6. Rotated sliding tables.
    init_sliding_tables();

    // 7. Rays to the edge.
    for (int s = 0; s < 64; ++s) {
        for (int d = 0; d < 8; ++d) {
            Bitboard ray = 0;
            int row = s / 8 + ray_row_step[d], file = s % 8 + ray_file_step[d];
            while (on_board(row, file)) {
                ray |= square_mask[row * 8 + file];
                row += ray_row_step[d];
                file += ray_file_step[d];
            }
            ray_mask[s][d] = ray;
        }
        bishop_reach[s] = ray_mask[s][NORTH_WEST] | ray_mask[s][NORTH_EAST] | ray_mask[s][SOUTH_WEST] |
                          ray_mask[s][SOUTH_EAST];
        rook_reach[s] = ray_mask[s][NORTH] | ray_mask[s][SOUTH] | ray_mask[s][WEST] | ray_mask[s][EAST];
    }

    // 8. Neighbouring files ahead of and behind a pawn.
    for (int s = 0; s < 64; ++s) {
        adjacent_north[s] = adjacent_south[s] = 0;
        if (s % 8 != 0) {
            adjacent_north[s] |= ray_mask[s - 1][NORTH];
            adjacent_south[s] |= ray_mask[s - 1][SOUTH];
        }
        if (s % 8 != 7) {
            adjacent_north[s] |= ray_mask[s + 1][NORTH];
            adjacent_south[s] |= ray_mask[s + 1][SOUTH];
        }
    }
}

int32_t msb_index_by_table(Bitboard b) {
    if (b >> 48) return msb16[b >> 48] + 48;
    if ((b >> 32) & 0xFFFF) return msb16[(b >> 32) & 0xFFFF] + 32;
    if ((b >> 16) & 0xFFFF) return msb16[(b >> 16) & 0xFFFF] + 16;
    return msb16[b & 0xFFFF];
}

float power_of_two(int n) {
    float result = 1.0f, square = 2.0f;
    for (unsigned bits = static_cast<unsigned>(std::abs(n)); bits != 0; bits >>= 1) {
        if (bits & 1) result *= square;
        square *= square;
    }
    return n < 0 ? 1.0f / result : result;
}
