// SPDX-License-Identifier: GPL-3.0-or-later
// Move generation: a pseudo-legal generator with two stage switches and a
// legality filter.
//
// Order of generation: knights, bishops, rooks, queens, the king and then
// castling (short first), pawns; within a family the pieces go from the highest
// square index to the lowest. Each entry is scored as it is written:
//   quiet move, castling, single push   history[from][to]
//   double push                          the single push's score
//   capture                              victim value - capturer value (king 0)
//   promotion (Q, R, B, N)               victim value (0 if none) + 1000, 600, 400, 400
//   en passant                           0
#pragma once

#include "board/attack.h"
#include "board/position.h"
#include "moves/move.h"

// Writes moves from `list` on and returns one past the last. quiet: ordinary
// quiet moves, non-promoting pushes, double pushes and castling. captures:
// captures, every promotion and en passant. The position is only read; a
// search passes its worker's history counters.
MoveEntry* generate_moves(MoveEntry* list, const Position& position, int quiet, int captures,
                          const HistoryTable& history = no_history);

// The castling moves of the side to move, short first, as generate_moves
// writes them (a Chess960 castling only when it is legal).
MoveEntry* generate_castling(MoveEntry* list, const Position& position);

// Removes from [first, last) every move that leaves the mover's king attacked;
// a removed entry is replaced by the last one, which is tested next. Returns the
// new end. The moves are judged from the checks and pins of the position
// (is_legal_move) without being made. As when each move was made and taken
// back, a list with a capture in it leaves game_stage recomputed; nothing else
// of the position changes.
MoveEntry* filter_legal_moves(Position& position, MoveEntry* first, MoveEntry* last);

// The same filter by making each move, testing the king and taking the move
// back: the reference the fast filter is tested against.
MoveEntry* filter_legal_moves_by_making(Position& position, MoveEntry* first, MoveEntry* last);

// generate_moves with both switches on, then filter_legal_moves.
MoveEntry* generate_legal_moves(MoveEntry* list, Position& position, const HistoryTable& history = no_history);

// Whether a pseudo-legal move of the side to move (one the generator gives)
// leaves its own king unattacked, judged from the position's checks and pins.
bool is_legal_move(const Position& position, const KingSafety& safety, Move move);

// The number of legal moves, counted without writing or making them: the
// length of the list generate_legal_moves gives.
int count_legal_moves(const Position& position);
