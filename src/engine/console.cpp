#include "engine/console.h"

#include <cinttypes>
#include <cstring>
#include <thread>

#include "app/input.h"
#include "app/log.h"
#include "board/draw_board.h"
#include "engine/game_state.h"
#include "engine/timeman.h"
#include "moves/perft.h"

namespace {

// Console commands work on game_position and the ply-0 move list, which a
// running search owns. They wait for a search on the clock to finish; a ponder
// search or an analysis has no clock, so they refuse to wait for one.
bool take_position_for_console(const char* command) {
    for (;;) {
        if (game.position_lock.try_acquire()) return true;
        if (game.pondering.load()) {
            EngineLogf(0, "Error (search in progress, send \"exit\" or \"?\" first): %s\n", command);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void release_position() { game.position_lock.release(); }

void console_perft() {
    int32_t depth = 0;
    read_integer(depth);
    if (depth > MAX_PLY) {
        EngineLogf(0, "Error (perft depth %d is too deep; at most %d): perft\n", depth, MAX_PLY);
        return;
    }
    if (!take_position_for_console("perft")) return;
    Position& position = game.game_position;
    draw_board(position);
    for (int d = 1; d <= depth; ++d) {
        print_stdoutf("perft %d: ", d);
        const int64_t start = read_clock();
        const uint64_t count = perft(position, d, 0);
        int64_t ms = read_clock() - start;
        if (ms <= 0) ms = 1;
        print_stdoutf("%" PRIu64 "; ms=%" PRId64 "; nps=%" PRIu64 "k\n", count, ms, count / static_cast<uint64_t>(ms));
    }
    release_position();
}

void console_draw_board() {
    if (!take_position_for_console("db")) return;
    draw_board(game.game_position);
    release_position();
}

}  // namespace

int handle_console_command(const char* token) {
    if (std::strcmp(token, "db") == 0 || std::strcmp(token, "drawboard") == 0) {
        console_draw_board();
        return 1;
    }
    if (std::strcmp(token, "perft") == 0) {
        console_perft();
        return 1;
    }
    return 0;
}
