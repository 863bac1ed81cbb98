// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/game_state.h"

#include <chrono>

GameState game;

void request_search() {
    game.search_requests.fetch_add(1);
    game.go_signal.release();
}

void game_changed_locked() {
    game.search_requests = 0;
    game.game_generation.fetch_add(1);
    game.stop_search = 1;
}

void game_changed() {
    game.output_lock.acquire();
    game_changed_locked();
    game.output_lock.release();
}

void take_game_for_change() {
    game_changed();
    game.position_wanted = 1;
    while (!game.position_lock.try_acquire_for(std::chrono::milliseconds(10))) game.stop_search = 1;
    game.position_wanted = 0;
}
