// SPDX-License-Identifier: GPL-3.0-or-later
// The command loop on arbitrary token streams with the search thread running:
// searches, ponder searches and analyses start and stop as the stream says,
// while the main thread goes on reading. Every clock command is pinned to tiny
// limits, so that no search on the clock runs long; an analysis or a ponder
// search runs until the stream stops it, and at the end of the stream the
// target stops whatever runs. Then the game must be consistent and "ping 1"
// answered. The interleaving of the two threads differs from run to run, so a
// finding may need a few runs to repeat.
#include <chrono>
#include <string>
#include <thread>

#include "command_stream.h"
#include "engine/game_state.h"
#include "engine/search_thread.h"
#include "fuzz_support.h"

namespace {

// Stops every search, drops the queued requests and takes position_lock; the
// search thread is then idle until release_engine.
void quiesce_engine() {
    game.analyzing = 0;
    game.force_mode = 1;
    take_game_for_change();
    discard_queued_searches();
}

void release_engine() { game.position_lock.release(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prepare_command_fuzzing();
    start_search_thread();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quiesce_engine();
    clear_engine_output();
    reset_game();
    release_engine();

    run_stream(rewrite_stream(data, size, true));

    quiesce_engine();
    check_game_after_stream();
    release_engine();

    const long before_ping = output_end();
    run_stream("ping 1\n");
    fuzz_check(output_since(before_ping).find("pong 1\n") != std::string::npos, "\"ping 1\" is answered");
    return 0;
}
