// SPDX-License-Identifier: GPL-3.0-or-later
// Move ordering: the staged pickers of the node search, killer moves, the
// principal-variation records and the check flags by ply.
//
// Order at a node not in check: the previous iteration's move at this ply, the
// two hash moves, captures and promotions by generator score, the two killers,
// then the quiet moves by history score. In check: the principal-variation and
// hash moves, then every legal evasion by generator score. Stored moves are
// handed out only when is_move_valid accepts them; duplicates of them among the
// generated moves get the word 0 and are skipped by the search.
#pragma once

#include "board/position.h"
#include "moves/move.h"
#include "moves/notation.h"
#include "search/worker.h"

// The main thread's root line (main_worker.root_pv): after a search, the line
// it chose; the first move is the move to play, the second the reply to ponder on.
extern PvLine& root_pv;

struct MovePicker {
    int32_t stage;
    MoveEntry* next;
    MoveEntry* quiet_start;
    MoveEntry pv_move;
    MoveEntry hash_move_1;   // from the depth-preferred table
    MoveEntry hash_move_2;   // from the always-replace table
    int32_t quiet_count;
    MoveEntry killer_entry;  // where a searched killer's score is written
};

// Picker stages.
enum PickerStage {
    STAGE_PV = 0,
    STAGE_HASH_1 = 1,
    STAGE_HASH_2 = 2,
    STAGE_GENERATE_CAPTURES = 3,
    STAGE_GENERATE_QUIETS = 4,
    STAGE_GENERATE_EVASIONS = 5,
    STAGE_CAPTURES = 6,
    STAGE_QUIETS = 7,
    STAGE_EVASIONS = 8,
    STAGE_KILLER_1 = 9,
    STAGE_KILLER_2 = 10,
    STAGE_DONE = 11
};

// Next entry to try, or null when the node has no more. The caller writes the
// move's score into the entry. The lists, killers and principal variation are
// the worker's.
MoveEntry* next_move(SearchWorker& worker, Position& position, int ply, MovePicker& picker);
MoveEntry* next_evasion(SearchWorker& worker, Position& position, int ply, MovePicker& picker);

// Swaps the entry of highest score in [begin, end) (the first of equals) to begin.
void select_best(MoveEntry* begin, MoveEntry* end);

// A quiet move that caused a cut-off at the ply.
void record_killer(SearchWorker& worker, Move move, int ply);

// Clears both killer arrays.
void clear_killers(SearchWorker& worker);
