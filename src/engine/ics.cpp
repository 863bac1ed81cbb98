// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ics.h"

#include <chrono>
#include <thread>

#include "app/log.h"
#include "engine/game_state.h"
#include "engine/timeman.h"

int ics_check(int64_t now, int64_t last_command, int64_t interval) {
    if (now - last_command <= interval) return 0;
    EngineLog(0, "tellics gameend\n");
    return 1;
}

void ics_thread_main() {
    EngineLog(1, "creating ICS thread...\n");
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ICS_SILENCE_MS));
        ics_check(read_clock(), game.last_command_time.load(), ICS_SILENCE_MS);
    }
}

void start_ics_thread() { std::thread(ics_thread_main).detach(); }
