// SPDX-License-Identifier: GPL-3.0-or-later
// Pawn structure and the pawn shelter in front of each king.
#include "eval/eval.h"

namespace {

constexpr Bitboard file_bits(int file) {
    Bitboard b = 0;
    for (int row = 0; row < 8; ++row) b |= Bitboard{1} << (8 * row + file);
    return b;
}

constexpr int32_t ISOLATED_PENALTY = 15;
constexpr int32_t DOUBLED_PENALTY = 20;

// Cover on one file in front of a king, as a penalty: the pawn at home costs 0,
// one step up 10, two steps 25; beyond that 35 while the file still has a pawn of
// the side, 45 when it has none.
int32_t white_file_cover(const Position& position, int file) {
    if (position.board[A2 + file] == 1) return 0;
    if (position.board[A3 + file] == 1) return 10;
    if (position.board[A4 + file] == 1) return 25;
    return (position.white_pawns & file_bits(file)) ? 35 : 45;
}

int32_t black_file_cover(const Position& position, int file) {
    if (position.board[A7 + file] == -1) return 0;
    if (position.board[A6 + file] == -1) return 10;
    if (position.board[A5 + file] == -1) return 25;
    return (position.black_pawns & file_bits(file)) ? 35 : 45;
}

// The f-pawn matters less: it may advance further before the king is bare.
int32_t white_f_cover(const Position& position) {
    const int32_t* board = position.board;
    if (board[F2] == 1) return 0;
    if (board[F3] == 1) return 5;
    if (board[F4] == 1) return 12;
    if (board[F5] == 1) return 17;
    return 22;
}

int32_t black_f_cover(const Position& position) {
    const int32_t* board = position.board;
    if (board[F7] == -1) return 0;
    if (board[F6] == -1) return 5;
    if (board[F5] == -1) return 12;
    if (board[F4] == -1) return 17;
    return 22;
}

constexpr Bitboard G2_G3 = (Bitboard{1} << G2) | (Bitboard{1} << G3);
constexpr Bitboard G7_G6 = (Bitboard{1} << G7) | (Bitboard{1} << G6);

// A penalty for the holes in front of White's king (positive means worse).
int32_t white_shelter_penalty(const Position& position) {
    const int king = position.white_king_square;
    const int file = king & 7;
    if (file >= 5) {
        int32_t g_cover = white_file_cover(position, 6);
        // A fianchettoed minor piece partly fills the hole of an advanced or lost g-pawn.
        if (g_cover >= 25 && ((position.white_knights | position.white_bishops) & G2_G3)) g_cover -= 7;
        return white_f_cover(position) + g_cover + white_file_cover(position, 7);
    }
    if (file >= 3) return 30 * (7 - (king >> 3)) + (position.white_castled ? 0 : 45);
    return white_file_cover(position, 0) + white_file_cover(position, 1) + white_file_cover(position, 2);
}

int32_t black_shelter_penalty(const Position& position) {
    const int king = position.black_king_square;
    const int file = king & 7;
    if (file >= 5) {
        int32_t g_cover = black_file_cover(position, 6);
        if (g_cover >= 25 && ((position.black_knights | position.black_bishops) & G7_G6)) g_cover -= 7;
        return black_f_cover(position) + g_cover + black_file_cover(position, 7);
    }
    if (file >= 3) return 30 * (king >> 3) + (position.black_castled ? 0 : 45);
    return black_file_cover(position, 0) + black_file_cover(position, 1) + black_file_cover(position, 2);
}

}  // namespace

namespace {

// Bit f is set when file f holds a pawn of the set.
inline int occupied_files(Bitboard pawns) {
    pawns |= pawns >> 32;
    pawns |= pawns >> 16;
    pawns |= pawns >> 8;
    return static_cast<int>(pawns & 0xFF);
}

// The pawns of a set that stand on files without a pawn of the set beside them.
inline Bitboard isolated_pawns(Bitboard pawns, int files) {
    const int lonely = files & ~((files << 1) | (files >> 1));
    return pawns & (static_cast<Bitboard>(lonely) * 0x0101010101010101ULL);
}

// Every square strictly south (toward rank 1) of a pawn of the set, and north.
inline Bitboard south_of(Bitboard pawns) {
    Bitboard s = pawns << 8;
    s |= s << 8;
    s |= s << 16;
    return s | (s << 32);
}
inline Bitboard north_of(Bitboard pawns) {
    Bitboard s = pawns >> 8;
    s |= s >> 8;
    s |= s >> 16;
    return s | (s >> 32);
}

}  // namespace

int32_t evaluate_pawns(const Position& position) {
    // The square values count for more as pieces come off (0 with all of them on
    // the board, 7600 with only kings and pawns left).
    const int32_t scale = FULL_MATERIAL - position.white_material - position.black_material;
    const Bitboard white_pawns = position.white_pawns;
    const Bitboard black_pawns = position.black_pawns;
    const int white_files = occupied_files(white_pawns), black_files = occupied_files(black_pawns);
    const int32_t white_count = popcount(white_pawns), black_count = popcount(black_pawns);
    int32_t score = 100 * (white_count - black_count);

    // Isolated pawns, and doubled pawns: each file pays once for each pawn beyond
    // its first.
    score -= ISOLATED_PENALTY * (popcount(isolated_pawns(white_pawns, white_files)) -
                                 popcount(isolated_pawns(black_pawns, black_files)));
    score -= DOUBLED_PENALTY * ((white_count - popcount16[white_files]) - (black_count - popcount16[black_files]));

    // Square values (each pawn's share truncated on its own) and the bonus of a
    // pawn with no enemy pawn ahead of it on its file.
    const Bitboard white_unopposed = white_pawns & ~south_of(black_pawns);
    for (Bitboard pawns = white_pawns; pawns;) {
        const int s = pop_lowest(pawns);
        score += pawn_table[s] + pawn_table[s] * scale / FULL_MATERIAL;
    }
    for (Bitboard pawns = white_unopposed; pawns;) {
        const int s = pop_lowest(pawns);
        score += unopposed_bonus[s >> 3];
    }
    const Bitboard black_unopposed = black_pawns & ~north_of(white_pawns);
    for (Bitboard pawns = black_pawns; pawns;) {
        const int s = pop_lowest(pawns);
        const int t = mirror[s];
        score -= pawn_table[t] + pawn_table[t] * scale / FULL_MATERIAL;
    }
    for (Bitboard pawns = black_unopposed; pawns;) {
        const int s = pop_lowest(pawns);
        score -= unopposed_bonus[7 - (s >> 3)];
    }
    return score;
}

int32_t king_shelter(const Position& position) {
    return black_shelter_penalty(position) - white_shelter_penalty(position);
}
