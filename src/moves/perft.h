// Perft: the number of leaves of the legal move tree to a fixed depth.
#pragma once

#include <cstdint>

#include "board/position.h"

// Generates the legal moves at ply_moves[ply]; a depth of 1 or less counts them
// without making them, deeper depths make each and recurse. The position is the
// same again on return. Needs ply + depth within the per-ply storage
// (ply + depth <= MAX_PLY).
uint64_t perft(Position& position, int depth, int ply);
