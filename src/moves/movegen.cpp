// SPDX-License-Identifier: GPL-3.0-or-later
#include "moves/movegen.h"

#include <bit>

#include "board/attack.h"
#include "board/make_move.h"

namespace {

// Pops the highest set square of a non-empty set.
inline int pop_highest(Bitboard& set) {
    const int square = 63 - std::countl_zero(set);
    set ^= Bitboard{1} << square;
    return square;
}

inline MoveEntry* add(MoveEntry* list, Move move, int32_t score) {
    list->move = move;
    list->score = score;
    return list + 1;
}

// Knights and the king: the targets of the step table, highest first.
inline MoveEntry* step_moves(MoveEntry* list, const Position& p, const HistoryTable& history, int from, int type,
                             Bitboard targets, Bitboard wanted) {
    const int32_t capturer = piece_value(type);
    for (Bitboard set = targets & wanted; set;) {
        const int to = pop_highest(set);
        if (p.board[to] == 0)
            list = add(list, make_move_word(from, to, type), history[from][to]);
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

inline MoveEntry* ray_moves(MoveEntry* list, const Position& p, const HistoryTable& history, int from, int type,
                            Bitboard ray_squares, bool descends, int quiet, Bitboard enemy_if_captures) {
    const Bitboard blocker = ray_squares & p.occupied;
    if (quiet) {
        for (Bitboard empty = ray_squares & ~p.occupied; empty;) {
            const int to = descends ? msb_index(empty) - 1 : std::countr_zero(empty);
            empty ^= square_mask[to];
            list = add(list, make_move_word(from, to, type), history[from][to]);
        }
    }
    if (blocker & enemy_if_captures) {
        const int to = std::countr_zero(blocker);
        list = add(list, make_move_word(from, to, type, 0, MOVE_CAPTURE), piece_value(p.board[to]) - piece_value(type));
    }
    return list;
}

template <int Type>
MoveEntry* slider_moves(MoveEntry* list, const Position& p, const HistoryTable& history, Bitboard pieces, int quiet,
                        Bitboard enemy_if_captures) {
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
        if (!quiet) {
            // Captures alone: at most one per ray, the piece that ends it, in
            // the order of the rays.
            Bitboard targets = attacks & enemy_if_captures;
            for (int r = 0; targets; ++r) {
                const Bitboard hit = targets & ray_mask[from][rays[r]];
                if (hit == 0) continue;
                targets ^= hit;
                const int to = std::countr_zero(hit);
                list = add(list, make_move_word(from, to, Type, 0, MOVE_CAPTURE),
                           piece_value(p.board[to]) - piece_value(Type));
            }
            continue;
        }
        for (int r = 0; r < ray_count; ++r) {
            const Bitboard ray_squares = attacks & ray_mask[from][rays[r]];
            if (ray_squares)
                list = ray_moves(list, p, history, from, Type, ray_squares, ray_descends(rays[r]), quiet, enemy_if_captures);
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

MoveEntry* white_pawn_moves(MoveEntry* list, const Position& p, const HistoryTable& history, int quiet, int captures) {
    if (quiet) {
        for (Bitboard targets = (p.white_pawns >> 8) & ~p.occupied; targets;) {
            const int to = pop_highest(targets);
            if (to < 8) continue;  // push-promotions belong to the capture stage
            const int from = to + 8;
            const int32_t score = history[from][to];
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

MoveEntry* black_pawn_moves(MoveEntry* list, const Position& p, const HistoryTable& history, int quiet, int captures) {
    if (quiet) {
        for (Bitboard targets = (p.black_pawns << 8) & ~p.occupied; targets;) {
            const int to = pop_highest(targets);
            if (to > 55) continue;
            const int from = to - 8;
            const int32_t score = history[from][to];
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

// Chess960 castling, legal ones only: the squares the king and its rook cross
// to their new squares (g or c, f or d) are empty but for those two pieces,
// and no square of the king's way, its own and the last included, is attacked
// once the two have left. Out of line: the generator and the counting of
// standard positions keep their size.
[[gnu::noinline, gnu::cold]] MoveEntry* castling_moves_960(MoveEntry* list, const Position& p,
                                                           const HistoryTable& history) {
    const bool white = p.side_to_move == WHITE;
    const int them = 1 - p.side_to_move;
    const int king = king_square(p, p.side_to_move);
    const int first_rank = white ? A1 : A8;
    const int rights[2] = {white ? WHITE_SHORT : BLACK_SHORT, white ? WHITE_LONG : BLACK_LONG};
    for (const int right : rights) {
        if ((p.castling & right) == 0) continue;
        const int rook = p.castle_rook[castle_index(right)];
        const bool short_side = right == WHITE_SHORT || right == BLACK_SHORT;
        const int king_to = first_rank + (short_side ? 6 : 2), rook_to = first_rank + (short_side ? 5 : 3);
        const Bitboard castlers = square_mask[king] | square_mask[rook];
        const Bitboard king_way = between_mask[king][king_to] | square_mask[king] | square_mask[king_to];
        const Bitboard rook_way = between_mask[rook][rook_to] | square_mask[rook_to];
        if (p.occupied & (king_way | rook_way) & ~castlers) continue;
        const Bitboard occupied = p.occupied & ~castlers;
        bool attacked = false;
        for (Bitboard way = king_way; way && !attacked; way &= way - 1)
            attacked = attackers_to(p, std::countr_zero(way), them, occupied) != 0;
        if (!attacked) list = add(list, make_move_word(king, rook, KING, 0, MOVE_CASTLING), history[king][rook]);
    }
    return list;
}

MoveEntry* castling_moves(MoveEntry* list, const Position& p, const HistoryTable& history) {
    if (p.chess960) return castling_moves_960(list, p, history);
    if (p.side_to_move == WHITE) {
        if ((p.castling & WHITE_SHORT) && p.board[F1] == 0 && p.board[G1] == 0 && !is_attacked(p, E1, BLACK) &&
            !is_attacked(p, F1, BLACK))
            list = add(list, WHITE_SHORT_CASTLING, history[E1][G1]);
        if ((p.castling & WHITE_LONG) && p.board[D1] == 0 && p.board[C1] == 0 && p.board[B1] == 0 &&
            !is_attacked(p, E1, BLACK) && !is_attacked(p, D1, BLACK))
            list = add(list, WHITE_LONG_CASTLING, history[E1][C1]);
    } else {
        if ((p.castling & BLACK_SHORT) && p.board[F8] == 0 && p.board[G8] == 0 && !is_attacked(p, E8, WHITE) &&
            !is_attacked(p, F8, WHITE))
            list = add(list, BLACK_SHORT_CASTLING, history[E8][G8]);
        if ((p.castling & BLACK_LONG) && p.board[D8] == 0 && p.board[C8] == 0 && p.board[B8] == 0 &&
            !is_attacked(p, E8, WHITE) && !is_attacked(p, D8, WHITE))
            list = add(list, BLACK_LONG_CASTLING, history[E8][C8]);
    }
    return list;
}

}  // namespace

MoveEntry* generate_castling(MoveEntry* list, const Position& p) { return castling_moves(list, p, no_history); }

MoveEntry* generate_moves(MoveEntry* list, const Position& p, int quiet, int captures, const HistoryTable& history) {
    const bool white = p.side_to_move == WHITE;
    const Bitboard enemy = white ? p.black_pieces : p.white_pieces;
    const Bitboard wanted = (quiet ? ~p.occupied : 0) | (captures ? enemy : 0);

    for (Bitboard knights = white ? p.white_knights : p.black_knights; knights;) {
        const int from = pop_highest(knights);
        list = step_moves(list, p, history, from, KNIGHT, knight_attacks[from], wanted);
    }
    const Bitboard enemy_if_captures = captures ? enemy : 0;
    list = slider_moves<BISHOP>(list, p, history, white ? p.white_bishops : p.black_bishops, quiet, enemy_if_captures);
    list = slider_moves<ROOK>(list, p, history, white ? p.white_rooks : p.black_rooks, quiet, enemy_if_captures);
    list = slider_moves<QUEEN>(list, p, history, white ? p.white_queens : p.black_queens, quiet, enemy_if_captures);
    const int king = king_square(p, p.side_to_move);
    list = step_moves(list, p, history, king, KING, king_attacks[king], wanted);
    if (quiet) list = castling_moves(list, p, history);
    return white ? white_pawn_moves(list, p, history, quiet, captures) : black_pawn_moves(list, p, history, quiet, captures);
}

bool is_legal_move(const Position& p, const KingSafety& safety, Move move) {
    const int from = move_from(move), to = move_to(move);
    const int them = 1 - p.side_to_move;
    if (move_piece(move) == KING) {
        // The target must be safe once the king has left its square (a slider
        // checking along the line would still reach it) and the rook of a
        // castling stands on its new square; a captured piece attacks nothing.
        Bitboard occupied = (p.occupied ^ square_mask[from]) | square_mask[to];
        if (is_castling(move)) {
            if (p.chess960) return true;  // the generator's test was complete
            const bool short_side = to == G1 || to == G8;
            const int rook_from = short_side ? to + 1 : to - 2, rook_to = short_side ? to - 1 : to + 1;
            occupied ^= square_mask[rook_from] | square_mask[rook_to];
        }
        return (attackers_to(p, to, them, occupied) & ~square_mask[to]) == 0;
    }
    if (is_en_passant(move)) {
        // Two pawns leave one line at once: look at the whole board afterwards.
        const int victim = p.side_to_move == WHITE ? to + 8 : to - 8;
        const Bitboard occupied = (p.occupied ^ square_mask[from] ^ square_mask[victim]) | square_mask[to];
        return (attackers_to(p, safety.king, them, occupied) & ~square_mask[victim]) == 0;
    }
    if (safety.checkers) {
        // Two checkers leave only king moves; one must be taken or blocked.
        if (safety.checkers & (safety.checkers - 1)) return false;
        const Bitboard answers = safety.checkers | between_mask[safety.king][std::countr_zero(safety.checkers)];
        if ((answers & square_mask[to]) == 0) return false;
    }
    // A pinned piece may only move along its pin.
    return (safety.pinned & square_mask[from]) == 0 || (line_mask[safety.king][from] & square_mask[to]) != 0;
}

MoveEntry* filter_legal_moves(Position& p, MoveEntry* first, MoveEntry* last) {
    const KingSafety safety = king_safety(p);
    Move seen = 0;  // the flags of every entry judged
    MoveEntry* cursor = first;
    while (cursor != last) {
        seen |= cursor->move;
        if (is_legal_move(p, safety, cursor->move))
            ++cursor;
        else
            *cursor = *--last;
    }
    // Making and unmaking a capture brings game_stage up to date, and the
    // evaluation reads it: the filter keeps the effect it has always had.
    if (seen & MOVE_CAPTURE) p.game_stage = compute_game_stage(p);
    return last;
}

[[gnu::flatten]] MoveEntry* filter_legal_moves_by_making(Position& p, MoveEntry* first, MoveEntry* last) {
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

namespace {

// Promotions count four moves each.
inline int pawn_move_count(Bitboard targets, Bitboard last_rank) {
    return popcount(targets & ~last_rank) + 4 * popcount(targets & last_rank);
}

}  // namespace

namespace {

// The count, built twice below.
[[gnu::always_inline]] inline int count_legal(const Position& p) {
    const bool white = p.side_to_move == WHITE;
    const int them = 1 - p.side_to_move;
    const KingSafety safety = king_safety(p);
    const int king = safety.king;
    const Bitboard own = white ? p.white_pieces : p.black_pieces;
    const Bitboard enemy = white ? p.black_pieces : p.white_pieces;
    const Bitboard occupied = p.occupied;
    int count = 0;

    // The king's steps, each to a square no enemy piece reaches once the king
    // has left its own.
    const Bitboard without_king = occupied ^ square_mask[king];
    for (Bitboard targets = king_attacks[king] & ~own; targets; targets &= targets - 1) {
        const int to = std::countr_zero(targets);
        if ((attackers_to(p, to, them, without_king) & ~square_mask[to]) == 0) ++count;
    }
    if (safety.checkers & (safety.checkers - 1)) return count;

    // Every other move must take or block a single checker.
    Bitboard target = ~own;
    if (safety.checkers) {
        target &= safety.checkers | between_mask[king][std::countr_zero(safety.checkers)];
    } else {
        MoveEntry castles[2];
        const MoveEntry* const castles_end = castling_moves(castles, p, no_history);
        for (const MoveEntry* c = castles; c != castles_end; ++c) count += is_legal_move(p, safety, c->move);
    }

    // Knights, bishops, rooks and queens; a pinned piece keeps to its line (a
    // pinned knight cannot).
    const Bitboard pinned = safety.pinned;
    for (Bitboard knights = (white ? p.white_knights : p.black_knights) & ~pinned; knights; knights &= knights - 1)
        count += popcount(knight_attacks[std::countr_zero(knights)] & target);
    const Bitboard queens = white ? p.white_queens : p.black_queens;
    for (Bitboard sliders = (white ? p.white_bishops : p.black_bishops) | queens; sliders; sliders &= sliders - 1) {
        const int from = std::countr_zero(sliders);
        Bitboard targets = bishop_lookup(from, occupied) & target;
        if (pinned & square_mask[from]) targets &= line_mask[king][from];
        count += popcount(targets);
    }
    for (Bitboard sliders = (white ? p.white_rooks : p.black_rooks) | queens; sliders; sliders &= sliders - 1) {
        const int from = std::countr_zero(sliders);
        Bitboard targets = rook_lookup(from, occupied) & target;
        if (pinned & square_mask[from]) targets &= line_mask[king][from];
        count += popcount(targets);
    }

    // Pawns, as the generator gives them: a push, a double push from the squares
    // where the generator allows one, captures to either side, four moves for
    // each promotion. The free pawns go as a set, pinned ones one by one.
    const Bitboard pawns = white ? p.white_pawns : p.black_pawns;
    const Bitboard empty = ~occupied;
    const Bitboard last_rank = white ? rank_mask[0] : rank_mask[7];
    const Bitboard double_step_from = white ? rank_mask[5] | rank_mask[6] : rank_mask[2];  // by the push's target
    const auto ahead = [white](Bitboard set) { return white ? set >> 8 : set << 8; };
    const Bitboard free_pawns = pawns & ~pinned;
    const Bitboard pushes = ahead(free_pawns) & empty;
    count += pawn_move_count(pushes & target, last_rank) + popcount(ahead(pushes & double_step_from) & empty & target);
    const Bitboard west_side = free_pawns & ~file_mask[0], east_side = free_pawns & ~file_mask[7];
    const Bitboard takes = enemy & target;
    count += pawn_move_count((white ? west_side >> 9 : west_side << 7) & takes, last_rank) +
             pawn_move_count((white ? east_side >> 7 : east_side << 9) & takes, last_rank);
    for (Bitboard pinned_pawns = pawns & pinned; pinned_pawns; pinned_pawns &= pinned_pawns - 1) {
        const int from = std::countr_zero(pinned_pawns);
        const Bitboard push = ahead(square_mask[from]) & empty;
        Bitboard targets = push | (ahead(push & double_step_from) & empty) |
                           ((white ? pawn_attacks_white[from] : pawn_attacks_black[from]) & enemy);
        count += pawn_move_count(targets & target & line_mask[king][from], last_rank);
    }
    if (p.ep_square != NO_SQUARE) {
        for (Bitboard takers = pawns & (white ? pawn_attacks_black[p.ep_square] : pawn_attacks_white[p.ep_square]);
             takers; takers &= takers - 1) {
            const Move move = make_move_word(std::countr_zero(takers), p.ep_square, PAWN, 0, MOVE_CAPTURE | MOVE_EN_PASSANT);
            count += is_legal_move(p, safety, move);
        }
    }
    return count;
}

// The counts are mostly bit counts: a copy for processors with the instruction.
[[gnu::target("popcnt"), gnu::flatten]] int count_legal_with_popcnt(const Position& p) { return count_legal(p); }

[[gnu::flatten]] int count_legal_portable(const Position& p) { return count_legal(p); }

}  // namespace

int count_legal_moves(const Position& p) {
    return cpu_has_popcnt ? count_legal_with_popcnt(p) : count_legal_portable(p);
}

MoveEntry* generate_legal_moves(MoveEntry* list, Position& p, const HistoryTable& history) {
    return filter_legal_moves(p, list, generate_moves(list, p, 1, 1, history));
}
