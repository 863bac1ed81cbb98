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

// The root's line: entry p is the move the previous iteration expects at ply p.
extern PvLine root_pv;

// in_check[p]: the side to move at ply p of the current line is in check.
extern int32_t in_check[MAX_PLY + 1];

struct KillerSlot {
    Move move;
    int32_t count;
};
// First and second killers by ply; cleared at the start of every search.
extern KillerSlot killer_first[MAX_PLY];
extern KillerSlot killer_second[MAX_PLY];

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
// move's score into the entry.
MoveEntry* next_move(Position& position, int ply, MovePicker& picker);
MoveEntry* next_evasion(Position& position, int ply, MovePicker& picker);

// Swaps the entry of highest score in [begin, end) (the first of equals) to begin.
void select_best(MoveEntry* begin, MoveEntry* end);

// A quiet move that caused a cut-off at the ply.
void record_killer(Move move, int ply);

// Clears both killer arrays.
void clear_killers();
