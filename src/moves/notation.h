// SPDX-License-Identifier: GPL-3.0-or-later
// Move text: standard algebraic notation and the coordinate form, both ways.
#pragma once

#include <cstddef>

#include "board/position.h"
#include "moves/move.h"

constexpr size_t SAN_SIZE = 16;  // room for any SAN text ("exd8=Q+", "Qa1xh8#")

// Writes the SAN text of a legal move of the position. A piece that another of
// its kind could also bring to the square is named with its whole from-square
// ("Nb1d2"). Check and mate marks come from playing the move; the position is
// the same again on return.
void move_to_san(char* buffer, Move move, Position& position);

// move_to_san, then EngineLog(level, text).
void print_move(int level, Move move, Position& position);

// "%c%c%c%c": from-file, from-rank, to-file, to-rank, at level 0 (no promotion letter).
void print_move_coord(Move move);

// The same four characters into a buffer of at least 5.
void move_to_coord(char* buffer, Move move);

// Principal variation: a count followed by its moves.
struct PvLine {
    int32_t count;
    MoveEntry moves[MAX_PLY];
};

// The line as SAN text: a blank, each move followed by a blank, then "\n".
// Works on a copy of the position. buffer_size bounds what is written.
void pv_to_text(char* buffer, size_t buffer_size, const PvLine& pv, const Position& position);

// Reads SAN ("Nf3", "exd8=Q+", "Nbd2"), coordinate ("e2e4", "e7e8q") and castling
// ("O-O", "o-o", "0-0", and the long forms) text against the legal moves of the
// position. The move word is 0 when the text names no legal move or more than
// one. Any text is safe: only its first 79 characters are read.
MoveEntry parse_move(const char* text, Position& position);
