// Move generation: a pseudo-legal generator with two stage switches and a
// legality filter.
//
// Order of generation: knights, bishops, rooks, queens, the king and then
// castling (short first), pawns; within a family the pieces go from the highest
// square index to the lowest. Each entry is scored as it is written:
//   quiet move, castling, single push   history_table[from][to]
//   double push                          the single push's score
//   capture                              victim value - capturer value (king 0)
//   promotion (Q, R, B, N)               victim value (0 if none) + 1000, 600, 400, 400
//   en passant                           0
#pragma once

#include "board/position.h"
#include "moves/move.h"

// Writes moves from `list` on and returns one past the last. quiet: ordinary
// quiet moves, non-promoting pushes, double pushes and castling. captures:
// captures, every promotion and en passant. The position is only read.
MoveEntry* generate_moves(MoveEntry* list, const Position& position, int quiet, int captures);

// Removes from [first, last) every move that leaves the mover's king attacked;
// a removed entry is replaced by the last one, which is tested next. Returns the
// new end. The position is the same again on return.
MoveEntry* filter_legal_moves(Position& position, MoveEntry* first, MoveEntry* last);

// generate_moves with both switches on, then filter_legal_moves.
MoveEntry* generate_legal_moves(MoveEntry* list, Position& position);
