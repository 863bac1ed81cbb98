// SPDX-License-Identifier: GPL-3.0-or-later
// Knights, bishops, rooks and queens.
#include "eval/eval.h"

namespace {

// Material in centipawns; these terms are summed with the piece-square, outpost, trapped-piece and
// mobility terms of the same piece kind in each function below.
constexpr int32_t KNIGHT_VALUE = 400, BISHOP_VALUE = 400, ROOK_VALUE = 600, QUEEN_VALUE = 1000;

// Penalty per bishop caught behind an enemy pawn chain; counted once for each bishop standing on
// either trapped square.
constexpr int32_t TRAPPED_BISHOP = 150;
constexpr int32_t TRAPPED_ROOK = 75;

// Square 0 is the top-left corner and square 63 the bottom-right corner, so row 0 is the eighth
// rank.
constexpr Bitboard bit(int s) { return Bitboard{1} << s; }
constexpr Bitboard bits(int a, int b) { return bit(a) | bit(b); }

// Rows and files of a set.
constexpr Bitboard rows_and_files(int first_row, int last_row, int first_file, int last_file) {
    // Built at compile time by testing every square; s / 8 is the row and s % 8 the file.
    Bitboard set = 0;
    for (int s = 0; s < 64; ++s)
        if (s / 8 >= first_row && s / 8 <= last_row && s % 8 >= first_file && s % 8 <= last_file) set |= bit(s);
    return set;
}

// Row 7 is White's back rank and row 0 Black's, because rows are counted from the eighth rank
// down.
constexpr Bitboard FIRST_RANK = rows_and_files(7, 7, 0, 7), EIGHTH_RANK = rows_and_files(0, 0, 0, 7);

// Ranks 4 to 7 (for White; 5 to 2 for Black) on the b- to g-files: where a
// knight may stand on an outpost.
constexpr Bitboard WHITE_OUTPOSTS = rows_and_files(1, 4, 1, 6), BLACK_OUTPOSTS = rows_and_files(3, 6, 1, 6);

// Rows plus files between two squares.
struct DistanceTable {
    // Entry [a][b] is the row difference plus the file difference, with no signs. Example: a = 0
    // and b = 63 gives 7 + 7 = 14.
    int8_t between[64][64];
};
constexpr DistanceTable make_distances() {
    DistanceTable t{};
    for (int a = 0; a < 64; ++a) {
        for (int b = 0; b < 64; ++b) {
            const int rows = a / 8 - b / 8, files = a % 8 - b % 8;
            t.between[a][b] = static_cast<int8_t>((rows < 0 ? -rows : rows) + (files < 0 ? -files : files));
        }
    }
    return t;
}
// Filled once at compile time, so no start-up call is needed before the evaluators read it.
constexpr DistanceTable manhattan = make_distances();

}  // namespace

int32_t evaluate_knights(const Position& position) {
    // Only game_stage 0 counts as the opening here; every other stage skips the development terms.
    const bool opening = position.game_stage == 0;
    const Bitboard white_knights = position.white_knights, black_knights = position.black_knights;
    int32_t score = KNIGHT_VALUE * (popcount(white_knights) - popcount(black_knights));
    // Ten points for each knight still on its own back rank, counted against its owner: Black's
    // undeveloped knights raise the score and White's lower it.
    if (opening) score += 10 * (popcount(black_knights & EIGHTH_RANK) - popcount(white_knights & FIRST_RANK));

    for (Bitboard knights = white_knights; knights;) {
        const int s = pop_lowest(knights);
        // The table is read from White's side. Subtracting the distance rewards nearness to the
        // enemy king: a knight on e4 with the king on e8 loses 4.
        score += knight_table[s] - manhattan.between[s][position.black_king_square];
        // An outpost when no enemy pawn can ever attack the square, and better
        // still with a pawn defending it.
        if (WHITE_OUTPOSTS & bit(s)) {
            if (!(position.black_pawns & adjacent_north[s])) score += 30;
            if (position.white_pawns & pawn_attacks_black[s]) score += 15;
        }
    }

    for (Bitboard knights = black_knights; knights;) {
        const int s = pop_lowest(knights);
        // mirror[s] lets Black read the same table from its own side. The distance keeps the real
        // square, since it depends only on the two squares.
        score -= knight_table[mirror[s]] - manhattan.between[s][position.white_king_square];
        if (BLACK_OUTPOSTS & bit(s)) {
            if (!(position.white_pawns & adjacent_south[s])) score -= 30;
            if (position.black_pawns & pawn_attacks_white[s]) score -= 15;
        }
    }
    return score;
}

