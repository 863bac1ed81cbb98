// SPDX-License-Identifier: GPL-3.0-or-later
// Precomputed masks and lookup tables of the bitboard representation.
//
// Squares: a8 = 0, b8 = 1 ... h8 = 7, a7 = 8 ... h1 = 63; row = s / 8 (row 0 is
// rank 8), file = s % 8 (file a = 0). Bit s of a bitboard stands for square s.
// North is toward rank 8 (lower index).
//
// init_bit_tables() builds the tables once at start-up; afterwards they are only
// read, from any thread.
#pragma once

#include <bit>
#include <cstdint>

using Bitboard = uint64_t;

// Directions of ray_mask, in index order.
enum RayDirection { NORTH = 0, NORTH_WEST, WEST, SOUTH_WEST, SOUTH, SOUTH_EAST, EAST, NORTH_EAST };

extern Bitboard square_mask[64];
extern int32_t popcount16[65536];   // set bits of a 16-bit value
extern int32_t msb16[65536];        // 1 + index of the highest set bit, 0 for 0
extern Bitboard file_mask[8];       // by file, a = 0
extern Bitboard rank_mask[8];       // by row, row 0 = rank 8
extern Bitboard knight_attacks[64];
extern Bitboard king_attacks[64];
extern Bitboard pawn_attacks_white[64];  // squares a white pawn on s attacks
extern Bitboard pawn_attacks_black[64];  // squares a black pawn on s attacks
// Sliding attacks of s along one line, indexed by that line's occupancy.
extern Bitboard rank_attacks[64][256];
extern Bitboard file_attacks[64][256];
extern Bitboard a1h8_attacks[64][256];
extern Bitboard a8h1_attacks[64][256];
extern Bitboard ray_mask[64][8];         // from s (exclusive) to the edge
// A bishop's and a rook's rays from s together: a slider off these lines cannot
// attack s, whatever stands between.
extern Bitboard bishop_reach[64];
extern Bitboard rook_reach[64];
// For two squares on one line: the squares strictly between them, and the
// whole line through both (edge to edge). Empty for squares on no common line.
extern Bitboard between_mask[64][64];
extern Bitboard line_mask[64][64];
extern Bitboard adjacent_north[64];      // neighbouring files, strictly north of s's row
extern Bitboard adjacent_south[64];      // the same strictly south

// The rotated index maps regroup the board line by line: the line occupancy
// values of the rotated tables above.
namespace bit_detail {
constexpr int diagonal_start[15] = {0, 1, 3, 6, 10, 15, 21, 28, 36, 43, 49, 54, 58, 61, 63};
constexpr int diagonal_length(int n) { return n <= 7 ? n + 1 : 15 - n; }
constexpr int min_int(int a, int b) { return a < b ? a : b; }

struct IndexMaps {
    int32_t r90_index[64];
    int32_t a1h8_index[64];
    int32_t a1h8_shift[64];
    int32_t a1h8_length_mask[64];
    int32_t a8h1_index[64];
    int32_t a8h1_shift[64];
    int32_t a8h1_length_mask[64];
};

constexpr IndexMaps make_index_maps() {
    IndexMaps maps{};
    for (int s = 0; s < 64; ++s) {
        const int row = s / 8, file = s % 8;
        const int d = row + file;        // a1-h8-direction diagonal
        const int e = 7 + row - file;    // a8-h1-direction diagonal
        maps.r90_index[s] = 8 * (7 - file) + row;
        maps.a1h8_index[s] = diagonal_start[d] + min_int(file, 7 - row);
        maps.a1h8_shift[s] = diagonal_start[d];
        maps.a1h8_length_mask[s] = (1 << diagonal_length(d)) - 1;
        maps.a8h1_index[s] = diagonal_start[e] + min_int(row, file);
        maps.a8h1_shift[s] = diagonal_start[e];
        maps.a8h1_length_mask[s] = (1 << diagonal_length(e)) - 1;
    }
    return maps;
}
inline constexpr IndexMaps index_maps = make_index_maps();
}  // namespace bit_detail

