// SPDX-License-Identifier: GPL-3.0-or-later
// The modern search's exchange test: whether a move wins at least `threshold`
// (centipawns for the mover) when both sides then go on capturing on its
// to-square with their cheapest piece, each free to stop. Pins are ignored;
// sliders behind a capturer join as it leaves. Quiet moves and castling work
// too (a quiet move captures nothing).
#pragma once

#include <cstdint>

#include "board/position.h"
#include "moves/move.h"

bool modern_see_at_least(const Position& position, Move move, int32_t threshold);
