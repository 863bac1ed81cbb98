// The transposition tables: an always-replace table (0) and a depth-preferred
// table (1) of equal size, indexed by the low bits of the hash key. A result
// only displaces table 1's entry when it is at least as deep; the displaced entry
// moves to table 0 when it is deeper than table 0's. Entries persist across
// searches and games; only the test-suite runner clears them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "moves/move.h"

// One slot (24 bytes):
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

enum HashBound { BOUND_NONE = 0, BOUND_LOWER = 1, BOUND_UPPER = 2, BOUND_EXACT = 3 };
constexpr int32_t MATE_BOUND = 49700;     // scores this large in size are mate scores
constexpr int32_t MATE_DEPTH = 99999;     // a stored mate bound holds at any depth

struct TransTable {
    HashEntry* tables[2];   // 0 always-replace, 1 depth-preferred
    uint64_t entry_count;   // room in each table
    uint64_t slot_count;    // slots in use: a power of two
    uint64_t slot_mask;
};

extern TransTable trans_table;

// Sizes both tables from hash_size (entry_count = hash_size / 48, slot_count the
// largest power of two below it) and prints the sizing line at level 1. A size
// that cannot be allocated is halved until one can, and the engine says so.
// Both tables start empty, their memory committed before any search.
void allocate_trans_table();
// Releases both tables.
void free_trans_table();
// Empties the first entry_count entries of both tables.
void clear_hash_tables();

// How full the tables are, in thousandths: the share of used slots among the
// first thousand of each table (all of them in smaller tables). Entries never
// leave the tables, so this only grows until the tables are cleared.
int hash_full_permille();

// The entry in the table's slot when its key equals the key, else null.
HashEntry* probe_trans_table(uint64_t key, int table);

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
