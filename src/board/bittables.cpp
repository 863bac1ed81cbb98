// SPDX-License-Identifier: GPL-3.0-or-later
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
Bitboard between_mask[64][64];
Bitboard line_mask[64][64];
Bitboard adjacent_north[64];
Bitboard adjacent_south[64];
const bool cpu_has_popcnt = (__builtin_cpu_init(), __builtin_cpu_supports("popcnt"));
const bool cpu_has_bmi2 = (__builtin_cpu_init(), cpu_has_popcnt && __builtin_cpu_supports("bmi") &&
                                                     __builtin_cpu_supports("bmi2"));
SliderMagic rook_magics[64];
SliderMagic bishop_magics[64];

namespace {

bool on_board(int row, int file) { return row >= 0 && row < 8 && file >= 0 && file < 8; }

// Row and file steps of the eight ray directions, in RayDirection order
// (north is toward row 0).
constexpr int ray_row_step[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr int ray_file_step[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// Walks both ways from s along the line and stops after the first square that
// `blocked` reports occupied.
template <typename Blocked>
Bitboard slide_along(int s, int row_step, int file_step, Blocked blocked) {
    Bitboard attacks = 0;
    for (int sign : {1, -1}) {
        int row = s / 8 + sign * row_step, file = s % 8 + sign * file_step;
        while (on_board(row, file)) {
            const int t = row * 8 + file;
            attacks |= square_mask[t];
            if (blocked(t)) break;
            row += sign * row_step;
            file += sign * file_step;
        }
    }
    return attacks;
}

// A line occupancy value: `bit_of` gives a square's bit in it.
template <typename BitOf>
Bitboard slide_along_line(int s, int occupancy, int row_step, int file_step, BitOf bit_of) {
    return slide_along(s, row_step, file_step, [&](int t) { return (occupancy & (1 << bit_of(t))) != 0; });
}

void init_sliding_tables() {
    using namespace bit_detail;
    for (int s = 0; s < 64; ++s) {
        for (int o = 0; o < 256; ++o) {
            rank_attacks[s][o] = slide_along_line(s, o, 0, 1, [](int t) { return t % 8; });
            file_attacks[s][o] = slide_along_line(s, o, 1, 0, [](int t) { return t / 8; });
        }
        // a1-h8 direction: toward higher file is toward lower row.
        const int a1h8_count = a1h8_length_mask[s] + 1;
        for (int o = 0; o < a1h8_count; ++o)
            a1h8_attacks[s][o] = slide_along_line(s, o, -1, 1, [](int t) { return a1h8_index[t] - a1h8_shift[t]; });
        // a8-h1 direction: toward higher file is toward higher row.
        const int a8h1_count = a8h1_length_mask[s] + 1;
        for (int o = 0; o < a8h1_count; ++o)
            a8h1_attacks[s][o] = slide_along_line(s, o, 1, 1, [](int t) { return a8h1_index[t] - a8h1_shift[t]; });
    }
}

// Magic numbers by square (a8 = 0 ... h1 = 63), found once by trying sparse
// random numbers until one maps every occupancy of the square's lines to a
// slot that holds only occupancies with the same attack set. The tests check
// every occupancy of every square against the rotated lookups.
constexpr Bitboard rook_magic_numbers[64] = {
    0x008000908064C000ULL, 0x0040200040001000ULL, 0x0180100080A0010AULL, 0x8880041000800800ULL,
    0x1200100201200804ULL, 0x0200020004011008ULL, 0x2180010000800600ULL, 0x0200005088210204ULL,
    0x0400800040008021ULL, 0x0400400020005000ULL, 0x8240801000200080ULL, 0x8611001004200900ULL,
    0x008180800C001800ULL, 0x0100800200800400ULL, 0x0A02000102000408ULL, 0x8020802300104280ULL,
    0x0080004000402000ULL, 0xE010104000402000ULL, 0x0800808010002000ULL, 0xA280210008100100ULL,
    0x0001818014000800ULL, 0xA002010100080400ULL, 0x0080240001020870ULL, 0x0001020004048845ULL,
    0x0081826280004004ULL, 0x2020810900284000ULL, 0x0200100080802000ULL, 0x0200080080100080ULL,
    0x8083080100100500ULL, 0x4406000901000400ULL, 0x0005020080800100ULL, 0x0090204200008114ULL,
    0x0010400094800420ULL, 0x0900804000802002ULL, 0x0201001841002000ULL, 0x4100080080801000ULL,
    0x4540040080800800ULL, 0x0002001004040020ULL, 0x0281195814001002ULL, 0x1240800040800100ULL,
    0x0880042000524004ULL, 0x02C080410206002CULL, 0x0801200241050010ULL, 0x8400080010008080ULL,
    0x0008000500090010ULL, 0x0082009084020008ULL, 0x4012000108020004ULL, 0x9000104D08860004ULL,
    0x2004204114800100ULL, 0x0148802112400300ULL, 0x0202842000100880ULL, 0x001B080080900080ULL,
    0x001A002008100600ULL, 0x0004008004020080ULL, 0x5181000600040300ULL, 0x0000044401128A00ULL,
    0x8044110480002441ULL, 0x2008110084402202ULL, 0x90806005090010C1ULL, 0x000420310A004A42ULL,
    0x0023001004020801ULL, 0x0882001008040102ULL, 0x000230088118020CULL, 0x0000019025040042ULL
};
constexpr Bitboard bishop_magic_numbers[64] = {
    0x0045010808008680ULL, 0x2002080204004898ULL, 0x0210009A10400006ULL, 0x0824050200810200ULL,
    0x0006061105004090ULL, 0x00010108C0000000ULL, 0x0814040282104004ULL, 0x0012012201106800ULL,
    0x10823014100C1040ULL, 0x0080C2088802808CULL, 0x0281108410404000ULL, 0x0101212041826200ULL,
    0x0020141028221058ULL, 0x2201020202200202ULL, 0x000082A801482000ULL, 0x0000008401411044ULL,
    0x0007103014300404ULL, 0x0002091110010100ULL, 0x42140012040C0808ULL, 0x0800808802004020ULL,
    0x90C4004210140000ULL, 0x0800200900A01000ULL, 0x00D0400201108810ULL, 0x80820183814412A0ULL,
    0x00A01008202202B4ULL, 0x01C2021A09500402ULL, 0x0084440208042400ULL, 0x800400400C090100ULL,
    0xBA10040010802100ULL, 0xD182009006005000ULL, 0x5011021001009004ULL, 0x0020420200510400ULL,
    0x0292104000468800ULL, 0x00043009091C0500ULL, 0x0280441000020025ULL, 0x0042820080080080ULL,
    0x0440101010010040ULL, 0x1000900100808080ULL, 0x0108108120089800ULL, 0x0044010200012682ULL,
    0xC002500420900400ULL, 0x0040482210710800ULL, 0x0002060024000200ULL, 0x0281020A44000800ULL,
    0xA0021200A4000200ULL, 0x0001301000840840ULL, 0x2868500108444220ULL, 0x0004111041000200ULL,
    0x8044020842080200ULL, 0x0000220104210200ULL, 0x0000021201044000ULL, 0x0000280884040028ULL,
    0x4012114010858003ULL, 0x0000081004082B88ULL, 0x3892700508208002ULL, 0x00220A041B060400ULL,
    0x0812020284014881ULL, 0x010434A282103100ULL, 0x0490400824020800ULL, 0x4A20002C00208800ULL,
    0x000000A011020200ULL, 0x4002940A02482202ULL, 0x5100100202140406ULL, 0x02102000840540C1ULL
};

// One table for both kinds: every square's slots, rooks first.
constexpr int ROOK_SLOTS = 102400, BISHOP_SLOTS = 5248;
Bitboard slider_table[ROOK_SLOTS + BISHOP_SLOTS];

// Rays toward lower square indices meet their nearest square last in index
// order; the others first.
bool ray_descends(int ray) { return ray == NORTH || ray == NORTH_WEST || ray == NORTH_EAST || ray == WEST; }

// The nearest (from s) and farthest squares of a non-empty part of a ray.
int nearest_on_ray(Bitboard set, int ray) {
    return ray_descends(ray) ? 63 - std::countl_zero(set) : std::countr_zero(set);
}
int farthest_on_ray(Bitboard set, int ray) {
    return ray_descends(ray) ? std::countr_zero(set) : 63 - std::countl_zero(set);
}

// Fills the magic entries of one kind of slider, whose four rays are given,
// from `next` on; returns the first slot after them. Each set is made from the
// rays (built before): along each ray up to and including its first occupied
// square.
Bitboard* init_magics(SliderMagic* magics, const Bitboard* numbers, const int (&rays)[4], Bitboard* next) {
    for (int s = 0; s < 64; ++s) {
        SliderMagic& m = magics[s];
        // The squares that can block: each ray without its last square.
        m.mask = 0;
        for (int ray : rays) {
            const Bitboard squares = ray_mask[s][ray];
            if (squares) m.mask |= squares & ~square_mask[farthest_on_ray(squares, ray)];
        }
        m.magic = numbers[s];
        m.shift = static_cast<uint32_t>(64 - std::popcount(m.mask));
        m.attacks = next;
        // Every subset of the mask, by the carry-rippler walk.
        Bitboard subset = 0;
        do {
            Bitboard attacks = 0;
            for (int ray : rays) {
                const Bitboard blockers = ray_mask[s][ray] & subset;
                // Beyond the first blocker the ray is the blocker's own.
                attacks |= blockers ? ray_mask[s][ray] & ~ray_mask[nearest_on_ray(blockers, ray)][ray]
                                    : ray_mask[s][ray];
            }
            next[(subset * m.magic) >> m.shift] = attacks;
            subset = (subset - m.mask) & m.mask;
        } while (subset != 0);
        next += Bitboard{1} << (64 - m.shift);
    }
    return next;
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

    // The magic tables, from the rays: the same attack sets as the rotated tables.
    static constexpr int rook_rays[4] = {NORTH, EAST, SOUTH, WEST};
    static constexpr int bishop_rays[4] = {NORTH_WEST, NORTH_EAST, SOUTH_EAST, SOUTH_WEST};
    init_magics(bishop_magics, bishop_magic_numbers, bishop_rays,
                init_magics(rook_magics, rook_magic_numbers, rook_rays, slider_table));

    // Squares between two squares of a line, and the line through them: the
    // ray from a that holds b, cut where b's ray back toward a ends.
    for (int a = 0; a < 64; ++a) {
        for (int b = 0; b < 64; ++b) between_mask[a][b] = line_mask[a][b] = 0;
        for (int d = 0; d < 8; ++d) {
            const int back = (d + 4) % 8;
            for (Bitboard ray = ray_mask[a][d]; ray; ray &= ray - 1) {
                const int b = std::countr_zero(ray);
                between_mask[a][b] = ray_mask[a][d] & ray_mask[b][back];
                line_mask[a][b] = ray_mask[a][d] | ray_mask[a][back] | square_mask[a];
            }
        }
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

Bitboard rook_lookup_rotated(int s, Bitboard occupied) {
    Bitboard r90 = 0;
    for (int t = 0; t < 64; ++t)
        if ((occupied >> t) & 1) r90 |= square_mask[r90_index[t]];
    return rank_attacks[s][(occupied >> (8 * (s / 8))) & 255] | file_attacks[s][(r90 >> (8 * (7 - s % 8))) & 255];
}

Bitboard bishop_lookup_rotated(int s, Bitboard occupied) {
    Bitboard a1h8 = 0, a8h1 = 0;
    for (int t = 0; t < 64; ++t) {
        if (((occupied >> t) & 1) == 0) continue;
        a1h8 |= square_mask[a1h8_index[t]];
        a8h1 |= square_mask[a8h1_index[t]];
    }
    return a1h8_attacks[s][(a1h8 >> a1h8_shift[s]) & a1h8_length_mask[s]] |
           a8h1_attacks[s][(a8h1 >> a8h1_shift[s]) & a8h1_length_mask[s]];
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
