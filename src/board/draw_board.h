// SPDX-License-Identifier: GPL-3.0-or-later
// The board as a text diagram, with the side to move, the en-passant square and
// the castling rights beside ranks 6, 5 and 4. Everything goes through EngineLog
// at level 0.
#pragma once

#include "board/position.h"

void draw_board(const Position& position);
