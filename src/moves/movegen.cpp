#include "moves/movegen.h"

#include <bit>

#include "board/attack.h"
#include "board/make_move.h"

namespace {

// Pops the highest set square of a non-empty set.
inline int pop_highest(Bitboard& set) {
    const int square = msb_index(set) - 1;
    set ^= square_mask[square];
    return square;
}

inline MoveEntry* add(MoveEntry* list, Move move, int32_t score) {
    list->move = move;
    list->score = score;
    return list + 1;
}

// Knights and the king: the targets of the step table, highest first.
inline MoveEntry* step_moves(MoveEntry* list, const Position& p, int from, int type, Bitboard targets,
                             Bitboard wanted) {
    const int32_t capturer = piece_value(type);
    for (Bitboard set = targets & wanted; set;) {
        const int to = pop_highest(set);
        if (p.board[to] == 0)
            list = add(list, make_move_word(from, to, type), history_table[from][to]);
        else
            list = add(list, make_move_word(from, to, type, 0, MOVE_CAPTURE), piece_value(p.board[to]) - capturer);
    }
    return list;
}

// Sliders: each ray gives its quiet moves near to far, then at most one
// capture, exactly as walking the ray square by square would. The ray's squares
// come from the attack set (which stops at the first piece); rays that step to
// lower indices are near-to-far from the highest square down, the others from
// the lowest up.
inline bool ray_descends(int ray) { return ray == NORTH || ray == NORTH_WEST || ray == NORTH_EAST || ray == WEST; }

inline MoveEntry* ray_moves(MoveEntry* list, const Position& p, int from, int type, Bitboard ray_squares, bool descends,
                            int quiet, Bitboard enemy_if_captures) {
    const Bitboard blocker = ray_squares & p.occupied;
    if (quiet) {
        for (Bitboard empty = ray_squares & ~p.occupied; empty;) {
            const int to = descends ? msb_index(empty) - 1 : std::countr_zero(empty);
            empty ^= square_mask[to];
            list = add(list, make_move_word(from, to, type), history_table[from][to]);
        }
    }
    if (blocker & enemy_if_captures) {
        const int to = std::countr_zero(blocker);
        list = add(list, make_move_word(from, to, type, 0, MOVE_CAPTURE), piece_value(p.board[to]) - piece_value(type));
    }
    return list;
}

template <int Type>
MoveEntry* slider_moves(MoveEntry* list, const Position& p, Bitboard pieces, int quiet, Bitboard enemy_if_captures) {
    // Ray directions in the generator's order for each kind of slider.
    static constexpr int bishop_rays[4] = {NORTH_WEST, NORTH_EAST, SOUTH_EAST, SOUTH_WEST};
    static constexpr int rook_rays[4] = {NORTH, EAST, SOUTH, WEST};
    static constexpr int queen_rays[8] = {NORTH_WEST, NORTH, NORTH_EAST, EAST, SOUTH_EAST, SOUTH, SOUTH_WEST, WEST};
    constexpr const int* rays = Type == BISHOP ? bishop_rays : Type == ROOK ? rook_rays : queen_rays;
    constexpr int ray_count = Type == QUEEN ? 8 : 4;
    while (pieces) {
        const int from = pop_highest(pieces);
        const Bitboard attacks = Type == BISHOP ? bishop_attacks(p, from)
                                 : Type == ROOK ? rook_attacks(p, from)
                                                : queen_attacks(p, from);
        if (!quiet && (attacks & enemy_if_captures) == 0) continue;  // nothing to take from here
        for (int r = 0; r < ray_count; ++r) {
            const Bitboard ray_squares = attacks & ray_mask[from][rays[r]];
            if (ray_squares)
                list = ray_moves(list, p, from, Type, ray_squares, ray_descends(rays[r]), quiet, enemy_if_captures);
        }
    }
    return list;
}

// Promotion entries in the order queen, rook, bishop, knight.
inline MoveEntry* promotions(MoveEntry* list, const Position& p, int from, int to) {
    const Move flags = p.board[to] != 0 ? MOVE_CAPTURE : 0;
    const int32_t victim = piece_value(p.board[to]);
    list = add(list, make_move_word(from, to, PAWN, QUEEN, flags), victim + 1000);
    list = add(list, make_move_word(from, to, PAWN, ROOK, flags), victim + 600);
    list = add(list, make_move_word(from, to, PAWN, BISHOP, flags), victim + 400);
    list = add(list, make_move_word(from, to, PAWN, KNIGHT, flags), victim + 400);
    return list;
}

MoveEntry* white_pawn_moves(MoveEntry* list, const Position& p, int quiet, int captures) {
    if (quiet) {
        for (Bitboard targets = (p.white_pawns >> 8) & ~p.occupied; targets;) {
            const int to = pop_highest(targets);
            if (to < 8) continue;  // push-promotions belong to the capture stage
            const int from = to + 8;
            const int32_t score = history_table[from][to];
            list = add(list, make_move_word(from, to, PAWN), score);
            if (from >= 48 && p.board[to - 8] == 0) list = add(list, make_move_word(from, to - 8, PAWN), score);
        }
    }
    // Only pawns that can take something or stand on the seventh rank have
    // captures or promotions.
    const Bitboard white_takers = p.white_pawns & (((p.black_pieces & ~file_mask[7]) << 9) |
                                                   ((p.black_pieces & ~file_mask[0]) << 7) | rank_mask[1]);
    if (captures) {
        for (Bitboard pawns = white_takers; pawns;) {
            const int from = pop_highest(pawns);
            Bitboard targets = pawn_attacks_white[from] & p.black_pieces;
            if (from >= 8 && from < 16 && p.board[from - 8] == 0) targets |= square_mask[from - 8];
            while (targets) {
                const int to = pop_highest(targets);
                if (to < 8)
                    list = promotions(list, p, from, to);
                else
                    list = add(list, make_move_word(from, to, PAWN, 0, MOVE_CAPTURE), piece_value(p.board[to]) - 100);
            }
        }
        if (p.ep_square != NO_SQUARE) {
            for (Bitboard takers = p.white_pawns & pawn_attacks_black[p.ep_square]; takers;) {
                const int from = pop_highest(takers);
                list = add(list, make_move_word(from, p.ep_square, PAWN, 0, MOVE_CAPTURE | MOVE_EN_PASSANT), 0);
            }
        }
    }
    return list;
}

MoveEntry* black_pawn_moves(MoveEntry* list, const Position& p, int quiet, int captures) {
    if (quiet) {
        for (Bitboard targets = (p.black_pawns << 8) & ~p.occupied; targets;) {
            const int to = pop_highest(targets);
            if (to > 55) continue;
            const int from = to - 8;
            const int32_t score = history_table[from][to];
            list = add(list, make_move_word(from, to, PAWN), score);
            if (from >= 8 && from < 16 && p.board[to + 8] == 0) list = add(list, make_move_word(from, to + 8, PAWN), score);
        }
    }
    const Bitboard black_takers = p.black_pawns & (((p.white_pieces & ~file_mask[0]) >> 9) |
                                                   ((p.white_pieces & ~file_mask[7]) >> 7) | rank_mask[6]);
    if (captures) {
        for (Bitboard pawns = black_takers; pawns;) {
            const int from = pop_highest(pawns);
            Bitboard targets = pawn_attacks_black[from] & p.white_pieces;
            if (from >= 48 && from < 56 && p.board[from + 8] == 0) targets |= square_mask[from + 8];
            while (targets) {
                const int to = pop_highest(targets);
                if (to > 55)
                    list = promotions(list, p, from, to);
                else
                    list = add(list, make_move_word(from, to, PAWN, 0, MOVE_CAPTURE), piece_value(p.board[to]) - 100);
            }
        }
        if (p.ep_square != NO_SQUARE) {
            for (Bitboard takers = p.black_pawns & pawn_attacks_white[p.ep_square]; takers;) {
                const int from = pop_highest(takers);
                list = add(list, make_move_word(from, p.ep_square, PAWN, 0, MOVE_CAPTURE | MOVE_EN_PASSANT), 0);
            }
        }
    }
    return list;
}

MoveEntry* castling_moves(MoveEntry* list, const Position& p) {
    if (p.side_to_move == WHITE) {
        if ((p.castling & WHITE_SHORT) && p.board[F1] == 0 && p.board[G1] == 0 && !is_attacked(p, E1, BLACK) &&
            !is_attacked(p, F1, BLACK))
            list = add(list, WHITE_SHORT_CASTLING, history_table[E1][G1]);
        if ((p.castling & WHITE_LONG) && p.board[D1] == 0 && p.board[C1] == 0 && p.board[B1] == 0 &&
            !is_attacked(p, E1, BLACK) && !is_attacked(p, D1, BLACK))
            list = add(list, WHITE_LONG_CASTLING, history_table[E1][C1]);
    } else {
        if ((p.castling & BLACK_SHORT) && p.board[F8] == 0 && p.board[G8] == 0 && !is_attacked(p, E8, WHITE) &&
            !is_attacked(p, F8, WHITE))
            list = add(list, BLACK_SHORT_CASTLING, history_table[E8][G8]);
        if ((p.castling & BLACK_LONG) && p.board[D8] == 0 && p.board[C8] == 0 && p.board[B8] == 0 &&
            !is_attacked(p, E8, WHITE) && !is_attacked(p, D8, WHITE))
            list = add(list, BLACK_LONG_CASTLING, history_table[E8][C8]);
    }
    return list;
}

}  // namespace

