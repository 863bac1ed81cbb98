// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/draw.h"

#include "board/attack.h"
#include "board/make_move.h"
#include "moves/movegen.h"

int repetition_count(const Position& p) {
    int count = 0;
    for (int i = p.ply_count - p.fifty_count; i < p.ply_count; ++i)
        if (i >= 0 && p.history[i].hash_key == p.hash_key) ++count;
    return count;
}

int is_search_draw(const Position& p) {
    if (p.fifty_count >= 100) return 1;
    if (p.white_pawns == 0 && p.black_pawns == 0 && p.white_material < 600 && p.black_material < 600) return 1;
    return repetition_count(p) > 0;
}

int is_insufficient_material(const Position& p) {
    if (p.white_pawns | p.black_pawns | p.white_rooks | p.black_rooks | p.white_queens | p.black_queens) return 0;
    // A lone minor piece cannot mate, nor can bishops that all stand on squares
    // of one colour. Anything more can (king and bishop against king and knight
    // has mates), and the interface rejects a draw claim there.
    const Bitboard minors = p.white_knights | p.white_bishops | p.black_knights | p.black_bishops;
    if (popcount_by_table(minors) <= 1) return 1;
    constexpr Bitboard dark_squares = 0x55AA55AA55AA55AAULL;  // b8, d8 ... a1
    const Bitboard bishops = p.white_bishops | p.black_bishops;
    return minors == bishops && ((bishops & dark_squares) == 0 || (bishops & ~dark_squares) == 0);
}

int result_after_move(const Position& position, Move move) {
    Position copy;
    copy_position(position, copy);
    make_move(copy, move);
    if (is_insufficient_material(copy)) return RESULT_NO_MATERIAL;
    if (repetition_count(copy) >= 2) return RESULT_REPETITION;
    if (copy.fifty_count >= 100) return RESULT_FIFTY_MOVES;
    MoveEntry list[MAX_MOVES];
    if (generate_legal_moves(list, copy) != list) return RESULT_NONE;
    return side_to_move_in_check(copy) ? RESULT_CHECKMATE : RESULT_STALEMATE;
}
