// Attack detection: does a side attack a square? The engine's check test and
// castling test. Attack means the ability to capture on the square by the
// piece's capture rule; pins and the square's own content do not matter.
#pragma once

#include "board/position.h"

// side: 1 White, 0 Black. Runs the part tests cheapest first and stops at the
// first attacker: knight, king, pawn, diagonal, orthogonal.
int is_attacked(const Position& position, int square, int side);

int attacked_by_knight(const Position& position, int square, int side);
int attacked_by_king(const Position& position, int square, int side);
int attacked_by_pawn(const Position& position, int square, int side);
int attacked_diagonally(const Position& position, int square, int side);
int attacked_orthogonally(const Position& position, int square, int side);

// Whether the side to move is in check.
inline int side_to_move_in_check(const Position& position) {
    return is_attacked(position, king_square(position, position.side_to_move), 1 - position.side_to_move);
}

// After make_move: whether the side that just moved left its king attacked.
inline int mover_in_check(const Position& position) {
    return is_attacked(position, king_square(position, 1 - position.side_to_move), position.side_to_move);
}
