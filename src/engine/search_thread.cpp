#include "engine/search_thread.h"

#include <thread>

#include "engine/game_state.h"

void search_thread_main() {
    for (;;) {
        game.go_signal.acquire();
    }
}

void start_search_thread() { std::thread(search_thread_main).detach(); }
