#include "engine/game_state.h"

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
