// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/search_thread.h"

#include <algorithm>
#include <thread>

#include "app/log.h"
#include "board/make_move.h"
#include "engine/game_state.h"
#include "engine/timeman.h"
#include "engine/uci.h"
#include "moves/notation.h"
#include "moves/validate.h"
#include "search/draw.h"
#include "search/iterate.h"
#include "search/ordering.h"
#include "search/report.h"
#include "search/strength.h"

namespace {

Position search_position;
UndoRecord search_history[MAX_UNDO];

// Copies the game's position and its history into the search's own.
// Called with position_lock and output_lock held.
void copy_game_for_search() {
    copy_position(game.game_position, search_position);
    std::copy(game.game_position.history, game.game_position.history + game.game_position.ply_count, search_history);
    search_position.history = search_history;
}

// Ends a search cycle: the post it served (or dropped) is finished, its report
// out, and then the locks are let go. A waiter for the ticket wakes at once;
// one waiting for position_lock is woken again once it is free.
void release_locks() {
    game.output_lock.release();
    game.position_lock.release();
    notify_search_waiters();
}

void finish_cycle() {
    search_cycle_finished();
    release_locks();
}

// A search for the UCI interface, which keeps the game itself: the move is
// reported, never played. A search of "go infinite" or "go ponder" that ends
// by itself (its depth, a mate) holds its answer until "stop", or "ponderhit"
// for a ponder search; every search then answers exactly once. Only the end of
// the process (a changed generation) ends a search without an answer.
// Called with position_lock held; releases it.
void uci_search(uint32_t generation) {
    const int result = iterative_deepening(search_position, 1);
    wait_for_search_event([generation] {
        return game.uci_stop.load() || game.game_generation.load() != generation ||
               game.uci_go.load() == UCI_GO_TIMED;
    });

    // The ticket is finished before the answer goes out (under output_lock,
    // kept until it is out): a command that the answer prompts (a new "go",
    // "setoption") finds no search running, and waits for the position only
    // while the locks are let go.
    game.output_lock.acquire();
    search_cycle_finished();
    game.pondering = 0;
    if (game.game_generation.load() == generation) answer_uci_search(search_position, result);
    release_locks();
}

}  // namespace

const char* result_line(int result, bool white_to_move) {
    switch (result) {
        case RESULT_CHECKMATE: return white_to_move ? "0-1 {checkmate}\n" : "1-0 {checkmate}\n";
        case RESULT_STALEMATE: return "1/2-1/2 {stalemate}\n";
        case RESULT_REPETITION: return "1/2-1/2 {draw by rep}\n";
        case RESULT_FIFTY_MOVES: return "1/2-1/2 {draw by fifty move rule}\n";
        case RESULT_NO_MATERIAL: return "1/2-1/2 {draw by lack of mating material}\n";
        default: return nullptr;
    }
}

void search_thread_main() {
    for (;;) {
        // 1-5. Wake, take the position, copy it, start the clock.
        game.go_signal.acquire();
        // A command waiting for the position goes before the cycles still queued.
        wait_for_search_event([] { return game.position_wanted.load() == 0; });
        game.position_lock.acquire();
        // Under output_lock: "usermove" may be changing the game right now, and
        // a change of the game (which drops the requests and bumps the
        // generation under this lock) falls either before this decision or
        // after the stop flag is cleared here, never between.
        game.output_lock.acquire();
        // A request dropped by a change of the game since it was posted. And in
        // force mode the engine never searches for its own move (a request left
        // over from an analysis that has ended since).
        const bool requested = game.search_requests.load() > 0;
        if (requested) game.search_requests.fetch_sub(1);
        // A stop that came after the request was posted belongs to this search.
        const int32_t stopped_early = game.stop_requested_search.exchange(0);
        if (!requested || (!game.analyzing.load() && game.force_mode.load())) {
            if (!game.analyzing.load()) game.pondering = 0;
            finish_cycle();
            continue;
        }
        if (game.analyzing.load()) game.pondering = 1;
        if (game.uci_mode.load()) game.pondering = game.uci_go.load() == UCI_GO_TIMED ? 0 : 1;
        const uint32_t generation = game.game_generation.load();
        copy_game_for_search();
        game.stop_search = stopped_early;
        search_cycle_started();
        game.output_lock.release();
        set_time_limits();

        if (game.uci_mode.load()) {
            uci_search(generation);
            continue;
        }

        for (;;) {
            // 6. An analysis or ponder search announces the move it assumes.
            if (game.pondering.load()) {
                char coord[5];
                move_to_coord(coord, game.ponder_move.load());
                EngineLogf(0, "=== ANALYZING %s ===\n", coord);
            }
            // 7. Search: a limited strength on its node budget (not an
            //    analysis or a ponder search; without a limit none is set).
            const uint64_t level_budget = game.pondering.load() ? 0 : strength_node_budget();
            game.node_limit = level_budget;
            game.check_interval = level_budget > 0 ? static_cast<uint32_t>(std::clamp<uint64_t>(
                                                         level_budget / 64, 1, DEFAULT_CHECK_INTERVAL))
                                                   : DEFAULT_CHECK_INTERVAL;
            const int result = iterative_deepening(search_position, 1);

            // 8. A ponder search, an analysis or a search after the game ended
            //    reports nothing. Tested under output_lock, as "usermove" decides
            //    a ponder hit under it. Nor does a search whose game a command
            //    has changed since it was copied ("new", "setboard", "undo",
            //    "remove", "force", a move played during the engine's own
            //    search, shutdown): its move belongs to another game. A ponder
            //    hit changes nothing here: the game is then the ponder search's
            //    position.
            game.output_lock.acquire();
            const bool changed = game.game_generation.load() != generation;
            if (game.pondering.load() || game.game_over.load() || changed) {
                game.pondering = 0;
                finish_cycle();
                break;
            }

            // 9-13. Report: play the move, choose the reply to ponder on.
            game.ponder_move = 0;
            const Move best = root_pv.count > 0 ? root_pv.moves[0].move : 0;
            Position& board = game.game_position;
            if (best != 0 && history_has_room(board)) {
                Position before;
                copy_position(board, before);
                make_move(board, best);
                if (result == RESULT_NONE && game.ponder_enabled.load() && !strength_limited() && root_pv.count > 1 &&
                    is_move_valid(board, root_pv.moves[1].move))
                    game.ponder_move = root_pv.moves[1].move;
                search_reporter().best_move(before, best, game.ponder_move.load());
            } else {
                EngineLog(1, "no move in pv...\n");
            }
            if (result != RESULT_NONE) search_reporter().game_result(result, board.side_to_move == WHITE);

            // 14-15. A finished game, or nothing to ponder on.
            if (result != RESULT_NONE) {
                game.game_over = 1;
                finish_cycle();
                break;
            }
            if (game.game_over.load() || game.ponder_move.load() == 0) {
                finish_cycle();
                break;
            }

            // 16. Ponder on the expected reply.
            copy_game_for_search();
            make_move(search_position, game.ponder_move.load());
            game.stop_search = 0;
            game.pondering = 1;
            game.output_lock.release();
            notify_search_waiters();  // a console command waiting for the position refuses now
        }
    }
}

void start_search_thread() { std::thread(search_thread_main).detach(); }
