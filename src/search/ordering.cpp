// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/ordering.h"

#include <utility>

#include "moves/movegen.h"
#include "moves/validate.h"

PvLine& root_pv = main_worker.root_pv;

namespace {

// Sets to 0 the word of every entry that equals one of the moves already tried.
void blank_duplicates(MoveEntry* begin, MoveEntry* end, Move a, Move b, Move c, Move d = 0, Move e = 0) {
    for (MoveEntry* entry = begin; entry != end; ++entry) {
        const Move m = entry->move;
        if (m != 0 && (m == a || m == b || m == c || m == d || m == e)) entry->move = 0;
    }
}

// The stages shared by both pickers: principal-variation move, then hash moves.
MoveEntry* stored_move_stages(const SearchWorker& w, Position& p, int ply, MovePicker& picker, int after_hash) {
    switch (picker.stage) {
        case STAGE_PV:
            picker.stage = STAGE_HASH_1;
            picker.pv_move.move = w.root_pv.moves[ply].move;
            if (picker.pv_move.move != 0 && is_move_valid(p, picker.pv_move.move)) return &picker.pv_move;
            [[fallthrough]];
        case STAGE_HASH_1:
            picker.stage = STAGE_HASH_2;
            if (picker.hash_move_1.move != 0 && picker.hash_move_1.move != picker.pv_move.move &&
                is_move_valid(p, picker.hash_move_1.move))
                return &picker.hash_move_1;
            [[fallthrough]];
        case STAGE_HASH_2:
            picker.stage = after_hash;
            if (picker.hash_move_2.move != 0 && picker.hash_move_2.move != picker.pv_move.move &&
                picker.hash_move_2.move != picker.hash_move_1.move && is_move_valid(p, picker.hash_move_2.move))
                return &picker.hash_move_2;
            return nullptr;
        default:
            return nullptr;
    }
}

}  // namespace

void select_best(MoveEntry* begin, MoveEntry* end) {
    MoveEntry* best = begin;
    for (MoveEntry* entry = begin + 1; entry < end; ++entry)
        if (entry->score > best->score) best = entry;
    if (best != begin) std::swap(*best, *begin);
}

MoveEntry* next_move(SearchWorker& w, Position& p, int ply, MovePicker& picker) {
    MoveEntry** const lists = w.ply_moves;
    for (;;) {
        switch (picker.stage) {
            case STAGE_PV:
            case STAGE_HASH_1:
            case STAGE_HASH_2:
                if (MoveEntry* entry = stored_move_stages(w, p, ply, picker, STAGE_GENERATE_CAPTURES)) return entry;
                break;
            case STAGE_GENERATE_CAPTURES:
                lists[ply + 1] = generate_moves(lists[ply], p, 0, 1, w.history);
                blank_duplicates(lists[ply], lists[ply + 1], picker.pv_move.move, picker.hash_move_1.move,
                                 picker.hash_move_2.move);
                picker.next = lists[ply];
                picker.stage = STAGE_CAPTURES;
                break;
            case STAGE_CAPTURES:
                if (picker.next < lists[ply + 1]) {
                    select_best(picker.next, lists[ply + 1]);
                    return picker.next++;
                }
                picker.stage = STAGE_KILLER_1;
                break;
            case STAGE_KILLER_1: {
                picker.stage = STAGE_KILLER_2;
                const Move killer = w.killer_first[ply].move;
                if (killer != 0 && killer != picker.pv_move.move && killer != picker.hash_move_1.move &&
                    killer != picker.hash_move_2.move && is_move_valid(p, killer)) {
                    picker.killer_entry = {killer, 0};
                    return &picker.killer_entry;
                }
                break;
            }
            case STAGE_KILLER_2: {
                picker.stage = STAGE_GENERATE_QUIETS;
                const Move killer = w.killer_second[ply].move;
                if (killer != 0 && killer != picker.pv_move.move && killer != picker.hash_move_1.move &&
                    killer != picker.hash_move_2.move && killer != w.killer_first[ply].move && is_move_valid(p, killer)) {
                    picker.killer_entry = {killer, 0};
                    return &picker.killer_entry;
                }
                break;
            }
            case STAGE_GENERATE_QUIETS:
                picker.next = picker.quiet_start = lists[ply + 1];
                lists[ply + 1] = generate_moves(picker.quiet_start, p, 1, 0, w.history);
                blank_duplicates(picker.quiet_start, lists[ply + 1], picker.pv_move.move, picker.hash_move_1.move,
                                 picker.hash_move_2.move, w.killer_first[ply].move, w.killer_second[ply].move);
                picker.stage = STAGE_QUIETS;
                break;
            case STAGE_QUIETS:
                if (picker.next < lists[ply + 1]) {
                    select_best(picker.next, lists[ply + 1]);
                    ++picker.quiet_count;
                    return picker.next++;
                }
                picker.stage = STAGE_DONE;
                return nullptr;
            default:
                return nullptr;
        }
    }
}

MoveEntry* next_evasion(SearchWorker& w, Position& p, int ply, MovePicker& picker) {
    MoveEntry** const lists = w.ply_moves;
    for (;;) {
        switch (picker.stage) {
            case STAGE_PV:
            case STAGE_HASH_1:
            case STAGE_HASH_2:
                if (MoveEntry* entry = stored_move_stages(w, p, ply, picker, STAGE_GENERATE_EVASIONS)) return entry;
                break;
            case STAGE_GENERATE_EVASIONS:
                lists[ply + 1] = generate_legal_moves(lists[ply], p, w.history);
                blank_duplicates(lists[ply], lists[ply + 1], picker.pv_move.move, picker.hash_move_1.move,
                                 picker.hash_move_2.move);
                picker.next = lists[ply];
                picker.stage = STAGE_EVASIONS;
                break;
            case STAGE_EVASIONS:
                if (picker.next < lists[ply + 1]) {
                    select_best(picker.next, lists[ply + 1]);
                    return picker.next++;
                }
                picker.stage = STAGE_DONE;
                return nullptr;
            default:
                return nullptr;
        }
    }
}

void record_killer(SearchWorker& w, Move move, int ply) {
    KillerSlot& first = w.killer_first[ply];
    KillerSlot& second = w.killer_second[ply];
    if (move == first.move) {
        ++first.count;
    } else if (move == second.move) {
        ++second.count;
    } else {
        KillerSlot& replaced = second.count < first.count ? second : first;
        replaced = {move, 1};
        return;
    }
    if (second.count > first.count) std::swap(first, second);
}

void clear_killers(SearchWorker& w) {
    for (int ply = 0; ply < MAX_PLY; ++ply) w.killer_first[ply] = w.killer_second[ply] = {0, 0};
}
