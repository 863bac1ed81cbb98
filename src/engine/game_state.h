// SPDX-License-Identifier: GPL-3.0-or-later
// The game-level state shared by the main thread, the search thread and the ICS
// thread.
//
// Locks: position_lock and output_lock are counting semaphores of count 1.
// game_position changes on the main thread only under one of them ("usermove"
// under output_lock; "new", "setboard", "undo", "remove" under position_lock)
// and on the search thread only under both. Only the search thread holds both,
// taking position_lock first. The flags are atomic words that both threads read
// and write without a lock; the search polls stop_search and pondering.
#pragma once

#include <atomic>
#include <functional>
#include <cstdint>
#include <cstdio>

#include "app/semaphore.h"
#include "board/position.h"
#include "engine/timeman.h"
#include "moves/move.h"

// Nodes between two clock checks of the search when no node limit is set.
constexpr uint32_t DEFAULT_CHECK_INTERVAL = 50000;

struct GameState {
    Position game_position;                      // the game as the interface sees it
    std::atomic<int32_t> xboard_mode{0};         // set by "xboard" and "ics"; never cleared
    std::atomic<int32_t> ics_mode{0};            // set by "ics"
    std::atomic<int32_t> ponder_enabled{0};      // "hard" 1, "easy" and "noponder" 0
    std::atomic<int32_t> force_mode{0};          // "force" and "analyze" 1; "go" and "new" 0
    std::atomic<int32_t> pondering{0};           // a ponder search or an analysis is running
    std::atomic<int32_t> analyzing{0};           // "analyze" until "exit" or "new": moves restart the analysis
    std::atomic<int32_t> game_over{0};           // "result", or a result announced; "new" clears
    std::atomic<int32_t> stop_search{0};         // the running search unwinds and keeps its best move
    std::atomic<int32_t> opponent_is_computer{0};
    std::atomic<int32_t> max_depth{50};          // plies
    std::atomic<int32_t> sd_depth{0};            // the last "sd", 0 when none
    std::atomic<int32_t> book_enabled{1};
    std::atomic<int32_t> level_increment_ms{0};  // milliseconds ("level 0 1 0.5" gives 500)
    std::atomic<int32_t> fixed_move_time{0};     // milliseconds, 0 = use the clock
    std::atomic<int32_t> whole_move_time{0};     // 1: the search runs to its limit (UCI "movetime")
    std::atomic<int32_t> engine_time_left{0};    // milliseconds
    std::atomic<int32_t> level_moves{0};         // moves per time control ("level 40 ..."); 0 none
    std::atomic<int32_t> moves_to_go{0};         // moves until the control (UCI "movestogo"); 0 not given
    std::atomic<int32_t> soft_time_limit{0};     // milliseconds from the start of the search
    std::atomic<int32_t> hard_time_limit{0};     // used while the root search has failed low
    std::atomic<int32_t> answer_deadline{INT32_MAX};  // the latest answer, first iteration or not (timeman.h)
    std::atomic<int64_t> last_command_time{0};   // read_clock() at the latest command token
    std::atomic<Move> ponder_move{0};            // the reply the engine expects
    std::atomic<int32_t> post_thinking{1};       // "post" 1, "nopost" 0: thinking lines on standard output
    // Bumped by every command that changes the game under a search ("new",
    // "setboard", "undo", "remove", "force", a move that starts a new search,
    // shutdown): a search that saw another value when it copied the game
    // reports nothing.
    std::atomic<uint32_t> game_generation{0};
    // Search requests posted on go_signal and not yet taken by the search thread;
    // a change of the game drops them (their posts then wake the thread for
    // nothing).
    std::atomic<int32_t> search_requests{0};
    // A stop ("?", "result", "exit") that came while a request was posted and
    // not yet taken: the search of that request starts stopped, instead of the
    // thread's wake-up clearing the stop. Set and taken under output_lock.
    std::atomic<int32_t> stop_requested_search{0};
    // The main thread waits for position_lock ("new", "setboard", "undo", a
    // console command, shutdown): the search thread lets it in before it starts
    // another queued cycle, so the wait lasts one cycle, not all of them. Set
    // and cleared through want_position / position_taken.
    std::atomic<int32_t> position_wanted{0};
    // Started search cycles: a command that asks for a search can wait until
    // the search thread has copied the game.
    std::atomic<uint32_t> searches_started{0};
    // Tickets of the search cycles (see request_search): each counter has one
    // writer. Posts made (the main thread), posts the search thread has dealt
    // with, its cycle over (the search thread), posts taken back before the
    // thread saw them (the main thread, discard_queued_searches).
    std::atomic<uint32_t> posts_made{0};
    std::atomic<uint32_t> posts_finished{0};
    std::atomic<uint32_t> posts_taken_back{0};

