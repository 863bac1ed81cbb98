// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/modern/modern_tables.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "search/threads.h"

namespace {

ModernThread* records[MAX_SEARCH_THREADS] = {};
std::mutex records_lock;

// Reductions grow with the logarithm of the depth times that of the move
// number, so late moves deep in the tree lose the most.
struct ReductionTable {
    int8_t plies[64][64];
    ReductionTable() {
        for (int d = 0; d < 64; ++d)
            for (int m = 0; m < 64; ++m)
                plies[d][m] = d == 0 || m == 0 ? 0
                                               : static_cast<int8_t>(0.75 + std::log(d) * std::log(m) / 2.25);
    }
};
const ReductionTable reduction_table;

}  // namespace

ModernThread* modern_thread(int index) {
    if (index < 0 || index >= MAX_SEARCH_THREADS) return nullptr;
    std::lock_guard<std::mutex> hold(records_lock);
    if (records[index] == nullptr) records[index] = new (std::nothrow) ModernThread;
    return records[index];
}

void reset_modern_thread(ModernThread& t, SearchWorker& worker, const ModernLimits* limits) {
    t.worker = &worker;
    t.limits = limits;
    t.shared = limits;
    t.sel_depth = 0;
    t.root_depth = 0;
    t.null_min_ply = 0;
    std::memset(t.butterfly, 0, sizeof t.butterfly);
    std::memset(t.capture_history, 0, sizeof t.capture_history);
    std::memset(t.continuation, 0, sizeof t.continuation);
    std::memset(t.counter_moves, 0, sizeof t.counter_moves);
    std::memset(t.frames, 0, sizeof t.frames);
    for (ModernFrame& f : t.frames) {
        f.static_eval = NO_EVAL;
        f.continuation = &t.continuation[0][0];
    }
}

int32_t modern_reduction(int depth, int move_number) {
    return reduction_table.plies[depth < 63 ? depth : 63][move_number < 63 ? move_number : 63];
}
