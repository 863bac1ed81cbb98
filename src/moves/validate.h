// SPDX-License-Identifier: GPL-3.0-or-later
// Validation of stored moves (principal variation, hash moves, killers, the
// move to ponder on): could the generator have produced this word here?
#pragma once

#include "board/position.h"
#include "moves/move.h"

// 1 when the move is pseudo-legal in the position (whether it leaves the own king
// attacked is the caller's test), 0 otherwise. The word 0 is never valid, nor is
// a word whose fields no generator writes (high bits, a promotion on a non-pawn
// move or a push without a promotion onto the last rank, stray flags).
int is_move_valid(const Position& position, Move move);
