// SPDX-License-Identifier: GPL-3.0-or-later
// Perft: the number of leaves of the legal move tree to a fixed depth.
#pragma once

#include <cstdint>

#include "board/position.h"

// A depth of 1 or less counts the legal moves without writing or making them;
// deeper depths generate them at ply_moves[ply], make each and recurse. The position is the
// same again on return. Needs ply + depth within the per-ply storage
// (ply + depth <= MAX_PLY).
uint64_t perft(Position& position, int depth, int ply);
