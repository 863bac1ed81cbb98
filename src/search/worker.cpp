// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/worker.h"

#include "search/search.h"

SearchWorker main_worker;

void init_search_worker(SearchWorker& worker, int32_t index, const std::atomic<int32_t>& stop) {
    worker.index = index;
    // Only the flag's address is kept, so the atomic must outlive every search run with this
    // record; search_stopped reads it with a relaxed load.
    worker.stop = &stop;
    worker.ply_moves[0] = worker.move_stack;
    worker.completed_depth = 0;
    worker.check_interval = search_check_interval();
    worker.completed_line.count = 0;
    worker.iteration = 0;
    worker.line_depth = 0;
    worker.line_bound = 0;
}
