// SPDX-License-Identifier: GPL-3.0-or-later
// What one thread of the modern search keeps for itself: its ordering
// histories, counter moves, killers, per-ply frames and lines. Each searching
// thread (the driver's, index 0, and every helper) has its own record, made
// once for its index when a modern search first runs on it and cleared at the
// start of every search, so a search's node count does not depend on the
// searches before it.
#pragma once

#include <atomic>
#include <cstdint>

#include "moves/move.h"
#include "moves/notation.h"
#include "search/worker.h"

struct ModernLimits;

// Histories are kept in [-HISTORY_LIMIT, HISTORY_LIMIT]: every update moves a
// value toward the bound in proportion to the distance left (gravity).
constexpr int32_t HISTORY_LIMIT = 16384;
constexpr int32_t NO_EVAL = -1000000;

// A moving piece as a history index: 8 × side + type (1 pawn ... 6 king), so
// 0 and 8 never name a piece; row [0][0] of the continuation table is the
// empty row read after a null move or before the root.
inline int piece_index(int side, Move move) { return side * 8 + move_piece(move); }

using ContinuationRow = int16_t[16][64];

struct ModernFrame {
    int32_t static_eval;          // NO_EVAL in check
    int32_t in_check;
    Move move;                    // the move made from this ply (0: the null move)
    Move excluded;                // the move a singular test leaves out (0 none)
    Move killers[2];
    ContinuationRow* continuation;  // the histories that follow `move`: [piece][to] of the next move
};

// Frames are indexed ply + FRAME_OFFSET so that ply - 2 exists at the root.
constexpr int FRAME_OFFSET = 2;

struct ModernThread {
    SearchWorker* worker;
    const ModernLimits* limits;   // the main thread's limits; null for a helper
    const ModernLimits* shared;   // the search's limits on every thread (its clock and node budget)
    int32_t sel_depth;            // deepest ply reached in this search
    int32_t root_depth;           // the iteration being searched
    int32_t null_min_ply;         // no null move before this ply (while a null move is verified)
    int16_t butterfly[2][64][64];                  // [side][from][to]
    int16_t capture_history[16][64][8];            // [moving piece][to][captured type]
    ContinuationRow continuation[16][64];          // [previous piece][previous to][piece][to]
    Move counter_moves[16][64];                    // [previous piece][previous to]
    ModernFrame frames[MAX_PLY + FRAME_OFFSET + 2];
    PvLine pv[MAX_PLY + 1];
    ModernFrame& frame(int ply) { return frames[ply + FRAME_OFFSET]; }
};

// The record of the thread with this worker index (0 the driver's thread),
// made on first use. Call when a search starts, never inside one.
ModernThread* modern_thread(int index);

// Empties the histories, counter moves, killers and frames, and ties the record
// to the worker and limits of the search about to start.
void reset_modern_thread(ModernThread& thread, SearchWorker& worker, const ModernLimits* limits);

// Late-move reduction in plies for a depth and a move number (both from 1;
// larger ones read the last entry).
int32_t modern_reduction(int depth, int move_number);
