// SPDX-License-Identifier: GPL-3.0-or-later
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

// The pieces of a side that attack a square, with the sliders' lines taken
// through the given occupancy instead of the position's: what the board would
// show once some pieces have moved, before they are moved.
inline Bitboard attackers_to(const Position& p, int square, int side, Bitboard occupied) {
    const bool white = side == WHITE;
    const Bitboard queens = white ? p.white_queens : p.black_queens;
    const Bitboard diagonal = (white ? p.white_bishops : p.black_bishops) | queens;
    const Bitboard straight = (white ? p.white_rooks : p.black_rooks) | queens;
    Bitboard set = ((white ? p.white_knights : p.black_knights) & knight_attacks[square]) |
                   (white ? p.white_pawns & pawn_attacks_black[square] : p.black_pawns & pawn_attacks_white[square]) |
                   (king_attacks[square] & square_mask[king_square(p, side)]);
    if (diagonal & bishop_reach[square]) set |= bishop_lookup(square, occupied) & diagonal;
    if (straight & rook_reach[square]) set |= rook_lookup(square, occupied) & straight;
    return set;
}

// The side to move's king: the enemy pieces that give check, and the own
// pieces pinned to the king (each the only piece between the king and an
// enemy slider on their line). Moves are judged against it without being made.
struct KingSafety {
    Bitboard checkers;
    Bitboard pinned;
    int king;
};

inline KingSafety king_safety(const Position& p) {
    const bool white = p.side_to_move == WHITE;
    const int king = king_square(p, p.side_to_move);
    KingSafety safety{attackers_to(p, king, 1 - p.side_to_move, p.occupied), 0, king};
    const Bitboard queens = white ? p.black_queens : p.white_queens;
    Bitboard snipers = (bishop_reach[king] & ((white ? p.black_bishops : p.white_bishops) | queens)) |
                       (rook_reach[king] & ((white ? p.black_rooks : p.white_rooks) | queens));
    const Bitboard own = white ? p.white_pieces : p.black_pieces;
    for (; snipers; snipers &= snipers - 1) {
        const Bitboard between = between_mask[king][std::countr_zero(snipers)] & p.occupied;
        if (between && (between & (between - 1)) == 0) safety.pinned |= between & own;
    }
    return safety;
}
