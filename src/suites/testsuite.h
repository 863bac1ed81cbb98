// SPDX-License-Identifier: GPL-3.0-or-later
// The test-suite runner: searches every position of an EPD-like file for a fixed
// time and counts the engine's move right when it is one of the listed best moves.
//
// A line is the four FEN fields followed by EPD operations ("opcode operands;"),
// of which only the best-move operation "bm" is read, wherever it stands. Lines
// of up to MAX_SUITE_LINE characters are read whole; a longer one is reported
// and skipped. Blank lines are passed over; a line whose position is refused, or
// which lists no best move, is reported and not counted.
#pragma once

#include <cstddef>

#include "moves/move.h"

// Most best moves kept for one line.
constexpr int MAX_BEST_MOVES = 5;

// The longest suite line read, line end included: a position with any sensible
// list of operations fits many times over.
constexpr size_t MAX_SUITE_LINE = 65536;

// Allocates the transposition tables, turns the book off and runs every line of
// the file: position banner and board, a search of fixed_move_time (1000 ms when
// none is set) on empty tables, "right! " or "wrong. " with the running score,
// then the summary. A best move that does not parse ends the process with exit
// status 1.
void run_test_suite(const char* path);

// Reads the best-move operation from the text after the four FEN fields into
// list (room for MAX_BEST_MOVES moves), parsing each move against game_position:
// the tokens after "bm" up to the one closed by ";", at most five kept. Returns
// the number stored, or 0 when the list is not closed by ";" (the moves stored
// before stay in the list) or when the text has no "bm" operation. A move that
// does not parse ends the process with exit status 1.
int GetMoves(const char* text, Move* list);

// GetMoves without the fatal end: a move that does not parse stops the reading
// with 0 and sets `unreadable` (the moves before it stay in the list). Tests and
// fuzzers read arbitrary lines through it.
int read_best_moves(const char* text, Move* list, bool& unreadable);
