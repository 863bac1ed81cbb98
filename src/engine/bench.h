// SPDX-License-Identifier: GPL-3.0-or-later
// The bench command: a fixed set of positions searched to a fixed depth from a
// fresh state. Its node total is the engine's behaviour signature: a change
// that only makes the engine faster leaves it unchanged.
#pragma once

#include <cstdint>

constexpr int BENCH_DEFAULT_DEPTH = 8;
// The table size changes which results collide, so the bench fixes it.
constexpr int32_t BENCH_HASH_BYTES = 16 * 1048576;

// Searches every bench position to the depth with the book off, the clock off,
// tables of BENCH_HASH_BYTES, and the tables, killers and history cleared
// before each. Prints each best move,
// then "Nodes searched: N" and "Nodes/second: N". Returns the node total.
uint64_t run_bench(int depth);

// The bench positions (FEN).
extern const char* const bench_positions[];
extern const int bench_position_count;
