// SPDX-License-Identifier: GPL-3.0-or-later
// Per-search statistics: node counts, the clock reference, the flag that selects
// the hard time limit, and counters of the table, cut-offs, extensions and
// pruning. Counters are 64-bit so that an analysis of hours never wraps.
//
// Each search thread keeps its own record. While a search runs, the main
// thread reads the node counts of the helpers for its thinking lines, so those
// two are raised and read whole (count_node, read_node_count); when the
// helpers have stopped, their counters are added into the main thread's record.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"

struct SearchStats {
    uint64_t nodes;              // node search and root search
    uint64_t qnodes;             // quiescence search
    int64_t start_time;          // read_clock() when the search started
    uint32_t nodes_since_check;  // nodes of either kind since the last clock check
    int32_t failed_low;          // the latest root search of this iteration failed low
    uint64_t hash_probes;
    uint64_t hash_hits;
    uint64_t hash_fail_highs;
    uint64_t hash_fail_lows;
    uint64_t hash_exact;
    uint64_t fail_highs;
    uint64_t fail_highs_first;
    uint64_t qsearch_prunes;
    uint64_t pp_extensions;
    uint64_t recapture_extensions;
    uint64_t single_reply_extensions;
    uint64_t check_extensions;
    int32_t pv_depth;    // iteration in which the root's best line last changed
    int32_t pv_max_ply;  // deepest ply of the root move search that changed it
    int32_t sel_depth;   // deepest ply any root move search has reached
};

// One more node in a node counter (nodes or qnodes). Only the owning thread
// raises it, so a plain add suffices; the load and store are whole words for
// the threads that read it meanwhile.
inline void count_node(uint64_t& counter) {
    std::atomic_ref<uint64_t> word(counter);
    word.store(word.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
inline uint64_t read_node_count(const uint64_t& counter) {
    return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(counter)).load(std::memory_order_relaxed);
}

// The fail-low flag, which the helpers read in the main thread's record for the
// time limit in force: written and read whole, as the node counts are.
inline void set_failed_low(SearchStats& stats, int32_t value) {
    std::atomic_ref<int32_t>(stats.failed_low).store(value, std::memory_order_relaxed);
}
inline int32_t read_failed_low(const SearchStats& stats) {
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(stats.failed_low)).load(std::memory_order_relaxed);
}

// Every field 0 except start_time = read_clock().
void clear_search_stats(SearchStats& stats);

// The statistics block at level 1 and, on a chess server outside pondering and
// analysis, a one-line summary for the server on standard output. position is
// the root position; score the score of the root's best line.
void print_search_stats(Position& position, const SearchStats& stats, int32_t score);

// Adds the counters of a helper's search (nodes, table, cut-offs, extensions,
// prunes) into the main thread's record; the clock, the fail-low flag and the
// principal-variation depths stay the main thread's.
void add_search_counters(SearchStats& total, const SearchStats& helper);
