// SPDX-License-Identifier: GPL-3.0-or-later
// The board record, its set-up from FEN text and its derived fields.
//
// A Position is a plain value: it owns no memory and is copied field by field.
// Invariants (settspos establishes them; make_move and Unmake keep them):
// - each piece bitboard holds exactly the squares whose board entry has its code;
//   the king-square fields hold the squares of 6 and -6;
// - white_pieces / black_pieces are the unions of each side's pieces, king
//   included; occupied is their union;
// - the material sums (psq_mg and psq_eg among them) and hash_key equal what
//   compute_material and compute_hash_key give;
// - game_stage is compute_game_stage as of the set-up or the last capture made or
//   unmade, so it may lag behind the board.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/bittables.h"

struct UndoRecord;

// Squares by name, a8 = 0 ... h1 = 63.
enum Square : int {
    A8 = 0, B8, C8, D8, E8, F8, G8, H8,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A1, B1, C1, D1, E1, F1, G1, H1,
    NO_SQUARE = 64
};

constexpr int WHITE = 1;
constexpr int BLACK = 0;

// Castling rights bits.
constexpr int WHITE_SHORT = 1, WHITE_LONG = 2, BLACK_SHORT = 4, BLACK_LONG = 8;

// Undo history: one record per move made since the set-up, indexed by ply_count.
// A game may reach about 11,800 plies; the search adds at most MAX_PLY on top.
constexpr int MAX_GAME_PLIES = 12000;
constexpr int MAX_UNDO = MAX_GAME_PLIES + 288;

// The process-wide history that positions use unless given another one (the
// search thread keeps its own copy, see engine/search_thread).
extern UndoRecord undo_stack[MAX_UNDO];

struct Position {
    int32_t board[64];       // piece code per square: pawn 1, bishop 2, knight 3, rook 4, queen 5, king 6, Black negative
    int32_t side_to_move;    // 1 White, 0 Black
    int32_t ep_square;       // square skipped by the last double step, 64 when none
    int32_t castling;        // WHITE_SHORT | WHITE_LONG | BLACK_SHORT | BLACK_LONG
    int32_t white_castled;   // 1 once White castled on the line since set-up
    int32_t black_castled;
    int32_t ply_count;       // moves made since set-up; the next free history record
    int32_t fifty_count;     // plies since the last capture, pawn move or castling
    int32_t white_king_square;
    int32_t black_king_square;
    int32_t white_material;  // knights, bishops, rooks and queens
    int32_t black_material;
    uint64_t hash_key;
    Bitboard white_pawns, black_pawns, white_knights, black_knights, white_bishops, black_bishops;
    Bitboard white_rooks, black_rooks, white_queens, black_queens;
    Bitboard white_pieces;
    Bitboard black_pieces;
    Bitboard occupied;
    int32_t game_stage;      // 0 opening, 1 middlegame, 2 late middlegame, 3 endgame
    // The modern evaluation's material and square values with its built-in
    // weights, White's sum less Black's, middlegame and endgame
    // (eval/modern/modern_psq.h); the classic evaluation does not read them.
    int32_t psq_mg, psq_eg;
    // Chess960: castling takes any rook of the first rank that holds a right;
    // the castling move is written as the king taking that rook. Set before
    // settspos, which keeps it.
    int32_t chess960 = 0;
    // The rook of each right by its bit index (white short, white long, black
    // short, black long); NO_SQUARE where the right was never held. Chess960 only.
    int8_t castle_rook[4] = {NO_SQUARE, NO_SQUARE, NO_SQUARE, NO_SQUARE};
    // How the castling field was written: 0 with KQkq (X-FEN), 1 with file letters
    // alone (Shredder-FEN). write_fen writes it back the same way.
    int32_t castling_letters = 0;
    // The history this position's moves are recorded in; a copy continues its
    // source's history at the same ply_count.
    UndoRecord* history = undo_stack;
};

