// Knights, bishops, rooks and queens.
#include "eval/eval.h"

namespace {

constexpr int32_t KNIGHT_VALUE = 400, BISHOP_VALUE = 400, ROOK_VALUE = 600, QUEEN_VALUE = 1000;

constexpr int32_t TRAPPED_BISHOP = 150;
constexpr int32_t TRAPPED_ROOK = 75;

int manhattan_distance(int a, int b) {
    const int rows = (a >> 3) - (b >> 3);
    const int files = (a & 7) - (b & 7);
    return (rows < 0 ? -rows : rows) + (files < 0 ? -files : files);
}

bool on_file_b_to_g(int s) {
    const int file = s & 7;
    return file >= 1 && file <= 6;
}

Bitboard rank_line_attacks(const Position& position, int s) { return rook_attacks(position, s) & rank_mask[s >> 3]; }

Bitboard file_line_attacks(const Position& position, int s) { return rook_attacks(position, s) & file_mask[s & 7]; }

bool either(const Position& position, int code, int a, int b) {
    return position.board[a] == code || position.board[b] == code;
}

}  // namespace

int32_t evaluate_knights(const Position& position) {
    const bool opening = position.game_stage == 0;
    int32_t score = 0;

    for (Bitboard knights = position.white_knights; knights;) {
        const int s = pop_lowest(knights);
        const int row = s >> 3;
        score += KNIGHT_VALUE + knight_table[s];
        if (opening && row == 7) score -= 10;
        score -= manhattan_distance(s, position.black_king_square);
        // Ranks 4 to 7 away from the edge: an outpost when no enemy pawn can
        // ever attack the square, and better still with a pawn defending it.
        if (row >= 1 && row <= 4 && on_file_b_to_g(s)) {
            if (!(position.black_pawns & adjacent_north[s])) score += 30;
            if (either(position, 1, s + 7, s + 9)) score += 15;
        }
    }

    for (Bitboard knights = position.black_knights; knights;) {
        const int s = pop_lowest(knights);
        const int row = s >> 3;
        score -= KNIGHT_VALUE + knight_table[mirror[s]];
        if (opening && row == 0) score += 10;
        score += manhattan_distance(s, position.white_king_square);
        if (row >= 3 && row <= 6 && on_file_b_to_g(s)) {
            if (!(position.white_pawns & adjacent_south[s])) score -= 30;
            if (either(position, -1, s - 7, s - 9)) score -= 15;
        }
    }
    return score;
}

int32_t evaluate_bishops(const Position& position) {
    const bool opening = position.game_stage == 0;
    const int32_t* board = position.board;
    int32_t score = 0;
    int32_t white_mobility = 0, black_mobility = 0;

    for (Bitboard bishops = position.white_bishops; bishops;) {
        const int s = pop_lowest(bishops);
        score += BISHOP_VALUE;
        white_mobility += popcount(bishop_attacks(position, s) & ~position.white_pieces);
        if (opening && (s >> 3) == 7) score -= 8;
        // Shut in behind the enemy's b6/c7 or g6/f7 pawns; it can only be won.
        if ((s == B8 || s == A7) && board[B6] == -1 && board[C7] == -1) score -= TRAPPED_BISHOP;
        if ((s == G8 || s == H7) && board[G6] == -1 && board[F7] == -1) score -= TRAPPED_BISHOP;
    }
    if (popcount(position.white_bishops) >= 2) score += 30;
    score += 2 * white_mobility;

    for (Bitboard bishops = position.black_bishops; bishops;) {
        const int s = pop_lowest(bishops);
        score -= BISHOP_VALUE;
        black_mobility += popcount(bishop_attacks(position, s) & ~position.black_pieces);
        if (opening && (s >> 3) == 0) score += 8;
        if ((s == B1 || s == A2) && board[B3] == 1 && board[C2] == 1) score += TRAPPED_BISHOP;
        if ((s == G1 || s == H2) && board[G3] == 1 && board[F2] == 1) score += TRAPPED_BISHOP;
    }
    if (popcount(position.black_bishops) >= 2) score -= 30;
    score -= 2 * black_mobility;
    return score;
}

int32_t evaluate_rooks(const Position& position) {
    const Bitboard all_pawns = position.white_pawns | position.black_pawns;
    const int white_king = position.white_king_square;
    const int black_king = position.black_king_square;
    int32_t score = 0;

    const Bitboard white_heavy = position.white_rooks | position.white_queens;
    for (Bitboard rooks = position.white_rooks; rooks;) {
        const int s = pop_lowest(rooks);
        score += (all_pawns & file_mask[s & 7]) ? ROOK_VALUE : ROOK_VALUE + 10;
        if (file_line_attacks(position, s) & white_heavy) score += 5;
        if ((s >> 3) == 1 && (black_king >> 3) == 0 && (rank_line_attacks(position, s) & white_heavy))
            score += 40;
        // A rook boxed into the corner by its own uncastled king and pawns.
        if ((s == G1 || s == H1) && (white_king == F1 || white_king == G1) && either(position, 1, H2, H3) &&
            either(position, 1, G2, G3))
            score -= TRAPPED_ROOK;
        if ((s == A1 || s == B1) && (white_king == B1 || white_king == C1) && either(position, 1, A2, A3) &&
            either(position, 1, B2, B3))
            score -= TRAPPED_ROOK;
    }

    const Bitboard black_heavy = position.black_rooks | position.black_queens;
    for (Bitboard rooks = position.black_rooks; rooks;) {
        const int s = pop_lowest(rooks);
        score -= (all_pawns & file_mask[s & 7]) ? ROOK_VALUE : ROOK_VALUE + 10;
        if (file_line_attacks(position, s) & black_heavy) score -= 5;
        if ((s >> 3) == 6 && (white_king >> 3) == 7 && (rank_line_attacks(position, s) & black_heavy))
            score -= 40;
        if ((s == G8 || s == H8) && (black_king == F8 || black_king == G8) && either(position, -1, H7, H6) &&
            either(position, -1, G7, G6))
            score += TRAPPED_ROOK;
        if ((s == A8 || s == B8) && (black_king == B8 || black_king == C8) && either(position, -1, A7, A6) &&
            either(position, -1, B7, B6))
            score += TRAPPED_ROOK;
    }
    return score;
}

int32_t evaluate_queens(const Position& position) {
    int32_t score = 0;
    int32_t white_mobility = 0, black_mobility = 0;
    for (Bitboard queens = position.white_queens; queens;) {
        const int s = pop_lowest(queens);
        score += QUEEN_VALUE;
        white_mobility += popcount(queen_attacks(position, s) & ~position.white_pieces);
    }
    for (Bitboard queens = position.black_queens; queens;) {
        const int s = pop_lowest(queens);
        score -= QUEEN_VALUE;
        black_mobility += popcount(queen_attacks(position, s) & ~position.black_pieces);
    }
    return score + 2 * (white_mobility - black_mobility);
}
