// SPDX-License-Identifier: GPL-3.0-or-later
// The search thread: one search cycle per post of go_signal. It searches a
// private copy of game_position, plays and prints its move, announces a finished
// game, and then may ponder on the reply it expects. An analysis is a search
// cycle started with pondering set.
//
// The search position keeps its own copy of the game's history, so that
// "usermove" can record the opponent's move in the game's history while a
// ponder search reads its own.
#pragma once

// Creates the search thread (detached; it runs until the process ends).
void start_search_thread();

void search_thread_main();

// The result line of a SearchResult, or null for "the game goes on". white_to_move
// is the side to move after the report (the side that is mated).
const char* result_line(int result, bool white_to_move);
