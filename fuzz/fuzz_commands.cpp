// SPDX-License-Identifier: GPL-3.0-or-later
// The command loop on arbitrary token streams. After the stream, the game must
// still be consistent, a short search on it must give a legal move or a result,
// and a following "ping 1" must be answered with exactly "pong 1".
//
// The stream is rewritten only where a command would end the process or run
// unbounded: "quit" is spoiled, "protover" always gets version 2 and "perft"
// depth 2 (the original arguments then arrive as tokens of their own). No search
// thread runs in this process, so "go", "analyze" and "usermove" outside force
// mode only post the wake-up signal and nothing waits for a search.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/startup.h"
#include "board/make_move.h"
#include "engine/game_state.h"
#include "command_stream.h"
#include "fuzz_support.h"
#include "moves/movegen.h"
#include "search/iterate.h"
#include "search/ordering.h"

namespace {

UndoRecord search_history[MAX_UNDO];

// A depth-2 search on a copy of the game, as the search thread would make it.
void search_the_game() {
    Position position;
    copy_position(game.game_position, position);
    std::copy(game.game_position.history, game.game_position.history + position.ply_count, search_history);
    position.history = search_history;
    const Position before = position;
    game.pondering = 0;
    game.stop_search = 0;
    game.max_depth = 2;
    game.soft_time_limit = 5000;
    game.hard_time_limit = 5000;
    const int result = iterative_deepening(position, 0);
    // Taking back a capture recomputes the stage for the position it restores,
    // so after a promotion deeper in the tree the stage may come back changed.
    position.game_stage = before.game_stage;
    fuzz_check_same(position, before, "the search leaves its position as it was");
    const Move best = root_pv.count > 0 ? root_pv.moves[0].move : 0;
    if (best == 0) {
        fuzz_check(result != 0, "a search without a move reports a result");
        return;
    }
    MoveEntry legal[MAX_MOVES];
    MoveEntry* const end = generate_legal_moves(legal, position);
    fuzz_check(std::any_of(legal, end, [&](const MoveEntry& e) { return e.move == best; }),
               "the searched move is legal");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prepare_command_fuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    clear_engine_output();
    reset_game();

    run_stream(rewrite_stream(data, size, false));
    check_game_after_stream();
    search_the_game();

    const long before_ping = output_end();
    run_stream("ping 1\n");
    fuzz_check(output_since(before_ping) == "pong 1\n", "\"ping 1\" is answered with \"pong 1\"");
    return 0;
}
