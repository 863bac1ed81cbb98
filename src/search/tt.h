// SPDX-License-Identifier: GPL-3.0-or-later
// The transposition tables: an always-replace table (0) and a depth-preferred
// table (1) of equal size, indexed by the low bits of the hash key. A result
// only displaces table 1's entry when it is at least as deep; the displaced entry
// moves to table 0 when it is deeper than table 0's. Entries persist across
// searches and games; only the test-suite runner clears them.
//
// Every search thread reads and writes the tables at once, without locks. Each
// slot is two 64-bit words, each read and written whole (relaxed atomics):
// the packed fields, and the key mixed with them. A slot whose words come from
// two different writes does not give back its key, so a probe never hands a
// node the fields of another position. Moves taken from the tables are still
// checked against the position before they are played (search/ordering).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "moves/move.h"

// The fields of one result, as a probe gives them back:
//   key    the full 64-bit key of the position
//   depth  remaining depth in whole plies; 99999 for a mate bound valid at any depth
//   score  mate scores of exact entries are stored relative to the stored node
//   bound  1 lower, 2 upper, 3 exact, 0 empty
//   move   the move that failed high or the best move of an exact result; 0 otherwise
struct HashEntry {
    uint64_t key;
    int32_t depth;
    int32_t score;
    int32_t bound;
    Move move;
};

// One slot as stored (16 bytes):
//   data   bits 0-20 move, 21-22 bound, 23-39 depth (0 to 131071), 40-63 score
//          (two's complement, -8388608 to 8388607)
//   check  key ^ data
// An empty slot is all zero: a key of 0 then finds an entry whose bound and
// move are 0, which never cuts off and offers no move.
struct HashSlot {
    uint64_t check;
    uint64_t data;
};

enum HashBound { BOUND_NONE = 0, BOUND_LOWER = 1, BOUND_UPPER = 2, BOUND_EXACT = 3 };
constexpr int32_t MATE_BOUND = 49700;     // scores this large in size are mate scores
constexpr int32_t MATE_DEPTH = 99999;     // a stored mate bound holds at any depth

// The packed word of a result and the fields back from it. Depths are kept
// within 0 to MATE_DEPTH (the search stores 1 to 99 plies, or MATE_DEPTH).
constexpr uint64_t pack_hash_data(int32_t depth, int32_t score, int32_t bound, Move move) {
    const uint64_t plies = static_cast<uint64_t>(depth < 0 ? 0 : depth > MATE_DEPTH ? MATE_DEPTH : depth);
    return (move & 0x1FFFFFu) | (static_cast<uint64_t>(bound & 3) << 21) | (plies << 23) |
           (static_cast<uint64_t>(static_cast<uint32_t>(score) & 0xFFFFFFu) << 40);
}
constexpr int32_t hash_data_depth(uint64_t data) { return static_cast<int32_t>((data >> 23) & 0x1FFFF); }
constexpr HashEntry unpack_hash_data(uint64_t key, uint64_t data) {
    return {key, hash_data_depth(data), static_cast<int32_t>(static_cast<int64_t>(data) >> 40),
            static_cast<int32_t>((data >> 21) & 3), static_cast<Move>(data & 0x1FFFFF)};
}

struct TransTable {
    HashSlot* tables[2];    // 0 always-replace, 1 depth-preferred
    uint64_t entry_count;   // room in each table
    uint64_t slot_count;    // slots in use: a power of two
    uint64_t slot_mask;
};

extern TransTable trans_table;

// Sizes both tables from hash_size (entry_count = hash_size / 48, slot_count the
// largest power of two below it) and prints the sizing line at level 1. A size
// that cannot be allocated is halved until one can, and the engine says so.
// Both tables start empty, their memory committed before any search. No
// search may run meanwhile.
void allocate_trans_table();
// Releases both tables (no search may run).
void free_trans_table();
// Empties the first entry_count entries of both tables (no search may run).
void clear_hash_tables();

// How full the tables are, in thousandths: the share of used slots among the
// first thousand of each table (all of them in smaller tables). Entries never
// leave the tables, so this only grows until the tables are cleared.
int hash_full_permille();

// Fills `entry` from the table's slot and returns true when the slot holds the
// key; false otherwise.
bool probe_trans_table(uint64_t key, int table, HashEntry& entry);

void store_upper_bound(uint64_t key, int32_t score, int32_t plies);
void store_lower_bound(uint64_t key, Move move, int32_t score, int32_t plies);
void store_exact(uint64_t key, Move move, int32_t score, int32_t plies, int32_t ply);

// Starts loading the slot of a key into the cache (both tables), ahead of the
// probe of the node about to be searched.
inline void prefetch_trans_table(uint64_t key) {
    const uint64_t slot = key & trans_table.slot_mask;
    __builtin_prefetch(&trans_table.tables[1][slot]);
    __builtin_prefetch(&trans_table.tables[0][slot]);
}

// An exact entry's score seen from a node at the given ply.
inline int32_t score_from_table(int32_t score, int32_t ply) {
    if (score >= MATE_BOUND) return score - ply;
    if (score <= -MATE_BOUND) return score + ply;
    return score;
}
