// SPDX-License-Identifier: GPL-3.0-or-later
#include "moves/perft.h"

#include "board/make_move.h"
#include "moves/movegen.h"

uint64_t perft(Position& position, int depth, int ply) {
    // The moves of the last ply are counted, neither written nor made.
    if (depth <= 1) return static_cast<uint64_t>(count_legal_moves(position));
    MoveEntry* const first = ply_moves[ply];
    MoveEntry* const last = generate_legal_moves(first, position);
    ply_moves[ply + 1] = last;
    uint64_t leaves = 0;
    for (MoveEntry* entry = first; entry != last; ++entry) {
        make_move(position, entry->move);
        leaves += perft(position, depth - 1, ply + 1);
        Unmake(position);
    }
    return leaves;
}