    // Limits beside the clock, set before a search is requested (UCI "go"):
    std::atomic<uint64_t> node_limit{0};         // nodes of both kinds; 0 = none
    // Nodes between two checks of the clock (and of node_limit): shorter only
    // while a node limit is set.
    std::atomic<uint32_t> check_interval{DEFAULT_CHECK_INTERVAL};
    // The root moves to search (search_move_count of them; 0 = every legal move).
    Move search_moves[MAX_MOVES] = {};
    std::atomic<int32_t> search_move_count{0};
    // 1: a root already drawn by repetition, the fifty-move rule or material
    // ends the search without a move, as a claim (XBoard and the console);
    // 0: the interface judges draws and the engine moves on (UCI).
    std::atomic<int32_t> root_draw_claims{1};
    // The fixed part of the clock's safety margin (milliseconds; UCI's "Move
    // Overhead"), see engine/timeman.
    std::atomic<int32_t> time_margin{TIME_MARGIN_BASE};
    // The best lines a search looks for and reports (MultiPV), and the playing
    // strength (search/strength.h): UCI_LimitStrength with UCI_Elo, or a
    // Skill Level under 20.
    std::atomic<int32_t> multi_pv{1};
    std::atomic<int32_t> limit_strength{0};
    std::atomic<int32_t> uci_elo{1800};
    std::atomic<int32_t> skill_level{20};

    // UCI mode ("uci" before "xboard"): the interface sends the position for
    // every search, and every "go" gets exactly one "bestmove". The kind of the
    // latest "go" (UciGo) is UCI's own: its search runs with `pondering` set
    // while the kind is not UCI_GO_TIMED, and its answer waits for "stop" (or
    // "ponderhit") while it is not. Whether that search still runs is told by
    // its ticket (uci.h: uci_search_running).
    std::atomic<int32_t> uci_mode{0};
    std::atomic<int32_t> uci_go{0};              // a UciGo; "go" sets it, "ponderhit" turns ponder into timed
    std::atomic<int32_t> uci_stop{0};            // "stop": the search ends and answers
    std::atomic<int32_t> uci_chess960{0};        // UCI_Chess960: positions read from now on are Chess960
    FILE* book_file = nullptr;                   // the book (book.dat or book=FILE), opened at start-up
    int32_t hash_size = 134217728;               // bytes per transposition table
    Semaphore position_lock{1};
    Semaphore output_lock{1};
    Semaphore go_signal{0};      // one post per search request
};

// The kinds of a UCI "go".
enum UciGo : int32_t {
    UCI_GO_TIMED = 0,     // its limits end it and it answers at once
    UCI_GO_INFINITE = 1,  // "go infinite" (or no limit): no clock, the answer waits for "stop"
    UCI_GO_PONDER = 2,    // "go ponder": no clock until "ponderhit"; the answer waits for either
};

extern GameState game;

// Asks the search thread for one search cycle (main thread) and returns the
// request's ticket. The ticket is finished once the search thread has dealt
// with that post and every one before it: a dropped request at once; the
// request's search, when one ran, once its report is decided (after a ponder
// search that followed, if any). The thread marks it finished under
// output_lock and prints the report before it lets go of that lock, so a
// waiter that needs the report out (a "move", a "bestmove") takes output_lock
// once after the wait; position_lock is the way to the position. Waiting for
// the ticket of the latest request is waiting until the search thread has
// nothing queued, and a caller that waits for a search it started (UCI at the
// end of its input, a "go" after a "go") uses wait_search_finished(ticket).
uint32_t request_search();
// Whether the ticket is finished (any thread).
bool search_finished(uint32_t ticket);
// Blocks until the ticket is finished (any thread but the search thread).
void wait_search_finished(uint32_t ticket);
// The ticket of the latest request (0 before the first).
inline uint32_t latest_search_ticket() { return game.posts_made.load(); }
// Blocks until the search thread has taken a request posted after `started`
// was read from searches_started (it has copied the game), or the ticket is
// finished.
void wait_search_started(uint32_t started, uint32_t ticket);

// The search thread's side, under output_lock: one post dealt with (its
// report decided), a search cycle started.
void search_cycle_finished();
void search_cycle_started();

// Wakes every waiter of this file after a change it may wait for: a stop, a
// "ponderhit", a change of the game (any thread).
void notify_search_waiters();
// Blocks until `ready` holds, re-testing it whenever notify_search_waiters is
// called (any thread).
void wait_for_search_event(const std::function<bool()>& ready);

// "?", "result", "exit": the running search stops, and so does a search that
// has been requested and not yet started (its start would otherwise clear the
// stop). Takes output_lock.
void stop_current_search();

// The main thread is about to wait for position_lock, or has it (or gave up):
// while wanted, the search thread starts no queued cycle.
void want_position();
void position_taken();

// Takes back the posts of requests that the search thread has not seen yet
// and drops the requests, with position_lock held (the search thread cannot
// start a cycle): nothing stale wakes it later ("uci", a reset).
void discard_queued_searches();

// The game changes under any search: the running one stops and will report
// nothing, and the requests not yet taken are dropped. Takes output_lock for
// the change, so that it falls between two decisions of the search thread;
// game_changed_locked is for a caller that already holds it.
void game_changed();
void game_changed_locked();

// For a command that changes the game under any search ("new", "setboard",
// "undo", "remove", "uci"): any search on it is stopped first and will report
// nothing (game_changed), then the command waits for the search thread to let
// go of the position and holds position_lock. The stop request is repeated
// while waiting: every search that may still run belongs to the old game. The
// caller releases position_lock.
void take_game_for_change();

// Sets every field to its value at start-up (except the semaphores, the book
// file, the hash size and uci_mode), drops the queued search requests and
// takes back their posts (discard_queued_searches). With position_lock held,
// so that no search runs: the fuzz harness and test fixtures between runs.
void reset_game_state();

// Values that "new" restores.
constexpr int32_t DEFAULT_MAX_DEPTH = 50;
constexpr int32_t ANALYZE_MAX_DEPTH = 86;
