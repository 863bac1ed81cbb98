// SPDX-License-Identifier: GPL-3.0-or-later
// Static exchange evaluation: what the mover wins or loses if both sides go on
// capturing on the move's to-square, each with its least valuable piece and each
// free to stop. Works on the unchanged board: used pieces leave bitboard sets of
// attackers, and sliders behind them join as they are uncovered.
#pragma once

#include "board/position.h"
#include "moves/move.h"

constexpr int SEE_NO_DIRECTION = -1;

// Centipawns for the mover (positive when it comes out ahead). Only the from- and
// to-squares of the move are read; a promotion counts as a pawn move and an
// en-passant capture as taking nothing.
int32_t see_move(const Position& position, Move move);

// The first piece of the side attacking the square from the direction (a
// MailboxDirection), as a one-bit set. With the x-ray switch on, a king or
// pawn right next to the square blocks instead of attacking.
Bitboard see_scan(const Position& position, int square, int side, int xray, int direction);
// Every piece of the side attacking the square directly.
Bitboard see_attackers(const Position& position, int square, int side);
// The direction from a toward b, or SEE_NO_DIRECTION.
int see_direction(int a, int b);
// The side's slider uncovered behind the square on the line from the target.
Bitboard see_xray(const Position& position, int target, int square, int side);
// The set after the piece on the square has been used (and what it uncovered).
Bitboard see_remove_attacker(const Position& position, Bitboard set, int square, int target);
// The square of the side's cheapest piece in the set (pawns, knights, bishops,
// rooks, queens, then the king; highest square within a kind).
int see_least_valuable(const Position& position, Bitboard set, int side);
// What the side of the piece on the square gains by capturing on the target.
int32_t see_recapture(const Position& position, int square, int target, int previous, Bitboard mine, Bitboard theirs);
