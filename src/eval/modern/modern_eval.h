// SPDX-License-Identifier: GPL-3.0-or-later
// The modern style's evaluation: tapered terms whose weights are fitted to game
// results. (The classic style keeps its own evaluation, eval/eval.h.)
//
// Every term is a weight pair (modern_terms.h) times a count, White's count
// minus Black's. With the coefficients c_i of a position, its phase p
// (0..PHASE_MAX) and its endgame scale s (0..128):
//   mg = sum c_i * w_i.mg,  eg = sum c_i * w_i.eg
//   white_score = (mg * p * 128 + eg * (PHASE_MAX - p) * s) / (PHASE_MAX * 128)
// in 64-bit integers, the division truncating toward zero; the side to move's
// score is white_score or its negation. The tempo is a weight like the others
// (coefficient +1 with White to move, -1 with Black), so nothing is added
// outside the sum.
//
// The endgame scale s, from the pieces alone (not from the weights): the
// stronger side by counting (pawn 1, knight and bishop 3, rook 5, queen 9)
//   - with no pawns and no more than a minor piece: 0 (it cannot win);
//   - with no pawns and at most a minor piece more than the other side: 16;
// otherwise bishops of opposite colours, one each and no other pieces beside
// the pawns: 64; else 128. When neither side has pawns nor more than one
// minor piece, the position is a draw: phase and scale are both 0, and so is
// the score.
//
// Piece-square tables cover half the board: a square on files e-h reads the
// entry of its mirror on files d-a, and Black reads White's entry of the
// square mirrored top to bottom. The table's index is row * 4 + file (files
// a-d), row 0 being the far rank (rank 8 for White).
//
// The material and piece-square sums with the built-in weights are kept in the
// Position by make_move and Unmake (psq_mg, psq_eg; see modern_psq.h); the
// pawn-only terms are kept per searching thread in a ModernEvalCache.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/modern/modern_terms.h"
#include "eval/modern/modern_weights.h"

// The pawn-only terms (isolated, doubled, backward, connected, phalanx and the
// passed pawns' rank) for one pair of pawn sets, and the passed pawns found.
// A zeroed slot holds the entry of no pawns at all, which is right: nothing
// to score and no passed pawns.
struct ModernPawnEntry {
    Bitboard white_pawns, black_pawns;
    Bitboard passed;  // both sides' passed pawns
    int32_t mg, eg;
};
constexpr int MODERN_PAWN_CACHE_BITS = 14;
struct ModernEvalCache {
    ModernPawnEntry slots[1 << MODERN_PAWN_CACHE_BITS];
};

// The slot a pair of pawn sets is kept in.
inline uint32_t modern_pawn_slot(Bitboard white_pawns, Bitboard black_pawns) {
    const uint64_t mix = white_pawns * 0x9E3779B97F4A7C15ULL ^ black_pawns * 0xC2B2AE3D27D4EB4FULL;
    return static_cast<uint32_t>(mix >> (64 - MODERN_PAWN_CACHE_BITS));
}

// The side to move's score in centipawns, with the built-in weights, the
// material and square sums read from the Position and the pawn terms from (and
// into) `cache`, which belongs to the calling thread. No allocation.
int32_t modern_evaluate(const Position& position, ModernEvalCache& cache);

// The same with another weight set (or modern_weights_default), everything
// recomputed from the board, no cache: the side to move's score. For the
// tuner's checks; slower.
int32_t modern_evaluate_with(const Position& position, const EvalPair* weights);

// The coefficient of every weight in a position, its phase and its endgame
// scale: with the built-in weights the formula above gives exactly
// modern_evaluate's score (White's view; negate for Black to move).
struct ModernTrace {
    int16_t coeff[MODERN_WEIGHT_COUNT];
    int phase;
    int scale;
};
void modern_trace(const Position& position, ModernTrace& trace);

// White's score from a trace and a weight set, by the formula above.
int32_t modern_trace_score(const ModernTrace& trace, const EvalPair* weights);

// The blend of a middlegame and an endgame sum (White's view), by the formula above.
int32_t modern_blend(int64_t mg, int64_t eg, int phase, int scale);

// The game phase of a position (0..PHASE_MAX).
int modern_phase(const Position& position);

// A weight's name, e.g. "knight_mobility[3]" or "psq_pawn[12]"; "?" out of range.
const char* modern_weight_name(int index);

// The material and square sums with the built-in weights, from scratch (what
// psq_mg and psq_eg of a consistent Position hold).
void modern_psq_from_scratch(const Position& position, int32_t& mg, int32_t& eg);
