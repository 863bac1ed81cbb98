// SPDX-License-Identifier: GPL-3.0-or-later
#include "moves/move.h"

MoveEntry move_stack[MOVE_STACK_SIZE];
MoveEntry* ply_moves[MAX_PLY + 1];
int32_t piece_value_table[13];

const HistoryTable no_history = {};

void init_piece_values() {
    constexpr int32_t by_type[7] = {0, 100, 400, 400, 600, 1000, 0};
    // Codes -6 to 6 map to indices 0 to 12, and both signs share one value: code -4 gives 600.
    for (int code = -6; code <= 6; ++code) piece_value_table[code + 6] = by_type[code < 0 ? -code : code];
}
