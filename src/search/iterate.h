// SPDX-License-Identifier: GPL-3.0-or-later
// The iterative-deepening driver and the root search: the search as the rest
// of the engine sees it.
#pragma once

#include "board/position.h"
#include "moves/notation.h"
#include "search/draw.h"
#include "search/report.h"
#include "search/stats.h"
#include "search/worker.h"

// Judges whether the game is already over (unless pondering), tries the book,
// then deepens one ply per iteration with an aspiration window until max_depth,
// a mate score, the clock or stop_search ends it. Leaves the line in root_pv and
// returns the SearchResult of the position after its first move, also when that
// is a book move or a forced single reply played without a search (or of the
// root when it has no move). timed: the driver may also stop between
// iterations by the clock. The position is the same again on return. The
// thinking goes to the reporter in use (search/report.h). With a node limit
// set the search stops when it has searched that many (on all its threads);
// with root moves named (search_moves) it searches only those. Runs on
// main_worker; with several threads set (search/threads.h) the helpers search
// beside it from the first iteration until it stops, except when the hard
// limit of a timed search is 0 (its first iteration is its answer).
int iterative_deepening(Position& position, int timed);

// With the strength limited (search/strength.h), and neither pondering nor
// analysing: the line a player of that level picks from the lines of the last
// completed iteration (root_lines) becomes the worker's root line. Nothing
// changes otherwise.
void play_as_level(SearchWorker& worker, const Position& position);

// The iterations of one thread's search over the root list at
// worker.ply_moves[0] .. [1], from next_iteration(worker, 0) up to max_depth,
// each with an aspiration window around the previous score. Ends on a mate
// score or the worker's stop flag, and (timed, main thread, not pondering)
// once the soft time limit has passed, or when half of it has passed after
// iteration 6 or later (unless whole_move_time is set). Only the main thread
// reports.
void search_iterations(SearchWorker& worker, Position& position, int32_t max_depth, int timed);

// One iteration over the root moves (in list order), fail-hard; the main
// thread reports whenever the best move changes.
int32_t root_search(SearchWorker& worker, Position& position, int32_t alpha, int32_t beta, int iteration);

// Highest score first, keeping the order of equal scores.
void sort_root_moves(MoveEntry* begin, MoveEntry* end);

// "  " then each move of the line in SAN followed by a blank, then "\n".
void print_pv(int level, const PvLine& pv, const Position& position);

// A thinking line: the prefix, a blank and the line as print_pv writes it, in
// one write so that no other output can tear it.
void print_thinking(int level, const char* prefix, const PvLine& pv, const Position& position);

// Room for a thinking line: the counters and a line of MAX_PLY moves.
constexpr size_t THINKING_LINE_SIZE = 96 + MAX_PLY * SAN_SIZE;

// The move that the transposition tables hold for the position when it is
// legal there; 0 otherwise.
Move table_move(const Position& position);

// Lengthens a line that stops early with the tables' moves, up to `length`
// moves in all: each move legal where it is played, and none that brings back
// a position of the game or of the line. The moves added carry no score.
void extend_pv_from_table(const Position& position, PvLine& pv, int length);

// The main thread's root line as a thinking report, for the answer of a search:
// the iteration it comes from (worker.line_depth), its score (a lower bound after
// a fail-high), and the counters now.
ThinkingReport root_line_report(const SearchWorker& worker, const Position& position);

// 1 when every move of the line is legal where it is played; otherwise cuts the
// line back to its legal part and returns 0.
int validate_pv(const Position& position, PvLine& pv);

// The aspiration window after a root search that returned h outside (alpha,
// beta): widened by 100 beyond the failed bound the first time, opened fully the
// second time or when the iteration failed the other way before. Counts the
// failures and writes the logged "--- (a,b) -> (c,d)" or "+++" line into `line`.
// Returns false when h lies inside the window (nothing changes).
bool widen_window(int32_t& alpha, int32_t& beta, int32_t h, int& fail_lows, int& fail_highs, char* line,
                  size_t line_size);

// The statistics of the latest search, summed over its threads
// (main_worker.stats; for the thinking summary, the bench and tests).
extern SearchStats& last_search_stats;
