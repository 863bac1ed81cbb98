// SPDX-License-Identifier: GPL-3.0-or-later
// The UCI protocol: the engine's second interface beside XBoard, on the same
// game state, search thread, time rule and book.
//
// "uci" as the first protocol command (before "xboard") switches the process
// into UCI mode for good. From then on every command token goes to
// handle_uci_command, standard output carries UCI lines only (the log keeps
// everything, see app/log.h), and the search thread reports "info" and
// "bestmove" lines instead of playing its move: the interface sends the
// position with every search. Commands are lines: a command reads the rest of
// its line; an unknown word is reported ("info string unknown command: ...") and
// the next word is taken as a command, so "joho debug on" still turns debug on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/position.h"
#include "moves/move.h"
#include "moves/notation.h"
#include "search/report.h"

// Switches the process into UCI mode (stopping any search a console user
// started) and answers the "uci" that asked for it. Main thread.
void enter_uci_mode();

// Whether the search of the latest "go" runs: its answer is not out yet
// (main thread). It ends with its "bestmove", or without one only when the
// process ends.
bool uci_search_running();
// Blocks until that search has answered, without stopping it: a search with limits of its own ends by them, one of "go
// infinite" or "go ponder" only after "stop" or "ponderhit" (main thread; see
// request_search in engine/game_state.h for the ticket behind it).
void wait_for_uci_search();

// Handles one command token in UCI mode; every token is taken (unknown ones
// are reported). Main thread.
void handle_uci_command(const char* token);

// At the end of the input: the search of the last "go", if one runs, answers
// before the process ends. One with a limit of its own (depth, nodes, time)
// runs to it; an infinite or ponder search is stopped. Main thread.
void finish_uci_search_at_end_of_input();

// The UCI reports: "info" lines of the thinking (completed iterations, and
// the fail-high and fail-low lines with their bound) and "bestmove"; no result
// lines.
extern const SearchReporter uci_reporter;

// The answer of a search: a last "info" line whose line starts with the move
// played (the iteration it comes from, its score with a bound when it is one,
// the counters, the line lengthened from the tables), then "bestmove" with the
// reply to ponder on. `result` is the driver's SearchResult; with no move to
// play, mate is "score mate 0" and anything else "score cp 0", then "bestmove
// 0000". Search thread, once the search has ended.
void answer_uci_search(Position& position, int result);

// The reply to ponder on after the line's first move: its second move when that
// is playable, otherwise the tables' move after the first; 0 when neither.
Move ponder_move_after(const Position& position, const PvLine& line);

// A move in long algebraic notation: from-square, to-square and a promotion
// letter ("e2e4", "e7e8q", castling as the king's move "e1g1", in Chess960 as
// the king taking its rook "e1h1"); "0000" for no
// move. The buffer holds at least 6 characters.
void move_to_uci(char* buffer, Move move);

// The legal move of the position that the long algebraic text names, or 0.
Move parse_uci_move(const char* text, Position& position);

// The score of a thinking line in UCI's words: "cp X", or "mate M" with the
// moves to the mate (negative when the side to move is mated).
void format_uci_score(char* buffer, size_t size, int32_t score);

// How a "go" turns into the limits of a search (engine state fields of
// game_state.h): the clock words feed the time rule with the time and
// increment of the side to move (a missing time counts as none left),
// "movetime" is a fixed time, "depth", "nodes" and "mate" bound the search, and
// without clock words or "movetime" the search has no time limit. A "go" with
// no limit at all searches like "go infinite". Numbers out of range are
// clamped: a time below 0 is 0, a movetime, depth, mate or node count below 1
// is 1.
constexpr int64_t NOT_GIVEN = INT64_MIN;  // no number read can be this
struct GoCommand {
    // As given, or NOT_GIVEN. Sides are indexed BLACK 0, WHITE 1.
    int64_t time_left[2] = {NOT_GIVEN, NOT_GIVEN};
    int64_t increment[2] = {NOT_GIVEN, NOT_GIVEN};
    int64_t moves_to_go = NOT_GIVEN;  // used by the modern time rule
    int64_t move_time = NOT_GIVEN;
    int64_t depth = NOT_GIVEN;
    int64_t nodes = NOT_GIVEN;
    int64_t mate = NOT_GIVEN;
    bool infinite = false;
    bool ponder = false;
    Move search_moves[MAX_MOVES] = {};
    int32_t search_move_count = 0;
};

// Sets the game's search limits for the command (side_to_move: the side that
// searches). Main thread, no search running.
void apply_go_limits(const GoCommand& go, int side_to_move);

// The Hash option: megabytes for both tables together, 2 to 4094, as the byte
// count of each of the two tables.
constexpr int32_t UCI_HASH_MIN = 2;
constexpr int32_t UCI_HASH_MAX = 4094;
int32_t hash_bytes_per_table(int32_t megabytes);

// Sets an option of the "uci" list by its name, from the value's text as
// "setoption" takes it; a refused value is reported and changes nothing. Main
// thread.
void set_engine_option(const char* name, const char* value);

// The options of the "uci" list as XBoard's "feature option=..." lines (their
// values now as the defaults), but for those XBoard sets with commands of its
// own: Hash ("memory"), Threads ("cores"), Ponder ("hard", "easy") and
// UCI_Chess960 ("variant").
void send_xboard_option_features();

// XBoard's "option NAME=VALUE" ("option NAME" for a button): the option as
// "setoption" sets it, a check box from 1 or 0. A name not offered, or a
// refused value, is reported and changes nothing. Main thread.
void set_xboard_option(const char* line);
