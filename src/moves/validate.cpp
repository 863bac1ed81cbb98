// SPDX-License-Identifier: GPL-3.0-or-later
#include "moves/validate.h"

#include "board/attack.h"
#include "moves/movegen.h"

namespace {

// Fields that only the matching kind of move carries.
bool well_formed(Move move) {
    // Any bit above the low 21 rejects the word.
    if (move >> 21) return false;
    const int type = move_piece(move), promotion = move_promotion(move);
    // A promotion must come from a pawn, with a type code between BISHOP and QUEEN.
    if (promotion != 0 && (type != PAWN || promotion < BISHOP || promotion > QUEEN)) return false;
    if (is_en_passant(move) && (type != PAWN || !is_capture(move))) return false;
    // The castling bit appears only in the four fixed castling words.
    if (is_castling(move) && move != WHITE_SHORT_CASTLING && move != WHITE_LONG_CASTLING &&
        move != BLACK_SHORT_CASTLING && move != BLACK_LONG_CASTLING)
        return false;
    return true;
}

bool one_file_beside(int from, int to) {
    // Comparing files catches a wrap from the h-file to the a-file of the next row, which a plain
    // index difference of 7 or 9 would not.
    const int difference = from % 8 - to % 8;
    return difference == 1 || difference == -1;
}

int white_pawn_valid(const Position& p, Move move, int from, int to) {
    const bool promotion_given = move_promotion(move) != 0;
    const bool last_rank = to < 8;
    const bool capture = is_capture(move);
    // A single push must give a promotion exactly when it reaches rank 8, i.e. when to < 8.
    if (!capture && to == from - 8 && p.board[to] == 0 && promotion_given == last_rank) return 1;
    if (!capture && to == from - 16 && !promotion_given && p.board[from - 8] == 0 && p.board[to] == 0) return 1;
    const bool diagonal = to / 8 == from / 8 - 1 && one_file_beside(from, to);
    if (!diagonal) return 0;
    // The en-passant square must be the position's ep_square, with a black pawn (code -1) on the
    // square behind it.
    if (is_en_passant(move)) return to == p.ep_square && to + 8 < 64 && p.board[to + 8] == -1;
    return p.board[to] < 0 && capture && promotion_given == last_rank;
}

int black_pawn_valid(const Position& p, Move move, int from, int to) {
    const bool promotion_given = move_promotion(move) != 0;
    const bool last_rank = to > 55;
    const bool capture = is_capture(move);
    if (!capture && to == from + 8 && p.board[to] == 0 && promotion_given == last_rank) return 1;
    if (!capture && to == from + 16 && !promotion_given && p.board[from + 8] == 0 && p.board[to] == 0) return 1;
    const bool diagonal = to / 8 == from / 8 + 1 && one_file_beside(from, to);
    if (!diagonal) return 0;
    if (is_en_passant(move)) return to == p.ep_square && to - 8 >= 0 && p.board[to - 8] == 1;
    return p.board[to] > 0 && capture && promotion_given == last_rank;
}

// The generator's castling conditions; 0 when the move is not castling's to-square.
int castling_valid(const Position& p, int to) {
    if (p.side_to_move == WHITE) {
        if (to == G1) return (p.castling & WHITE_SHORT) && p.board[F1] == 0 && p.board[G1] == 0 && !is_attacked(p, F1, BLACK);
        if (to == C1)
            return (p.castling & WHITE_LONG) && p.board[D1] == 0 && p.board[C1] == 0 && p.board[B1] == 0 &&
                   !is_attacked(p, D1, BLACK);
        return 0;
    }
    if (to == G8) return (p.castling & BLACK_SHORT) && p.board[F8] == 0 && p.board[G8] == 0 && !is_attacked(p, F8, WHITE);
    if (to == C8)
        return (p.castling & BLACK_LONG) && p.board[D8] == 0 && p.board[C8] == 0 && p.board[B8] == 0 &&
               !is_attacked(p, D8, WHITE);
    return 0;
}

}  // namespace

int is_move_valid(const Position& p, Move move) {
    // A Chess960 castling is accepted only when it equals, word for word, one the generator gives,
    // and the generator gives only legal castlings.
    if (p.chess960 && is_castling(move)) {
        MoveEntry castles[2];
        const MoveEntry* const end = generate_castling(castles, p);
        for (const MoveEntry* c = castles; c != end; ++c)
            if (c->move == move) return 1;
        return 0;
    }
    if (!well_formed(move)) return 0;
    const int from = move_from(move), to = move_to(move), type = move_piece(move);
    const bool white = p.side_to_move == WHITE;

    // 1. An own piece of the move's type on the from-square.
    if (type == 0 || p.board[from] != (white ? type : -type)) return 0;

    // 2. Castling, when the king stands unattacked on its square; otherwise the
    //    word is judged as a king step, which a two-square move never is.
    if (is_castling(move)) {
        const int home = white ? E1 : E8;
        // A king in check, or off its home square, skips castling and is judged as a king step
        // below.
        if (from == home && !is_attacked(p, home, 1 - p.side_to_move)) return castling_valid(p, to);
    }

    // 3-4. Pawns.
    if (type == PAWN) return white ? white_pawn_valid(p, move, from, to) : black_pawn_valid(p, move, from, to);

    // 5. Other pieces: the capture bit must match the target, and the target must
    //    lie in the piece's attack set under the current occupancy.
    const int target = p.board[to];
    // The capture bit must agree with the target: an enemy piece when set, an empty square when
    // clear.
    if (is_capture(move)) {
        if (target == 0 || (target > 0) == white) return 0;
    } else if (target != 0) {
        return 0;
    }
    Bitboard reach = 0;
    switch (type) {
        case KNIGHT: reach = knight_attacks[from]; break;
        case KING: reach = king_attacks[from]; break;
        case BISHOP: reach = bishop_attacks(p, from); break;
        case ROOK: reach = rook_attacks(p, from); break;
        case QUEEN: reach = queen_attacks(p, from); break;
        // Pawns returned earlier, so any other code is refused.
        default: return 0;
    }
    // Slider reach uses the current occupancy, so a blocked line rejects the move.
    return (reach & square_mask[to]) != 0;
}
