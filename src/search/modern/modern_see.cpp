// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/modern/modern_see.h"

#include <bit>
#include <cstdlib>

#include "board/attack.h"

namespace {

constexpr int32_t KING_EXCHANGE_VALUE = 20000;

int32_t exchange_value(int type) { return type == KING ? KING_EXCHANGE_VALUE : piece_value(type); }

// The pieces of one type of both sides.
Bitboard pieces_of_type(const Position& p, int type) {
    switch (type) {
        case PAWN: return p.white_pawns | p.black_pawns;
        case KNIGHT: return p.white_knights | p.black_knights;
        case BISHOP: return p.white_bishops | p.black_bishops;
        case ROOK: return p.white_rooks | p.black_rooks;
        case QUEEN: return p.white_queens | p.black_queens;
        default: return square_mask[p.white_king_square] | square_mask[p.black_king_square];
    }
}

}  // namespace

bool modern_see_at_least(const Position& p, Move m, int32_t threshold) {
    if (is_castling(m)) return threshold <= 0;
    const int from = move_from(m), to = move_to(m);
    const int promotion = move_promotion(m);
    const int captured = is_en_passant(m) ? PAWN : std::abs(p.board[to]);
    // swap: how far the side that just captured stands above the threshold
    // (seen from the side about to answer, below). First what the move wins
    // if nothing answers; then, in turn, what each capture leaves.
    int32_t swap = (captured != NO_PIECE ? exchange_value(captured) : 0) - threshold;
    if (promotion != NO_PIECE) swap += exchange_value(promotion) - exchange_value(PAWN);
    if (swap < 0) return false;
    swap = (promotion != NO_PIECE ? exchange_value(promotion) : exchange_value(move_piece(m))) - swap;
    if (swap <= 0) return true;

    Bitboard occupied = (p.occupied ^ square_mask[from]) | square_mask[to];
    if (is_en_passant(m)) occupied ^= square_mask[to + (p.side_to_move == WHITE ? 8 : -8)];
    int side = p.side_to_move;
    int mover_wins = 1;
    static constexpr int order[6] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};
    for (;;) {
        side = 1 - side;
        const Bitboard attackers =
            (attackers_to(p, to, WHITE, occupied) | attackers_to(p, to, BLACK, occupied)) & occupied;
        const Bitboard own = attackers & (side == WHITE ? p.white_pieces : p.black_pieces);
        if (own == 0) break;
        mover_wins ^= 1;
        int type = KING;
        Bitboard chosen = 0;
        for (int t : order) {
            chosen = own & pieces_of_type(p, t);
            if (chosen != 0) {
                type = t;
                break;
            }
        }
        // A king may only take when nothing can take it back.
        if (type == KING) return ((attackers & ~own) != 0 ? mover_wins ^ 1 : mover_wins) != 0;
        swap = exchange_value(type) - swap;
        if (swap < mover_wins) break;
        occupied ^= chosen & (~chosen + 1);
    }
    return mover_wins != 0;
}
