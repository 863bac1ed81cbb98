// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/threads.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <new>

#include "app/log.h"
#include "app/semaphore.h"
#include "board/make_move.h"
#include "engine/game_state.h"
#include "search/iterate.h"
#include "search/modern/modern_search.h"
#include "search/ordering.h"

namespace {

// One helper: its worker record, its copy of the root with a history of its
// own, and the two signals of its cycle. Allocated once, when the thread is
// created (about 1.5 MB, most of it the lists, the undo history and the pawn
// memory) and zeroed, so that the pawn memory starts empty.
struct HelperThread {
    SearchWorker worker;
    Position position;
    UndoRecord history[MAX_UNDO];
    bool quit = false;                  // written before `go` is posted, read after it is taken
    SearchStyle style = SearchStyle::classic;  // the search's style, likewise
    Semaphore go{0};                    // posted by start_helpers (or to end the thread)
    Semaphore idle{0};                  // posted by the helper when its search has ended
    pthread_t thread{};
};

std::atomic<int> requested_threads{1};
std::atomic<int32_t> helpers_stop{0};   // the flag every helper's search polls
std::atomic<int> main_iteration{0};     // the main thread's last completed iteration

// The threads change only in set_search_threads, while no search runs; the
// count of searching ones only in start_helpers and stop_helpers, on the
// driver's thread, while no helper searches.
HelperThread* helpers[MAX_SEARCH_THREADS - 1];
int helper_count = 0;
int helpers_searching = 0;              // started by start_helpers, not yet stopped
int helpers_started = 0;                // started by the latest start_helpers (their results are this search's)

void helper_search(HelperThread& helper) {
    SearchWorker& worker = helper.worker;
    if (helper.style == SearchStyle::modern) {
        modern_helper_iterations(worker, helper.position);
        return;
    }
    clear_killers(worker);
    std::fill(&worker.history[0][0], &worker.history[0][0] + 64 * 64, 0);
    // No depth limit of its own: a helper that got past the main thread's last
    // iteration goes on until the main thread stops it, rather than idle.
    search_iterations(worker, helper.position, MAX_PLY - 1, 0);
}

void* helper_main(void* argument) {
    HelperThread& helper = *static_cast<HelperThread*>(argument);
    for (;;) {
        helper.go.acquire();
        if (helper.quit) return nullptr;
        helper_search(helper);
        helper.idle.release();
    }
}

void end_helper(HelperThread* helper) {
    helper->quit = true;
    helper->go.release();
    pthread_join(helper->thread, nullptr);
    delete helper;
}

// Brings the number of helper threads to `target`; all of them are idle.
void resize_helpers(int target) {
    while (helper_count > target) {
        end_helper(helpers[--helper_count]);
        helpers[helper_count] = nullptr;
    }
    while (helper_count < target) {
        HelperThread* helper = new (std::nothrow) HelperThread();
        if (helper != nullptr && pthread_create(&helper->thread, nullptr, helper_main, helper) == 0) {
            helpers[helper_count++] = helper;
            continue;
        }
        delete helper;
        // A notice: under UCI it reaches the interface as an "info string".
        EngineLogf(LOG_NOTICE, "Error (could not start search thread %d; searching with %d threads)\n",
                   helper_count + 2, helper_count + 1);
        requested_threads = helper_count + 1;  // the threads there are
        break;
    }
}

}  // namespace

bool set_search_threads(int count) {
    if (count < 1 || count > MAX_SEARCH_THREADS) return false;
    requested_threads = count;
    resize_helpers(count - 1);
    return true;
}

int search_threads() { return requested_threads.load(); }

int helper_thread_count() { return helper_count; }

void start_helpers(const Position& root, const SearchWorker& main, bool with_helpers, SearchStyle style) {
    helpers_stop = 0;
    main_iteration = 0;
    const int count = with_helpers ? helper_count : 0;
    const MoveEntry* const first = main.ply_moves[0];
    const MoveEntry* const last = main.ply_moves[1];
    // Every record ready before the first helper starts: the helpers count
    // each other's nodes.
    for (int i = 0; i < count; ++i) {
        HelperThread& helper = *helpers[i];
        copy_position(root, helper.position);
        std::copy(root.history, root.history + root.ply_count, helper.history);
        helper.position.history = helper.history;
        SearchWorker& worker = helper.worker;
        init_search_worker(worker, i + 1, helpers_stop);
        clear_search_stats(worker.stats);
        worker.stats.start_time = main.stats.start_time;  // the clock of the search
        worker.ply_moves[1] = std::copy(first, last, worker.move_stack);
        worker.in_check[0] = main.in_check[0];
        worker.root_pv.count = 1;
        worker.root_pv.moves[0] = main.root_pv.moves[0];
        helper.style = style;
    }
    helpers_searching = helpers_started = count;
    for (int i = 0; i < count; ++i) helpers[i]->go.release();
}

void stop_helpers(SearchWorker& main) {
    helpers_stop = 1;
    // Every helper idle before the main thread's counters change: a helper
    // still searching reads them for the node limit.
    for (int i = 0; i < helpers_searching; ++i) helpers[i]->idle.acquire();
    for (int i = 0; i < helpers_searching; ++i) add_search_counters(main.stats, helpers[i]->worker.stats);
    helpers_searching = 0;
}

const SearchWorker* deeper_helper_result(const SearchWorker& main) {
    const SearchWorker* best = nullptr;
    int32_t depth = main.completed_depth;
    for (int i = 0; i < helpers_started; ++i) {
        const SearchWorker& helper = helpers[i]->worker;
        if (helper.completed_depth > depth && helper.completed_line.count > 0 &&
            helper.completed_line.moves[0].score >= main.root_pv.moves[0].score) {
            best = &helper;
            depth = helper.completed_depth;
        }
    }
    return best;
}

uint64_t helper_nodes() {
    uint64_t total = 0;
    for (int i = 0; i < helpers_searching; ++i) {
        const SearchStats& stats = helpers[i]->worker.stats;
        total += read_node_count(stats.nodes) + read_node_count(stats.qnodes);
    }
    return total;
}

uint64_t nodes_of_every_thread() {
    const SearchStats& stats = main_worker.stats;
    return read_node_count(stats.nodes) + read_node_count(stats.qnodes) + helper_nodes();
}

void raise_stop_on_limits(const SearchWorker& worker, bool stop_main) {
    if (worker.index == 0) {
        if (stop_main) game.stop_search = 1;
        helpers_stop = 1;
        return;
    }
    // Whoever sets helpers_stop first decides: after stop_helpers has set it,
    // the main thread has finished and must not find a stop left over.
    if (helpers_stop.exchange(1) == 0 && stop_main) game.stop_search = 1;
}

void raise_stop_from_helper(std::atomic<int32_t>& main_stop) {
    if (helpers_stop.exchange(1) == 0) main_stop.store(1);
}

int main_completed_iteration() { return main_iteration.load(std::memory_order_relaxed); }

int next_iteration(const SearchWorker& worker, int completed) {
    if (worker.index == 0) return completed + 1;
    return std::max(completed + 1, main_iteration.load(std::memory_order_relaxed) + 1 + (worker.index & 1));
}

void publish_main_iteration(int completed) { main_iteration.store(completed, std::memory_order_relaxed); }
