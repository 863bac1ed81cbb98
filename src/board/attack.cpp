#include "board/attack.h"

#include "moves/move.h"

namespace {

// Walks one ray on the board array: 1 when the first piece met is one of the
// side's two sliders that move along it.
inline int ray_attacker(const Position& p, int square, int direction, int slider, int queen) {
    const int offset = mailbox_offset[direction], step = square_step[direction];
    int cell = mailbox_cell(square) + offset;
    for (int target = square + step; mailbox_on_board(cell); target += step, cell += offset) {
        const int code = p.board[target];
        if (code == 0) continue;
        return code == slider || code == queen;
    }
    return 0;
}

}  // namespace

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

int attacked_diagonally(const Position& p, int square, int side) {
    const int bishop = side == WHITE ? 2 : -2, queen = side == WHITE ? 5 : -5;
    return ray_attacker(p, square, UP_LEFT, bishop, queen) || ray_attacker(p, square, UP_RIGHT, bishop, queen) ||
           ray_attacker(p, square, DOWN_RIGHT, bishop, queen) || ray_attacker(p, square, DOWN_LEFT, bishop, queen);
}

int attacked_orthogonally(const Position& p, int square, int side) {
    const int rook = side == WHITE ? 4 : -4, queen = side == WHITE ? 5 : -5;
    return ray_attacker(p, square, UP, rook, queen) || ray_attacker(p, square, RIGHT, rook, queen) ||
           ray_attacker(p, square, DOWN, rook, queen) || ray_attacker(p, square, LEFT, rook, queen);
}

int is_attacked(const Position& p, int square, int side) {
    return attacked_by_knight(p, square, side) || attacked_by_king(p, square, side) ||
           attacked_by_pawn(p, square, side) || attacked_diagonally(p, square, side) ||
           attacked_orthogonally(p, square, side);
}
