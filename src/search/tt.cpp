// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/tt.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "app/log.h"
#include "engine/game_state.h"

TransTable trans_table = {{nullptr, nullptr}, 0, 0, 0};

namespace {

constexpr size_t HUGE_PAGE = size_t{2} << 20;

// Each table's whole mapping, for giving it back.
struct TableMapping {
    void* base = nullptr;
    size_t length = 0;
};
TableMapping mappings[2];

// Zeroed memory straight from the kernel, the table starting on a 2 MB boundary
// with huge pages asked for (advice only): probes, which land anywhere in the
// table, then seldom miss the address-translation cache. The pages are
// committed at allocation (see allocate_trans_table).
HashSlot* map_table(TableMapping& mapping, size_t size) {
    const size_t length = size + HUGE_PAGE;
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    mapping = {base, length};
    const uintptr_t start = (reinterpret_cast<uintptr_t>(base) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    if (size >= HUGE_PAGE) madvise(reinterpret_cast<void*>(start), size / HUGE_PAGE * HUGE_PAGE, MADV_HUGEPAGE);
    return reinterpret_cast<HashSlot*>(start);
}

// Commits a table's pages now, so that the first search does not pay for
// their first touch: the kernel prefaults them in one call where it can,
// otherwise they are written. Fresh from the kernel, they are zero either way.
void commit_table(HashSlot* table, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    if (madvise(table, bytes, MADV_POPULATE_WRITE) == 0) return;
#endif
    std::memset(static_cast<void*>(table), 0, bytes);
}

void unmap_table(TableMapping& mapping) {
    if (mapping.base) munmap(mapping.base, mapping.length);
    mapping = {};
}

void size_tables(int64_t bytes) {
    trans_table.entry_count = static_cast<uint64_t>(bytes) / 48;
    uint64_t slots = 1;
    while (slots * 2 < trans_table.entry_count) slots *= 2;
    trans_table.slot_count = slots;
    trans_table.slot_mask = slots - 1;
}

// The part of each table that is committed at allocation and emptied by
// clear_hash_tables: its first entry_count slots, which hold every slot in use.
size_t table_bytes() { return static_cast<size_t>(trans_table.entry_count) * sizeof(HashSlot); }

// Both words of a slot are read and written whole: other threads may be
// writing the same slot at the same moment.
inline uint64_t load_word(uint64_t& word) { return std::atomic_ref<uint64_t>(word).load(std::memory_order_relaxed); }
inline void store_word(uint64_t& word, uint64_t value) {
    std::atomic_ref<uint64_t>(word).store(value, std::memory_order_relaxed);
}

void write_entry(uint64_t key, int32_t depth, int32_t score, int32_t bound, Move move) {
    const uint64_t slot = key & trans_table.slot_mask;
    HashSlot& deep = trans_table.tables[1][slot];
    HashSlot& recent = trans_table.tables[0][slot];
    const uint64_t data = pack_hash_data(depth, score, bound, move);
    const uint64_t deep_data = load_word(deep.data);
    if (hash_data_depth(data) < hash_data_depth(deep_data)) {
        store_word(recent.data, data);
        store_word(recent.check, key ^ data);
        return;
    }
    // The displaced entry moves whole: if another thread tore it meanwhile, it
    // stays torn in table 0 and never matches.
    if (hash_data_depth(deep_data) > hash_data_depth(load_word(recent.data))) {
        store_word(recent.data, deep_data);
        store_word(recent.check, load_word(deep.check));
    }
    store_word(deep.data, data);
    store_word(deep.check, key ^ data);
}

}  // namespace

void allocate_trans_table() {
    free_trans_table();
    int64_t bytes = game.hash_size;
    for (;;) {
        size_tables(bytes);
        EngineLogf(1, "hash size=%d, max entries=%d, actual entries=%d\n", static_cast<int>(bytes),
                   static_cast<int>(trans_table.entry_count), static_cast<int>(trans_table.slot_count));
        const size_t size = static_cast<size_t>(bytes) < sizeof(HashSlot) ? sizeof(HashSlot) : static_cast<size_t>(bytes);
        trans_table.tables[0] = map_table(mappings[0], size);
        trans_table.tables[1] = map_table(mappings[1], size);
        if (trans_table.tables[0] && trans_table.tables[1]) break;
        free_trans_table();
        EngineLogf(LOG_NOTICE, "hash tables of %lld bytes could not be allocated; trying half the size\n",
                   static_cast<long long>(bytes));
        bytes /= 2;
    }
    game.hash_size = static_cast<int32_t>(bytes);
    for (HashSlot* table : trans_table.tables) commit_table(table, table_bytes());
}

void free_trans_table() {
    unmap_table(mappings[0]);
    unmap_table(mappings[1]);
    trans_table.tables[0] = trans_table.tables[1] = nullptr;
}

void clear_hash_tables() {
    for (HashSlot* table : trans_table.tables)
        if (table) std::memset(static_cast<void*>(table), 0, table_bytes());
}

int hash_full_permille() {
    const uint64_t sampled = std::min<uint64_t>(trans_table.slot_count, 1000);
    if (sampled == 0 || trans_table.tables[0] == nullptr) return 0;
    uint64_t used = 0;  // (the slots are read whole: helper threads may be writing them)
    for (HashSlot* table : trans_table.tables)
        for (uint64_t slot = 0; slot < sampled; ++slot)
            used += unpack_hash_data(0, load_word(table[slot].data)).bound != BOUND_NONE ? 1 : 0;
    return static_cast<int>(used * 1000 / (2 * sampled));
}

bool probe_trans_table(uint64_t key, int table, HashEntry& entry) {
    HashSlot& slot = trans_table.tables[table][key & trans_table.slot_mask];
    const uint64_t data = load_word(slot.data);
    if ((load_word(slot.check) ^ data) != key) return false;
    entry = unpack_hash_data(key, data);
    return true;
}

void store_upper_bound(uint64_t key, int32_t score, int32_t plies) {
    if (score <= -MATE_BOUND)
        write_entry(key, MATE_DEPTH, -MATE_BOUND, BOUND_UPPER, 0);
    else
        write_entry(key, plies, score, BOUND_UPPER, 0);
}

void store_lower_bound(uint64_t key, Move move, int32_t score, int32_t plies) {
    if (score >= MATE_BOUND)
        write_entry(key, MATE_DEPTH, MATE_BOUND, BOUND_LOWER, move);
    else
        write_entry(key, plies, score, BOUND_LOWER, move);
}

void store_exact(uint64_t key, Move move, int32_t score, int32_t plies, int32_t ply) {
    if (score >= MATE_BOUND)
        write_entry(key, MATE_DEPTH, score + ply, BOUND_EXACT, move);
    else if (score <= -MATE_BOUND)
        write_entry(key, MATE_DEPTH, score - ply, BOUND_EXACT, move);
    else
        write_entry(key, plies, score, BOUND_EXACT, move);
}
