// SPDX-License-Identifier: GPL-3.0-or-later
// One test-suite line: its position is set up as the runner does, then the
// best-move operation is read. Every move kept is a legal move of the position,
// and the count never exceeds the list.
#include <algorithm>

#include "engine/game_state.h"
#include "fuzz_support.h"
#include "moves/movegen.h"
#include "suites/testsuite.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_init(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line = fuzz_text(data, size, 4096);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    const size_t first = line.find_first_not_of(" \t\r\n");
    const char* rest = settspos(game.game_position, first == std::string::npos ? "" : line.c_str() + first);
    if (rest == nullptr) return 0;

    Move list[MAX_BEST_MOVES + 1] = {};
    const Move guard = 0xFFFFFFFFu;
    list[MAX_BEST_MOVES] = guard;
    bool unreadable = false;
    const int count = read_best_moves(rest, list, unreadable);
    fuzz_check(count >= 0 && count <= MAX_BEST_MOVES, "the count fits the list");
    fuzz_check(list[MAX_BEST_MOVES] == guard, "nothing is written past the list");
    fuzz_check(!unreadable || count == 0, "an unreadable move reports no moves");

    MoveEntry legal[MAX_MOVES];
    MoveEntry* const end = generate_legal_moves(legal, game.game_position);
    for (int i = 0; i < MAX_BEST_MOVES; ++i) {
        if (list[i] == 0) continue;
        fuzz_check(std::any_of(legal, end, [&](const MoveEntry& e) { return e.move == list[i]; }),
                   "a best move is a legal move");
    }
    return 0;
}
