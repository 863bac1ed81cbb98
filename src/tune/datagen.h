// SPDX-License-Identifier: GPL-3.0-or-later
// The training-data generator: self-play of the modern style at a fixed node
// count per move, from randomised balanced openings, writing quiet positions
// labelled with the game's result for the tuner (tune/tuner.h).
//
// Output: one line per position, "FEN | result | score":
//   FEN     the quiet position, six fields as write_fen gives them
//   result  the game's result from White's side: 1, 0.5 or 0
//   score   the search's score of the sampled position from White's side, in
//           centipawns (the position before its quiescence line was played out)
//
// A run is a numbered sequence of games. Game i depends only on the options
// and i (its openings and samples are drawn from a generator seeded with the
// seed and i; the tables are emptied before it starts), and the games are
// written in their order, so a run gives the same file for any thread count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/position.h"

struct DatagenOptions {
    std::string output = "-";       // file to write; "-" standard output
    uint64_t games = 0;             // games to play; 0: until `positions` lines are written
    uint64_t positions = 0;         // lines to write; 0: all that `games` gives
    int threads = 1;                // game streams at once, each a process of its own
    uint64_t nodes = 5000;          // nodes per move (both kinds)
    uint64_t seed = 1;
    std::string openings;           // FEN file to start from (one a line); empty: the standard start
    int random_plies = 8;           // random legal plies played from the chosen start
    int32_t opening_limit = 150;    // an opening whose quick search scores beyond this is drawn again
    int skip_plies = 8;             // plies after the opening from which no position is sampled
    int sample = 10;                // positions kept at most per game, drawn from the eligible ones
    int32_t hash_mb = 16;           // transposition tables of each stream
    // Adjudication, scores from White's side: a side whose score has been at
    // least resign_score for resign_plies plies in a row wins; after
    // draw_after plies a score within draw_score for draw_plies plies in a row
    // is a draw; a game reaching max_plies is a draw.
    int32_t resign_score = 1000;
    int resign_plies = 6;
    int32_t draw_score = 10;
    int draw_plies = 12;
    int draw_after = 80;
    int max_plies = 400;
    bool progress = true;           // progress lines on standard error
};

// Reads the options of the command line (argv[1] on). False, with a message
// in `error`, for an unknown flag or a bad value.
bool parse_datagen_options(int argc, char** argv, DatagenOptions& options, std::string& error);

// The text of `corvane-datagen --help`.
const char* datagen_usage();

// How a game ended.
enum class GameEnd { checkmate, stalemate, repetition, fifty_moves, no_material, resigned, drawn_by_score, too_long };

struct DatagenGame {
    double result = 0.5;            // from White's side
    GameEnd end = GameEnd::too_long;
    int plies = 0;                  // played after the opening
    std::string opening;            // FEN of the opening the game started from
    std::vector<std::string> lines; // the sampled positions, in the order played, each without "\n"
};

// Sets up this process for play: modern style, no book, the node limit, no
// clock, quiet logging, and tables of options.hash_mb. Call once before
// datagen_play_game (after init_engine_tables).
void datagen_prepare(const DatagenOptions& options);

// Plays game `index` of the run and returns it. `starts` are the start
// positions (FEN text; empty: the standard start).
DatagenGame datagen_play_game(const DatagenOptions& options, const std::vector<std::string>& starts, uint64_t index);

// The position a quiescence search reaches from `position`: its principal
// variation played out to the position where the side to move stands pat.
// False when there is none (the line ends in check or in a draw, or the
// position there is not quiet after all). `position` is unchanged.
bool datagen_quiet_position(Position& position, Position& quiet);

// The modern quiescence search of the position with a full window, as the
// modern search runs it, on the driver's thread record: its score (side to
// move's view) in `score`, its line in the returned record's pv[0]. Null when
// there is no memory for the record.
struct ModernThread;
ModernThread* datagen_quiesce(Position& position, int32_t& score);

// The static score the modern quiescence search stands pat with in the
// position (side to move's view).
int32_t datagen_stand_pat(const Position& position);

// Reads the start positions of a FEN file (blank lines and lines starting with
// "#" skipped). False, with a message, when it cannot be read or a line is not
// a position.
bool datagen_read_openings(const std::string& path, std::vector<std::string>& starts, std::string& error);

// The whole run: `threads` processes play games i = k, k + threads, ... and
// this one writes them in order, with progress on standard error. Returns the
// process exit status (0 success).
int datagen_run(const DatagenOptions& options);
