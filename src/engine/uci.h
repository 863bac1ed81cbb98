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
#include "search/report.h"

// Switches the process into UCI mode (stopping any search a console user
// started) and answers the "uci" that asked for it. Main thread.
void enter_uci_mode();

// Handles one command token in UCI mode; every token is taken (unknown ones
// are reported). Main thread.
void handle_uci_command(const char* token);

// The UCI reports: "info" lines of the thinking (completed iterations, and
// the fail-high and fail-low lines with their bound) and "bestmove"; no result
// lines.
extern const SearchReporter uci_reporter;

// A move in long algebraic notation: from-square, to-square and a promotion
// letter ("e2e4", "e7e8q", castling as the king's move "e1g1"); "0000" for no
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