// Sets the position from FEN text (placement, side, castling, en passant; the
// counters are ignored). Returns the rest of the text after the blank that ends
// the en-passant field (the empty rest when nothing follows), pointing into the
// given text; null on failure, with a message at level 1 and the position
// exactly as it was. Refused: a placement that does not name 64 squares, a side
// without exactly one king or with more than sixteen pieces, and a position in
// which the side to move could take the other king. An en-passant square
// is kept only where a double step can just have made it; a castling right only
// where its king and rook stand on their home squares.
const char* settspos(Position& position, const char* text);

// The fields after the placement of a FEN that settspos has set `placed` from,
// checked as settspos does not (it keeps what it can use): the side is "w" or
// "b"; castling is "-" or letters of KQkq, each at most once and in that
// order, each with its king and rook on their home squares; en passant is "-"
// or a square of rank 3 or 6; the halfmove clock and the move number, where
// given, are numbers. False with the reason written into `reason` when a field
// is not so.
bool check_fen_fields(const char* text, const Position& placed, char* reason, size_t reason_size);

// The index of a castling right's bit (WHITE_SHORT 0 ... BLACK_LONG 3).
constexpr int castle_index(int right) { return right == WHITE_SHORT ? 0 : right == WHITE_LONG ? 1 : right == BLACK_SHORT ? 2 : 3; }

// Reads one letter of a castling field as a Chess960 position gives it: K, Q, k
// or q for the outermost rook of that side of its king, a file letter (A-H
// White, a-h Black) for the rook on that file. Sets the right's bit and the
// rook's square; false when the letter names no rook of the king's first rank.
bool read_castling_letter(const Position& position, char letter, int& right, int& rook_square);

// Writes the position as FEN (all six fields; the halfmove clock is the
// fifty-move count, the move number counts from 1 at the set-up). A Chess960
// position's castling field takes the form it was read in: file letters, or
// KQkq with a file letter for a rook that is not the outermost one. Returns
// false (buffer holding the empty text) when the buffer is too small; 100
// characters are always enough.
bool write_fen(const Position& position, char* buffer, size_t buffer_size);

void compute_occupancy(Position& position);
void compute_material(Position& position);
int32_t compute_game_stage(const Position& position);
void copy_position(const Position& source, Position& destination);

// Whether every derived field agrees with the board: bitboards, occupancies,
// king squares, material sums (the modern square sums too) and the hash key
// (game_stage may lag by design).
bool position_is_consistent(const Position& position);

// The bitboard of a piece code (pawn to queen, either colour); null for kings and
// the empty code, which have none.
namespace position_detail {
using PieceMember = Bitboard Position::*;
inline constexpr PieceMember piece_members[13] = {
    nullptr,                  &Position::black_queens, &Position::black_rooks,   &Position::black_knights,
    &Position::black_bishops, &Position::black_pawns,  nullptr,                  &Position::white_pawns,
    &Position::white_bishops, &Position::white_knights, &Position::white_rooks,  &Position::white_queens,
    nullptr};
}  // namespace position_detail

inline Bitboard* piece_bitboard(Position& position, int code) {
    const position_detail::PieceMember member = position_detail::piece_members[code + 6];
    return member ? &(position.*member) : nullptr;
}

// The same for a code known to be a pawn, knight, bishop, rook or queen.
inline Bitboard& pieces_of(Position& position, int code) { return position.*position_detail::piece_members[code + 6]; }

inline int king_square(const Position& position, int side) {
    return side == WHITE ? position.white_king_square : position.black_king_square;
}

inline Bitboard rook_attacks(const Position& position, int s) { return rook_lookup(s, position.occupied); }

inline Bitboard bishop_attacks(const Position& position, int s) { return bishop_lookup(s, position.occupied); }

inline Bitboard queen_attacks(const Position& position, int s) {
    return bishop_attacks(position, s) | rook_attacks(position, s);
}

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0";
