// SPDX-License-Identifier: GPL-3.0-or-later
// Draws and the end of the game. Inside the search one earlier occurrence of a
// position is a draw; a game result needs two (the third occurrence).
#pragma once

#include "board/position.h"
#include "moves/move.h"

// SearchResult codes.
enum SearchResult {
    RESULT_NONE = 0,
    RESULT_CHECKMATE = 1,
    RESULT_STALEMATE = 2,
    RESULT_REPETITION = 3,
    RESULT_FIFTY_MOVES = 4,
    RESULT_NO_MATERIAL = 5
};

// Earlier occurrences of the position since the last capture, pawn move or castling.
int repetition_count(const Position& position);

// A repetition, the fifty-move count at 100, or no pawns and under 600 of other
// material on each side.
int is_search_draw(const Position& position);

// No pawn, rook or queen, and either at most one knight or bishop on the board
// or only bishops, all on squares of one colour: no mate is possible.
int is_insufficient_material(const Position& position);

// The result of the position after the move (played on a copy).
int result_after_move(const Position& position, Move move);
