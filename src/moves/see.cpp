// SPDX-License-Identifier: GPL-3.0-or-later
#include "moves/see.h"

namespace {

inline bool diagonal(int direction) {
    return direction == UP_LEFT || direction == UP_RIGHT || direction == DOWN_RIGHT || direction == DOWN_LEFT;
}

// Empty squares, code 0, count as BLACK, so callers pass occupied squares only.
inline int side_of(int code) { return code > 0 ? WHITE : BLACK; }

// The direction from a toward b by table: the exchange asks it for every piece
// it takes off a line.
constexpr int direction_between(int a, int b) {
    if (a == b) return SEE_NO_DIRECTION;
    // A positive row difference means b has the higher index, i.e. lies further toward rank 1. For
    // example, 36 to 45 gives rows 1 and files 1, which is DOWN_RIGHT.
    const int rows = b / 8 - a / 8, files = b % 8 - a % 8;
    if (rows == 0) return files > 0 ? RIGHT : LEFT;
    if (files == 0) return rows > 0 ? DOWN : UP;
    if (rows == files) return rows > 0 ? DOWN_RIGHT : UP_LEFT;
    if (rows == -files) return rows > 0 ? DOWN_LEFT : UP_RIGHT;
    // Squares on no common rank, file or diagonal, such as a knight's offset, get no direction.
    return SEE_NO_DIRECTION;
}

struct DirectionTable {
    int8_t between[64][64];
};
constexpr DirectionTable make_direction_table() {
    DirectionTable t{};
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) t.between[a][b] = static_cast<int8_t>(direction_between(a, b));
    return t;
}
// The table is computed at compile time; int8_t holds -1 up to the eight directions.
constexpr DirectionTable direction_table = make_direction_table();

// The side's direct attackers of the square, given the square's slider attack
// sets (shared by both sides).
inline Bitboard attackers_with(const Position& p, int square, int side, Bitboard diagonal_attacks,
                               Bitboard straight_attacks) {
    const bool white = side == WHITE;
    const Bitboard queens = white ? p.white_queens : p.black_queens;
    const Bitboard diagonal = (white ? p.white_bishops : p.black_bishops) | queens;
    const Bitboard straight = (white ? p.white_rooks : p.black_rooks) | queens;
    Bitboard set = (white ? p.white_knights : p.black_knights) & knight_attacks[square];
    // A white pawn attacks the square from the squares a black pawn standing on it would attack,
    // hence the crossed tables.
    set |= (white ? p.white_pawns & pawn_attacks_black[square] : p.black_pawns & pawn_attacks_white[square]);
    // The king counts only when it is adjacent to the square.
    set |= king_attacks[square] & square_mask[king_square(p, side)];
    // The slider sets depend only on occupancy, so see_move computes them once and uses them for
    // both sides.
    return set | (diagonal_attacks & diagonal) | (straight_attacks & straight);
}

}  // namespace

Bitboard see_scan(const Position& p, int square, int side, int xray, int direction) {
    const int sign = side == WHITE ? 1 : -1;
    // A pawn attacks from the squares diagonally behind its target.
    const bool pawn_direction = side == WHITE ? (direction == DOWN_LEFT || direction == DOWN_RIGHT)
                                              : (direction == UP_LEFT || direction == UP_RIGHT);
    const int slider = diagonal(direction) ? BISHOP : ROOK;
    int cell = mailbox_cell(square);
    int target = square;
    // Walks two coordinates in step: the mailbox cell detects the edge, and the board index reads
    // the piece. The first occupied square decides the result.
    for (bool first = true;; first = false) {
        cell += mailbox_offset[direction];
        target += square_step[direction];
        if (!mailbox_on_board(cell)) return 0;
        const int code = p.board[target];
        if (code == 0) continue;
        // A king, or a pawn on its attacking diagonal, attacks only from the first step. In x-ray
        // mode it blocks the line instead, giving 0.
        if (first && (code == sign * KING || (code == sign * PAWN && pawn_direction)))
            return xray ? 0 : square_mask[target];
        // A matching slider counts at any distance; any other piece blocks the line.
        if (code == sign * slider || code == sign * QUEEN) return square_mask[target];
        return 0;
    }
}

// The union of see_scan over the eight directions, taken from the attack sets:
// a slider counts when it is the first piece on its line, a king or pawn when it
// stands right next to the square on a line it attacks along.
Bitboard see_attackers(const Position& p, int square, int side) {
    return attackers_with(p, square, side, bishop_attacks(p, square), rook_attacks(p, square));
}

