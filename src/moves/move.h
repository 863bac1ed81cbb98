// SPDX-License-Identifier: GPL-3.0-or-later
// The move word, move lists, piece values, history counters and the board-edge
// test of the sliding pieces: the vocabulary every other module shares.
#pragma once

#include <cstdint>

// Move: one 32-bit word; 0 means no move. Two moves are equal exactly when their
// words are equal, so every producer builds the same bits for the same move.
//   bits  0-5   from-square
//   bits  6-11  to-square
//   bits 12-14  type of the moving piece (1 pawn, 2 bishop, 3 knight, 4 rook, 5 queen, 6 king)
//   bits 15-17  promotion type (0 none, 2 bishop, 3 knight, 4 rook, 5 queen)
//   bit  18     capture (every capture, en passant and capturing promotions included)
//   bit  19     en passant (always with the capture bit)
//   bit  20     castling (a king move e1-g1, e1-c1, e8-g8 or e8-c8)
//   bits 21-31  always 0
using Move = uint32_t;

constexpr Move MOVE_CAPTURE = 0x40000;
constexpr Move MOVE_EN_PASSANT = 0x80000;
constexpr Move MOVE_CASTLING = 0x100000;

constexpr Move WHITE_SHORT_CASTLING = 0x106FBC;  // e1-g1
constexpr Move WHITE_LONG_CASTLING = 0x106EBC;   // e1-c1
constexpr Move BLACK_SHORT_CASTLING = 0x106184;  // e8-g8
constexpr Move BLACK_LONG_CASTLING = 0x106084;   // e8-c8

enum PieceType { NO_PIECE = 0, PAWN = 1, BISHOP = 2, KNIGHT = 3, ROOK = 4, QUEEN = 5, KING = 6 };

constexpr int move_from(Move m) { return static_cast<int>(m & 0x3F); }
constexpr int move_to(Move m) { return static_cast<int>((m >> 6) & 0x3F); }
constexpr int move_piece(Move m) { return static_cast<int>((m >> 12) & 7); }
constexpr int move_promotion(Move m) { return static_cast<int>((m >> 15) & 7); }
constexpr bool is_capture(Move m) { return (m & MOVE_CAPTURE) != 0; }
constexpr bool is_en_passant(Move m) { return (m & MOVE_EN_PASSANT) != 0; }
constexpr bool is_castling(Move m) { return (m & MOVE_CASTLING) != 0; }

constexpr Move make_move_word(int from, int to, int piece, int promotion = 0, Move flags = 0) {
    return static_cast<Move>(from) | (static_cast<Move>(to) << 6) | (static_cast<Move>(piece) << 12) |
           (static_cast<Move>(promotion) << 15) | flags;
}

// One entry of a move list: the move and its ordering score. A list is a run of
// consecutive entries given by a begin pointer and an end pointer.
struct MoveEntry {
    Move move;
    int32_t score;
};

// Per-ply storage. A position with at most sixteen pieces a side (the set-up
// refuses more) has fewer than MAX_MOVES pseudo-legal moves: fifteen pieces at
// most 27 moves each, plus the king's ten.
constexpr int MAX_PLY = 100;
constexpr int MAX_MOVES = 512;
constexpr int MOVE_STACK_SIZE = (MAX_PLY + 1) * MAX_MOVES;

// Move-list storage by ply for work outside the search (console commands,
// perft). The list of ply p begins at ply_moves[p]; whoever generates it stores
// the end in ply_moves[p + 1]. One thread at a time. Every search thread keeps
// lists of the same shape in its own record (search/worker.h).
extern MoveEntry move_stack[MOVE_STACK_SIZE];
extern MoveEntry* ply_moves[MAX_PLY + 1];

// Value of a signed piece code, -6 ... 6: pawn 100, bishop 400, knight 400,
// rook 600, queen 1000, king 0. Filled at start-up.
extern int32_t piece_value_table[13];
inline int32_t piece_value(int code) { return piece_value_table[code + 6]; }
void init_piece_values();

// Quiet-move ordering counters [from][to], both colours. Every searching
// thread raises the table of its own worker record (search/worker.h) and
// clears it at the start of each search; the move generator scores quiet moves
// from the table it is given.
using HistoryTable = int32_t[64][64];

// The table of no search, all zero: the generator's scores for code that reads
// moves outside a search (notation, the command loop, the book).
extern const HistoryTable no_history;

// The board-edge test of sliding pieces: 12 rows of 10 cells, square s in cell
// 21 + 10 * (s / 8) + (s % 8); the cells of rows 2-9, columns 1-8 are on the board.
namespace move_detail {
struct Mailbox {
    bool on_board[120];
};
constexpr Mailbox make_mailbox() {
    Mailbox m{};
    for (int cell = 0; cell < 120; ++cell) {
        const int row = cell / 10, column = cell % 10;
        m.on_board[cell] = row >= 2 && row <= 9 && column >= 1 && column <= 8;
    }
    return m;
}
inline constexpr Mailbox mailbox_cells = make_mailbox();
}  // namespace move_detail

constexpr int mailbox_cell(int square) { return 21 + 10 * (square / 8) + square % 8; }
constexpr bool mailbox_on_board(int cell) { return cell >= 0 && cell < 120 && move_detail::mailbox_cells.on_board[cell]; }

enum MailboxDirection { UP_LEFT, UP, UP_RIGHT, RIGHT, DOWN_RIGHT, DOWN, DOWN_LEFT, LEFT };
constexpr int mailbox_offset[8] = {-11, -10, -9, 1, 11, 10, 9, -1};
constexpr int square_step[8] = {-9, -8, -7, 1, 9, 8, 7, -1};

// Squares are written as a file letter and a rank digit.
constexpr char file_letter(int square) { return static_cast<char>('a' + square % 8); }
constexpr char rank_digit(int square) { return static_cast<char>('8' - square / 8); }
