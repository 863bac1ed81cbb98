// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/console.h"

#include <cinttypes>
#include <cstring>

#include "app/input.h"
#include "app/log.h"
#include "board/draw_board.h"
#include "book/book.h"
#include "book/polyglot.h"
#include "engine/game_state.h"
#include "engine/timeman.h"
#include "eval/eval.h"
#include "moves/movegen.h"
#include "moves/notation.h"
#include "moves/perft.h"
#include "moves/see.h"
#include "search/draw.h"
#include "search/modern/modern_search.h"
#include "search/style.h"

namespace {

bool is(const char* token, const char* command) { return std::strcmp(token, command) == 0; }

// Console commands work on game_position and the ply-0 move list, which a
// running search owns. They wait for a search on the clock to finish, and for
// any search that has been told to stop; a ponder search or an analysis that
// runs on has no clock, so they refuse to wait for one.
bool take_position(const char* command) {
    want_position();
    bool refused = false;
    wait_for_search_event([&refused] {
        if (game.position_lock.try_acquire()) return true;
        refused = game.pondering.load() != 0 && game.stop_search.load() == 0;
        return refused;
    });
    position_taken();
    if (refused)
        EngineLogf(0, "Error (search in progress, send \"exit\" or \"?\" first): %s\n", command);
    return !refused;
}

void release_position() { game.position_lock.release(); }

void console_book() {
    Position& position = game.game_position;
    ply_moves[1] = generate_legal_moves(ply_moves[0], position);
    list_polyglot_moves(position, ply_moves[0], ply_moves[1]);  // a .bin book shows its moves first
    if (const MoveEntry* choice = probe_book(position, ply_moves[0], ply_moves[1])) {
        EngineLog(1, "selected book move: ");
        print_move(1, choice->move, position);
        EngineLog(1, "\n");
    } else {
        EngineLog(1, "no book move selected\n");
    }
}

void console_perft(int32_t depth) {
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
}

void console_see(const char* word) {
    Position& position = game.game_position;
    const Move move = parse_move(word, position).move;
    if (move == 0) {
        EngineLog(1, "see: not a legal move: ");
        EngineLog(1, word);
        EngineLog(1, "\n");
        return;
    }
    EngineLog(1, "see for ");
    print_move(1, move, position);
    EngineLogf(1, " = %d\n", see_move(position, move));
}

void console_help() {
    print_stdout(
        "Corvane is meant to be run by a chess interface such as XBoard or WinBoard,\n"
        "which talks to it in the XBoard engine protocol.\n"
        "However, if you insist, you may find the following commands useful.\n"
        "The protocol's own commands are described in the XBoard engine protocol\n"
        "documentation (\"Chess Engine Communication Protocol\", version 2).\n"
        "db..............draw board\n"
        "new.............starts a new game\n"
        "perft N.........test move generator to depth N\n"
        "st N............search N seconds per move\n"
        "sd N............search to a maximum depth of N\n"
        "quit............exit the program\n"
        "usermove MOVE...make move (i.e. e2e4)\n");
}

}  // namespace

int handle_console_command(const char* token) {
    if (is(token, "book")) {
        if (!take_position(token)) return 1;
        console_book();
    } else if (is(token, "db") || is(token, "drawboard")) {
        if (!take_position(token)) return 1;
        draw_board(game.game_position);
    } else if (is(token, "eval")) {
        if (!take_position(token)) return 1;
        // The evaluation of the style the engine plays in.
        const int32_t score = search_style() == SearchStyle::modern ? modern_static_score(game.game_position)
                                                                    : evaluate(game.game_position);
        print_stdoutf("eval=%d\n", score);
    } else if (is(token, "perft")) {
        int32_t depth = 0;
        read_integer(depth);
        if (depth > MAX_PLY) {
            EngineLogf(0, "Error (perft depth %d is too deep; at most %d): perft\n", depth, MAX_PLY);
            return 1;
        }
        if (!take_position(token)) return 1;
        console_perft(depth);
    } else if (is(token, "reps")) {
        if (!take_position(token)) return 1;
        EngineLogf(1, "num reps=%d\n", repetition_count(game.game_position));
    } else if (is(token, "see")) {
        char word[TOKEN_SIZE];
        if (!read_token(word)) word[0] = '\0';
        if (!take_position(token)) return 1;
        console_see(word);
    } else if (is(token, "help")) {
        console_help();
        return 1;
    } else {
        return 0;
    }
    release_position();
    return 1;
}
