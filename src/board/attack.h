// Attack detection: does a side attack a square? The engine's check test and
// castling test. Attack means the ability to capture on the square by the
// piece's capture rule; pins and the square's own content do not matter.
#pragma once

#include "board/position.h"

// The part tests. Inline: the legality filter and every search node ask.
inline int attacked_by_knight(const Position& p, int square, int side) {
    return ((side == WHITE ? p.white_knights : p.black_knights) & knight_attacks[square]) != 0;
}

inline int attacked_by_king(const Position& p, int square, int side) {
    return (king_attacks[square] & square_mask[king_square(p, side)]) != 0;
}

inline int attacked_by_pawn(const Position& p, int square, int side) {
    return side == WHITE ? (p.white_pawns & pawn_attacks_black[square]) != 0
                         : (p.black_pawns & pawn_attacks_white[square]) != 0;
}

// The sliding tests find the first piece on each ray, as a walk over the board
// would: the attack sets stop at the first occupied square. A slider off
// the square's lines cannot attack it, which spares the lookups most of the time.
inline int attacked_diagonally(const Position& p, int square, int side) {
    const Bitboard sliders = side == WHITE ? p.white_bishops | p.white_queens : p.black_bishops | p.black_queens;
    return (sliders & bishop_reach[square]) && (bishop_attacks(p, square) & sliders) != 0;
}

inline int attacked_orthogonally(const Position& p, int square, int side) {
    const Bitboard sliders = side == WHITE ? p.white_rooks | p.white_queens : p.black_rooks | p.black_queens;
    return (sliders & rook_reach[square]) && (rook_attacks(p, square) & sliders) != 0;
}

// side: 1 White, 0 Black. Runs the part tests cheapest first and stops at the
// first attacker: knight, king, pawn, diagonal, orthogonal.
inline int is_attacked(const Position& p, int square, int side) {
    return attacked_by_knight(p, square, side) || attacked_by_king(p, square, side) ||
           attacked_by_pawn(p, square, side) || attacked_diagonally(p, square, side) ||
           attacked_orthogonally(p, square, side);
}

// Whether the side to move is in check.
inline int side_to_move_in_check(const Position& position) {
    return is_attacked(position, king_square(position, position.side_to_move), 1 - position.side_to_move);
}

// After make_move: whether the side that just moved left its king attacked.
inline int mover_in_check(const Position& position) {
    return is_attacked(position, king_square(position, 1 - position.side_to_move), position.side_to_move);
}
