// SPDX-License-Identifier: GPL-3.0-or-later
// The static evaluation: the score of a position in hundredths of a pawn.
//
// Everything is recomputed from the Position at every call (no cache, no pawn
// hash), in integer arithmetic only, without allocation. Products that scale a
// value by material are formed first and then divided, truncating toward zero.
//
// Tables are indexed by square (a8 = 0 ... h1 = 63) and written in rows of eight
// from rank 8 down to rank 1, so they read like a diagram from White's side.
// White looks a square up directly; Black looks up mirror[s].
#pragma once

#include <cstdint>

#include "board/position.h"

// Non-pawn material of both sides in the starting position: the constant of
// every material-scaled term.
constexpr int32_t FULL_MATERIAL = 7600;

// The square on the same file at the mirrored rank: Black's view of White's tables.
namespace eval_detail {
struct MirrorTable {
    int32_t square[64];
};
constexpr MirrorTable make_mirror() {
    MirrorTable m{};
    for (int s = 0; s < 64; ++s) m.square[s] = (7 - s / 8) * 8 + s % 8;
    return m;
}
inline constexpr MirrorTable mirror_table = make_mirror();
}  // namespace eval_detail

inline constexpr const int32_t (&mirror)[64] = eval_detail::mirror_table.square;

// Pawn square values for White; they grow as the pieces come off (evaluate_pawns).
inline constexpr int32_t pawn_table[64] = {
     0,  0,  0,  0,  0,  0,  0,  0,
    30, 30, 30, 30, 30, 30, 30, 30,
    14, 14, 14, 18, 18, 14, 14, 14,
     7,  7,  7, 10, 10,  7,  7,  7,
     5,  5,  5,  7,  7,  5,  5,  5,
     3,  3,  3,  5,  5,  3,  3,  3,
     0,  0,  0, -3, -3,  0,  0,  0,
     0,  0,  0,  0,  0,  0,  0,  0,
};

// Bonus of a pawn with no enemy pawn ahead of it on its file, by the row of
// White's square (row 0 = rank 8).
inline constexpr int32_t unopposed_bonus[8] = {0, 75, 45, 25, 15, 12, 10, 0};

// Knight square values for White. Deliberately not symmetric between the b- and
// g-files on rank 4 (b4 0, g4 5).
inline constexpr int32_t knight_table[64] = {
     -5,  -5, -5, -5, -5, -5,  -5,  -5,
     -5,   0, 10, 10, 10, 10,   0,  -5,
     -5,   0, 15, 20, 20, 15,   0,  -5,
     -5,   5, 10, 15, 15, 10,   5,  -5,
     -5,   0, 10, 15, 15, 10,   5,  -5,
     -5,   0,  8,  0,  0,  8,   0,  -5,
     -5,   0,  0,  5,  5,  0,   0,  -5,
    -10, -10, -5, -5, -5, -5, -10, -10,
};

// King centralisation in the late middlegame and endgame; the same for both
// colours (the table is symmetric under vertical reflection).
inline constexpr int32_t king_end_table[64] = {
    -25, -20, -20, -20, -20, -20, -20, -25,
    -20, -10, -10, -10, -10, -10, -10, -20,
    -20, -10,   0,   0,   0,   0, -10, -20,
    -20, -10,   0,  10,  10,   0, -10, -20,
    -20, -10,   0,  10,  10,   0, -10, -20,
    -20, -10,   0,   0,   0,   0, -10, -20,
    -20, -10, -10, -10, -10, -10, -10, -20,
    -25, -20, -20, -20, -20, -20, -20, -25,
};

// The score of the position for the side to move (positive: it stands better).
// Bare kings with at most one minor piece each and no pawns score 0. Otherwise
// the sum of the terms below, plus evaluate_development in stage 0 and
// king_shelter x (white_material + black_material) / 7600 in stages 0 and 1.
// Reads game_stage, never recomputes it. Safe on any thread.
int32_t evaluate(const Position& position);

// The pawn term reads nothing but the two pawn sets and the material on the
// board, and a search meets the same few of those again and again: each
// searching thread keeps the last score seen in each slot, in its worker record.
// A slot still zero holds the term of no pawns and no material, which is 0, so
// a zeroed memory is never wrong.
struct PawnCacheEntry {
    Bitboard white_pawns, black_pawns;
    int32_t material;
    int32_t score;
};
constexpr int PAWN_CACHE_BITS = 14;
struct PawnCache {
    PawnCacheEntry slots[1 << PAWN_CACHE_BITS];
};

// evaluate, with the pawn term taken from (and kept in) `cache`, which belongs
// to the calling thread. The same score as evaluate.
int32_t evaluate(const Position& position, PawnCache& cache);

// The terms, each from White's point of view (White's credits positive). The
// piece terms include the base value of every piece they score (pawn 100,
// knight 400, bishop 400, rook 600, queen 1000).

// Base value, square (scaled up as material comes off), isolated, doubled (per
// file, every pawn beyond the first) and unopposed pawns.
int32_t evaluate_pawns(const Position& position);

// Base value, trapped-bishop pattern, stage-0 back-rank penalty, the pair bonus
// once per side and twice the side's total mobility.
int32_t evaluate_bishops(const Position& position);

// Base value, square, stage-0 back-rank penalty, distance to the enemy king,
// outposts and pawn support.
int32_t evaluate_knights(const Position& position);

// Base value plus twice each side's total mobility.
int32_t evaluate_queens(const Position& position);

// Base value (more on a file without pawns), a second heavy piece on the file or
// on the seventh rank, and the rook shut in by its own king.
int32_t evaluate_rooks(const Position& position);

// King centralisation in stages 2 and 3 and the penalty for castling rights lost
// before castling.
int32_t evaluate_king(const Position& position);

// Minor pieces blocking the d- and e-pawns on their home squares. Computed in any
// stage; the driver adds it only in stage 0.
int32_t evaluate_development(const Position& position);

// The pawns in front of each king, not yet scaled. Computed in any stage; the
// driver adds it, scaled by the remaining material, only in stages 0 and 1.
int32_t king_shelter(const Position& position);