// Both squares must be in 0..63, since the table has no bounds check.
int see_direction(int a, int b) { return direction_table.between[a][b]; }

Bitboard see_xray(const Position& p, int target, int square, int side) {
    // The ray_mask direction of each MailboxDirection.
    static constexpr int ray_of[8] = {NORTH_WEST, NORTH, NORTH_EAST, EAST, SOUTH_EAST, SOUTH, SOUTH_WEST, WEST};
    const int direction = see_direction(target, square);
    if (direction == SEE_NO_DIRECTION) return 0;
    // The first piece beyond the square on the line: the scan's stopping point.
    const bool diagonal_line = diagonal(direction);
    // The slider attacks from the used square, cut to the ray pointing away from the target and to
    // occupied squares, leave exactly the first piece beyond it. That piece is returned only if it
    // is the side's queen or matching slider.
    const Bitboard line = (diagonal_line ? bishop_attacks(p, square) : rook_attacks(p, square)) &
                          ray_mask[square][ray_of[direction]] & p.occupied;
    if (line == 0) return 0;
    const bool white = side == WHITE;
    const Bitboard sliders = (white ? p.white_queens : p.black_queens) |
                             (diagonal_line ? (white ? p.white_bishops : p.black_bishops)
                                            : (white ? p.white_rooks : p.black_rooks));
    return line & sliders;
}

Bitboard see_remove_attacker(const Position& p, Bitboard set, int square, int target) {
    set &= ~square_mask[square];
    const int code = p.board[square];
    const int type = code < 0 ? -code : code;
    // A knight never stands on a line with a target it attacks, so nothing lies behind it to
    // uncover. Kings are also taken out without a look behind.
    if (type != KNIGHT && type != KING) set |= see_xray(p, target, square, side_of(code));
    return set;
}

int see_least_valuable(const Position& p, Bitboard set, int side) {
    const bool white = side == WHITE;
    const Bitboard groups[5] = {white ? p.white_pawns : p.black_pawns, white ? p.white_knights : p.black_knights,
                                white ? p.white_bishops : p.black_bishops, white ? p.white_rooks : p.black_rooks,
                                white ? p.white_queens : p.black_queens};
    for (Bitboard group : groups)
        if (const Bitboard members = group & set) return msb_index(members) - 1;
    const int king = king_square(p, side);
    return (set & square_mask[king]) ? king : 0;
}

// Negamax over the exchange. The piece on `square` takes the one on `previous`, worth `gain`, and
// the other side's best reply is subtracted. The mine and theirs sets swap roles at each level.
int32_t see_recapture(const Position& p, int square, int target, int previous, Bitboard mine, Bitboard theirs) {
    const int32_t gain = piece_value(p.board[previous]);
    const int other = 1 - side_of(p.board[square]);
    // Sliders of the other side lined up behind the capturer join once it has moved onto the
    // target.
    theirs |= see_xray(p, target, square, other);
    if (theirs == 0) return gain;
    const Bitboard mine_after = see_remove_attacker(p, mine, square, target);
    const int next = see_least_valuable(p, theirs, other);
    const int32_t reply = see_recapture(p, next, target, square, theirs, mine_after);
    // The capturer may decline to take, so a losing exchange counts as 0 instead of going
    // negative.
    return gain - reply > 0 ? gain - reply : 0;
}

int32_t see_move(const Position& p, Move move) {
    const int from = move_from(move), to = move_to(move);
    const int mover = side_of(p.board[from]), other = 1 - mover;
    // An empty to-square, such as an en-passant target, gives 0.
    const int32_t gain = piece_value(p.board[to]);
    const Bitboard diagonal_attacks = bishop_attacks(p, to), straight_attacks = rook_attacks(p, to);
    const Bitboard mine = attackers_with(p, to, mover, diagonal_attacks, straight_attacks);
    const Bitboard theirs =
        attackers_with(p, to, other, diagonal_attacks, straight_attacks) | see_xray(p, to, from, other);
    if (theirs == 0) return gain;
    const int next = see_least_valuable(p, theirs, other);
    const Bitboard mine_after = see_remove_attacker(p, mine, from, to);
    // The mover has already committed, so this total is not clamped. For example, with a pawn
    // worth 100 and a rook 500, a rook taking a pawn defended once gives 100 - 500 = -400.
    return gain - see_recapture(p, next, to, from, theirs, mine_after);
}