int32_t evaluate_bishops(const Position& position) {
    const Bitboard white_bishops = position.white_bishops, black_bishops = position.black_bishops;
    const Bitboard white_pawns = position.white_pawns, black_pawns = position.black_pawns;
    int32_t score = BISHOP_VALUE * (popcount(white_bishops) - popcount(black_bishops));
    // Development term as for knights, at 8 points per bishop still on its back rank.
    if (position.game_stage == 0) score += 8 * (popcount(black_bishops & EIGHTH_RANK) - popcount(white_bishops & FIRST_RANK));

    // Shut in behind the enemy's b6/c7 or g6/f7 pawns; it can only be won.
    if ((black_pawns & bits(B6, C7)) == bits(B6, C7)) score -= TRAPPED_BISHOP * popcount(white_bishops & bits(B8, A7));
    // A pair of enemy pawns must both be present. The penalty is then charged once for each own
    // bishop on either of the two squares behind them.
    if ((black_pawns & bits(G6, F7)) == bits(G6, F7)) score -= TRAPPED_BISHOP * popcount(white_bishops & bits(G8, H7));
    if ((white_pawns & bits(B3, C2)) == bits(B3, C2)) score += TRAPPED_BISHOP * popcount(black_bishops & bits(B1, A2));
    if ((white_pawns & bits(G3, F2)) == bits(G3, F2)) score += TRAPPED_BISHOP * popcount(black_bishops & bits(G1, H2));

    // A flat bonus for the bishop pair; three or more bishops still earn only 30.
    if (popcount(white_bishops) >= 2) score += 30;
    if (popcount(black_bishops) >= 2) score -= 30;

    // Mobility counts each attacked square not held by an own piece, so a capture square counts,
    // at 2 points a square.
    int32_t white_mobility = 0, black_mobility = 0;
    for (Bitboard bishops = white_bishops; bishops;)
        white_mobility += popcount(bishop_attacks(position, pop_lowest(bishops)) & ~position.white_pieces);
    for (Bitboard bishops = black_bishops; bishops;)
        black_mobility += popcount(bishop_attacks(position, pop_lowest(bishops)) & ~position.black_pieces);
    return score + 2 * (white_mobility - black_mobility);
}

int32_t evaluate_rooks(const Position& position) {
    // Pawns of both colours, so a file counts as open only when it has no pawn at all.
    const Bitboard all_pawns = position.white_pawns | position.black_pawns;
    const Bitboard white_pawns = position.white_pawns, black_pawns = position.black_pawns;
    const Bitboard white_rooks = position.white_rooks, black_rooks = position.black_rooks;
    const int white_king = position.white_king_square;
    const int black_king = position.black_king_square;
    int32_t score = ROOK_VALUE * (popcount(white_rooks) - popcount(black_rooks));

    // A rook boxed into the corner by its own uncastled king and pawns.
    if ((white_king == F1 || white_king == G1) && (white_pawns & bits(H2, H3)) && (white_pawns & bits(G2, G3)))
        score -= TRAPPED_ROOK * popcount(white_rooks & bits(G1, H1));
    // The queen-side case needs the king on b1 or c1, a pawn on a2 or a3, and a pawn on b2 or b3.
    if ((white_king == B1 || white_king == C1) && (white_pawns & bits(A2, A3)) && (white_pawns & bits(B2, B3)))
        score -= TRAPPED_ROOK * popcount(white_rooks & bits(A1, B1));
    if ((black_king == F8 || black_king == G8) && (black_pawns & bits(H7, H6)) && (black_pawns & bits(G7, G6)))
        score += TRAPPED_ROOK * popcount(black_rooks & bits(G8, H8));
    if ((black_king == B8 || black_king == C8) && (black_pawns & bits(A7, A6)) && (black_pawns & bits(B7, B6)))
        score += TRAPPED_ROOK * popcount(black_rooks & bits(A8, B8));

    // More on a file without pawns; a second heavy piece on the file, or on
    // the seventh rank while the enemy king stands on the eighth.
    const Bitboard white_heavy = white_rooks | position.white_queens;
    // The seventh-rank bonus needs the black king on row 0, the eighth rank.
    const bool white_seventh = (black_king >> 3) == 0;
    for (Bitboard rooks = white_rooks; rooks;) {
        const int s = pop_lowest(rooks);
        const Bitboard attacks = rook_attacks(position, s);
        // s & 7 is the rook's file; ten points when no pawn of either colour stands on it.
        if (!(all_pawns & file_mask[s & 7])) score += 10;
        // The attack set stops at the first piece, so this holds when the nearest piece along the
        // file is an own rook or queen.
        if (attacks & file_mask[s & 7] & white_heavy) score += 5;
        // A rook on row 1, White's seventh rank, that sees another own heavy piece along that
        // rank.
        if ((s >> 3) == 1 && white_seventh && (attacks & rank_mask[1] & white_heavy)) score += 40;
    }

    const Bitboard black_heavy = black_rooks | position.black_queens;
    // Mirror of the white test: the white king must stand on row 7, White's back rank.
    const bool black_seventh = (white_king >> 3) == 7;
    for (Bitboard rooks = black_rooks; rooks;) {
        const int s = pop_lowest(rooks);
        const Bitboard attacks = rook_attacks(position, s);
        if (!(all_pawns & file_mask[s & 7])) score -= 10;
        if (attacks & file_mask[s & 7] & black_heavy) score -= 5;
        if ((s >> 3) == 6 && black_seventh && (attacks & rank_mask[6] & black_heavy)) score -= 40;
    }
    return score;
}

int32_t evaluate_queens(const Position& position) {
    // Material is added once per queen found, so promoted queens count fully.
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
