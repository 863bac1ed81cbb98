// SPDX-License-Identifier: GPL-3.0-or-later
// The weights of the modern evaluation: what each one scores and where it
// lies in the weight table (src/eval/modern/modern_weights.h).
//
// Every weight is a pair, a middlegame and an endgame value in centipawns. The
// evaluation is a sum of weights times counts (White's count minus Black's),
// blended by the game phase: linear in the weights, so that they can be fitted
// to game results.
//
// Piece types are indexed as the piece codes are, less one: pawn 0, bishop 1,
// knight 2, rook 3, queen 4, king 5. Ranks are counted from the side's own
// first rank: 0 = rank 1 for White, rank 8 for Black.
#pragma once

#include <cstdint>

struct EvalPair {
    int32_t mg, eg;
};

// The game phase from the material on the board: knight and bishop 1, rook 2,
// queen 4, summed over both sides and capped at PHASE_MAX (24 in the starting
// position). PHASE_MAX gives the middlegame value alone, 0 the endgame value.
constexpr int PHASE_MAX = 24;

// The endgame part is scaled by ENDGAME_SCALE_FULL/128 where a side cannot
// make use of its advantage (see modern_eval.h).
constexpr int ENDGAME_SCALE_FULL = 128;

// Counts of the tables' entries.
constexpr int PSQ_SQUARES = 32;          // half a board: files e-h read as d-a
constexpr int KNIGHT_MOBILITY_SIZE = 9;  // safe squares 0..8
constexpr int BISHOP_MOBILITY_SIZE = 14; // 0..13
constexpr int ROOK_MOBILITY_SIZE = 15;   // 0..14
constexpr int QUEEN_MOBILITY_SIZE = 28;  // 0..27
constexpr int KING_ATTACK_SIZE = 20;     // attack units 0..19 (more count as 19)

// The weight table's sections, in index order.
namespace modern_layout {
constexpr int MATERIAL = 0;                                      // [type] pawn..queen (5)
constexpr int PSQ = MATERIAL + 5;                                // [type][half-board square] pawn..king (6 x 32)
constexpr int BISHOP_MOBILITY = PSQ + 6 * PSQ_SQUARES;          // [safe squares]
constexpr int KNIGHT_MOBILITY = BISHOP_MOBILITY + BISHOP_MOBILITY_SIZE;
constexpr int ROOK_MOBILITY = KNIGHT_MOBILITY + KNIGHT_MOBILITY_SIZE;
constexpr int QUEEN_MOBILITY = ROOK_MOBILITY + ROOK_MOBILITY_SIZE;
constexpr int KING_ATTACK = QUEEN_MOBILITY + QUEEN_MOBILITY_SIZE;  // [attack units] on the enemy king's zone
constexpr int SHELTER = KING_ATTACK + KING_ATTACK_SIZE;          // [king's file 0 / beside 1][ranks ahead, 0 none]
constexpr int STORM = SHELTER + 2 * 8;                           // [ranks ahead of the king, 0 none]
constexpr int PASSED = STORM + 8;                                // [rank]
constexpr int PASSED_FREE = PASSED + 8;                          // [rank] nothing on the way to the last rank
constexpr int PASSED_BLOCKED = PASSED_FREE + 8;                  // [rank] an enemy piece on the stop square
constexpr int PASSED_OWN_KING = PASSED_BLOCKED + 8;              // [rank] x own king's distance to the stop square
constexpr int PASSED_ENEMY_KING = PASSED_OWN_KING + 8;           // [rank] x enemy king's distance to it
constexpr int ISOLATED = PASSED_ENEMY_KING + 8;
constexpr int DOUBLED = ISOLATED + 1;                            // each pawn with an own pawn ahead on its file
constexpr int BACKWARD = DOUBLED + 1;
constexpr int CONNECTED = BACKWARD + 1;                          // [rank] defended by an own pawn
constexpr int PHALANX = CONNECTED + 8;                           // [rank] an own pawn beside it
constexpr int BISHOP_PAIR = PHALANX + 8;
constexpr int ROOK_OPEN = BISHOP_PAIR + 1;                       // no pawn on the file
constexpr int ROOK_HALF_OPEN = ROOK_OPEN + 1;                    // only enemy pawns on the file
constexpr int QUEEN_OPEN = ROOK_HALF_OPEN + 1;
constexpr int QUEEN_HALF_OPEN = QUEEN_OPEN + 1;
constexpr int ROOK_SEVENTH = QUEEN_HALF_OPEN + 1;                // enemy king on its last rank or pawns on its 7th
constexpr int QUEEN_SEVENTH = ROOK_SEVENTH + 1;
constexpr int KNIGHT_OUTPOST = QUEEN_SEVENTH + 1;
constexpr int BISHOP_OUTPOST = KNIGHT_OUTPOST + 1;
constexpr int THREAT_BY_PAWN = BISHOP_OUTPOST + 1;               // [victim: bishop, knight, rook, queen]
constexpr int THREAT_BY_MINOR = THREAT_BY_PAWN + 4;              // [victim: rook, queen]
constexpr int THREAT_BY_ROOK = THREAT_BY_MINOR + 2;              // on a queen
constexpr int HANGING = THREAT_BY_ROOK + 1;                      // attacked, not defended (pieces, not pawns)
constexpr int TEMPO = HANGING + 1;                               // +1 White to move, -1 Black
constexpr int COUNT = TEMPO + 1;
}  // namespace modern_layout

constexpr int MODERN_WEIGHT_COUNT = modern_layout::COUNT;
