#include "board/attack.h"

int attacked_by_knight(const Position& p, int square, int side) {
    return ((side == WHITE ? p.white_knights : p.black_knights) & knight_attacks[square]) != 0;
}

int attacked_by_king(const Position& p, int square, int side) {
    return (king_attacks[square] & square_mask[king_square(p, side)]) != 0;
}

int attacked_by_pawn(const Position& p, int square, int side) {
    return side == WHITE ? (p.white_pawns & pawn_attacks_black[square]) != 0
                         : (p.black_pawns & pawn_attacks_white[square]) != 0;
}

// The sliding tests find the first piece on each ray, as a walk over the board
// would: the rotated attack sets stop at the first occupied square.
int attacked_diagonally(const Position& p, int square, int side) {
    const Bitboard sliders = side == WHITE ? p.white_bishops | p.white_queens : p.black_bishops | p.black_queens;
    return (sliders & bishop_reach[square]) && (bishop_attacks(p, square) & sliders) != 0;
}

int attacked_orthogonally(const Position& p, int square, int side) {
    const Bitboard sliders = side == WHITE ? p.white_rooks | p.white_queens : p.black_rooks | p.black_queens;
    return (sliders & rook_reach[square]) && (rook_attacks(p, square) & sliders) != 0;
}

int is_attacked(const Position& p, int square, int side) {
    return attacked_by_knight(p, square, side) || attacked_by_king(p, square, side) ||
           attacked_by_pawn(p, square, side) || attacked_diagonally(p, square, side) ||
           attacked_orthogonally(p, square, side);
}