MoveEntry* generate_moves(MoveEntry* list, const Position& p, int quiet, int captures) {
    const bool white = p.side_to_move == WHITE;
    const Bitboard enemy = white ? p.black_pieces : p.white_pieces;
    const Bitboard wanted = (quiet ? ~p.occupied : 0) | (captures ? enemy : 0);

    for (Bitboard knights = white ? p.white_knights : p.black_knights; knights;) {
        const int from = pop_highest(knights);
        list = step_moves(list, p, from, KNIGHT, knight_attacks[from], wanted);
    }
    const Bitboard enemy_if_captures = captures ? enemy : 0;
    list = slider_moves<BISHOP>(list, p, white ? p.white_bishops : p.black_bishops, quiet, enemy_if_captures);
    list = slider_moves<ROOK>(list, p, white ? p.white_rooks : p.black_rooks, quiet, enemy_if_captures);
    list = slider_moves<QUEEN>(list, p, white ? p.white_queens : p.black_queens, quiet, enemy_if_captures);
    const int king = king_square(p, p.side_to_move);
    list = step_moves(list, p, king, KING, king_attacks[king], wanted);
    if (quiet) list = castling_moves(list, p);
    return white ? white_pawn_moves(list, p, quiet, captures) : black_pawn_moves(list, p, quiet, captures);
}

[[gnu::flatten]] MoveEntry* filter_legal_moves(Position& p, MoveEntry* first, MoveEntry* last) {
    MoveEntry* cursor = first;
    while (cursor != last) {
        make_move(p, cursor->move);
        const int attacked = mover_in_check(p);
        Unmake(p);
        if (attacked)
            *cursor = *--last;
        else
            ++cursor;
    }
    return last;
}

MoveEntry* generate_legal_moves(MoveEntry* list, Position& p) {
    return filter_legal_moves(p, list, generate_moves(list, p, 1, 1));
}
