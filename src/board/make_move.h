// SPDX-License-Identifier: GPL-3.0-or-later
// Making and unmaking moves, incrementally.
//
// make_move records what cannot be recomputed cheaply (old key, captured piece,
// en-passant square, fifty-move count, castling rights, the move, the modern
// square sums, and the side and occupancy sets) in the
// position's history at index ply_count and raises ply_count; Unmake takes the
// last record back and restores the position exactly, except that after a
// capture game_stage is recomputed for the restored position.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "moves/move.h"

struct UndoRecord {
    uint64_t hash_key;    // the key before the move
    int32_t captured;     // code on the to-square before the move (0 for en passant and quiet moves)
    int32_t ep_square;
    int32_t fifty_count;
    int32_t castling;
    Move move;
    int32_t psq_mg, psq_eg;  // the modern evaluation's square sums before the move
    // The side sets and the occupancy before the move: restoring them is
    // cheaper than undoing each square's bits again.
    Bitboard white_pieces, black_pieces, occupied;
};

// Plays a pseudo-legal move; never fails. The caller tests legality afterwards.
void make_move(Position& position, Move move);

// Takes back the move of record ply_count - 1 (ply_count must be at least 1).
// A record no generator produces ends the process with a "*** ERROR" line.
void Unmake(Position& position);

// Puts a piece code on an empty square, keeping every invariant for the square
// (board, occupancies, piece bitboard, key, material and square sums; king
// square for a king).
void put_piece(Position& position, int code, int square);

// Takes whatever stands on the square off it, keeping every invariant; a rook
// leaving its corner or a king leaving withdraws the matching castling rights.
// The king-square fields are not changed. An empty square is left as it is.
void remove_piece(Position& position, int square);

// Whether the game's history has room for one more move of the game (the search
// needs MAX_PLY more records beyond the game's moves).
inline bool history_has_room(const Position& position) { return position.ply_count < MAX_GAME_PLIES; }