inline constexpr const int32_t (&r90_index)[64] = bit_detail::index_maps.r90_index;
inline constexpr const int32_t (&a1h8_index)[64] = bit_detail::index_maps.a1h8_index;
inline constexpr const int32_t (&a1h8_shift)[64] = bit_detail::index_maps.a1h8_shift;
inline constexpr const int32_t (&a1h8_length_mask)[64] = bit_detail::index_maps.a1h8_length_mask;
inline constexpr const int32_t (&a8h1_index)[64] = bit_detail::index_maps.a8h1_index;
inline constexpr const int32_t (&a8h1_shift)[64] = bit_detail::index_maps.a8h1_shift;
inline constexpr const int32_t (&a8h1_length_mask)[64] = bit_detail::index_maps.a8h1_length_mask;

void init_bit_tables();

// Whether the processor has the population-count instruction (nearly every
// x86-64 in use): hot routines that count bits run a copy built for it.
extern const bool cpu_has_popcnt;
// Whether it also has the BMI1 and BMI2 bit-manipulation instructions: the
// quiescence search runs a copy built for them.
extern const bool cpu_has_bmi2;

// Number of set bits, computed bit-parallel (a copy built for the instruction
// compiles it to that instruction).
inline int32_t popcount(Bitboard b) {
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int32_t>((b * 0x0101010101010101ULL) >> 56);
}

// Sum of popcount16 over the four 16-bit quarters.
inline int32_t popcount_by_table(Bitboard b) {
    return popcount16[b & 0xFFFF] + popcount16[(b >> 16) & 0xFFFF] + popcount16[(b >> 32) & 0xFFFF] +
           popcount16[b >> 48];
}

// 1 + index of the most significant set bit (1-64), 0 for an empty set: the same
// value as the quarter-by-quarter msb16 lookup, taken with one bit-scan instruction.
inline int32_t msb_index(Bitboard b) { return 64 - std::countl_zero(b); }

// Takes the lowest square out of a non-empty set and returns it: the cheapest
// walk over a set, for sums that do not depend on the order.
inline int pop_lowest(Bitboard& set) {
    const int square = std::countr_zero(set);
    set &= set - 1;
    return square;
}

// The quarter-table form of msb_index, kept as the reference the fast form is tested against.
int32_t msb_index_by_table(Bitboard b);

// Slider attacks by magic multiplication: the occupancy of a square's lines
// (edges left out), multiplied by the square's magic number, gives in its top
// bits an index into the square's part of one shared table. The tables are
// filled at start-up by walking the rays for every occupancy of the lines.
// The sets include the first occupied square in each direction, whatever its
// colour, and never the square itself.
struct SliderMagic {
    Bitboard mask;              // the square's lines without the board edges
    Bitboard magic;
    const Bitboard* attacks;    // the square's part of the shared table
    uint32_t shift;             // 64 - bits in mask
};
extern SliderMagic rook_magics[64];
extern SliderMagic bishop_magics[64];

inline Bitboard rook_lookup(int s, Bitboard occupied) {
    const SliderMagic& m = rook_magics[s];
    return m.attacks[((occupied & m.mask) * m.magic) >> m.shift];
}

inline Bitboard bishop_lookup(int s, Bitboard occupied) {
    const SliderMagic& m = bishop_magics[s];
    return m.attacks[((occupied & m.mask) * m.magic) >> m.shift];
}

// The rotated forms: the line occupancies regrouped from a plain occupancy and
// looked up in rank_attacks, file_attacks, a1h8_attacks and a8h1_attacks. Kept
// as the reference the magic lookups are tested against.
Bitboard rook_lookup_rotated(int s, Bitboard occupied);
Bitboard bishop_lookup_rotated(int s, Bitboard occupied);

// rook_attacks, bishop_attacks and queen_attacks of a Position live beside it in
// board/position.h.

// 2 to the power n as a single-precision number (reciprocal for negative n).
float power_of_two(int n);
