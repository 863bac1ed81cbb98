// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/game_state.h"

#include <condition_variable>
#include <mutex>

GameState game;

namespace {

// The waiters of this file sleep on one condition; every change they may wait
// for is announced by notify_search_waiters after it is made. A waiter tests
// its condition under the mutex, so an announcement cannot fall between its
// test and its sleep. Never destroyed: the search thread may announce while
// the process exits.
struct Waiters {
    std::mutex mutex;
    std::condition_variable condition;
};
Waiters& waiters() {
    static Waiters* const instance = new Waiters;
    return *instance;
}

// Counters compared with wrap-around: a is at or past b.
bool reached(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) >= 0; }

}  // namespace

void notify_search_waiters() {
    Waiters& w = waiters();
    { const std::lock_guard<std::mutex> hold(w.mutex); }
    w.condition.notify_all();
}

void wait_for_search_event(const std::function<bool()>& ready) {
    Waiters& w = waiters();
    std::unique_lock<std::mutex> hold(w.mutex);
    w.condition.wait(hold, ready);
}

uint32_t request_search() {
    game.search_requests.fetch_add(1);
    const uint32_t ticket = game.posts_made.fetch_add(1) + 1;
    game.go_signal.release();
    return ticket;
}

bool search_finished(uint32_t ticket) {
    return reached(game.posts_finished.load() + game.posts_taken_back.load(), ticket);
}

void wait_search_finished(uint32_t ticket) {
    wait_for_search_event([ticket] { return search_finished(ticket); });
}

void wait_search_started(uint32_t started, uint32_t ticket) {
    wait_for_search_event(
        [started, ticket] { return game.searches_started.load() != started || search_finished(ticket); });
}

void search_cycle_finished() {
    game.posts_finished.fetch_add(1);
    notify_search_waiters();
}

void search_cycle_started() {
    game.searches_started.fetch_add(1);
    notify_search_waiters();
}

void game_changed_locked() {
    game.search_requests = 0;
    game.stop_requested_search = 0;  // its request is gone
    game.game_generation.fetch_add(1);
    game.stop_search = 1;
    notify_search_waiters();
}

void game_changed() {
    game.output_lock.acquire();
    game_changed_locked();
    game.output_lock.release();
}

void stop_current_search() {
    game.output_lock.acquire();
    game.stop_search = 1;
    if (game.search_requests.load() > 0) game.stop_requested_search = 1;
    game.output_lock.release();
    notify_search_waiters();
}

void want_position() { game.position_wanted = 1; }

void position_taken() {
    game.position_wanted = 0;
    notify_search_waiters();
}

void take_game_for_change() {
    game_changed();
    want_position();
    // The search that runs stops (game_changed, under output_lock, falls
    // before the search thread's next decision), and no queued cycle starts
    // while the position is wanted.
    game.position_lock.acquire();
    position_taken();
}

void discard_queued_searches() {
    game.output_lock.acquire();
    game.search_requests = 0;
    game.stop_requested_search = 0;
    game.output_lock.release();
    while (game.go_signal.try_acquire()) game.posts_taken_back.fetch_add(1);
    notify_search_waiters();
}

void reset_game_state() {
    discard_queued_searches();
    game.force_mode = 0;
    game.pondering = 0;
    game.analyzing = 0;
    game.game_over = 0;
    game.stop_search = 0;
    game.opponent_is_computer = 0;
    game.max_depth = DEFAULT_MAX_DEPTH;
    game.sd_depth = 0;
    game.level_increment_ms = 0;
    game.fixed_move_time = 0;
    game.engine_time_left = 0;
    game.ponder_move = 0;
    game.node_limit = 0;
    game.check_interval = DEFAULT_CHECK_INTERVAL;
    game.answer_deadline = INT32_MAX;
    game.search_move_count = 0;
    game.uci_go = UCI_GO_TIMED;
    game.uci_stop = 0;
    game.uci_chess960 = 0;
    game.multi_pv = 1;
    game.limit_strength = 0;
    game.uci_elo = 1800;
    game.skill_level = 20;
    if (game.game_position.chess960) {
        game.game_position.chess960 = 0;
        settspos(game.game_position, START_FEN);
    }
}
