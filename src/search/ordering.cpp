#include "search/ordering.h"

#include <utility>

#include "moves/movegen.h"
#include "moves/validate.h"

PvLine root_pv;
int32_t in_check[MAX_PLY + 1];
KillerSlot killer_first[MAX_PLY];
KillerSlot killer_second[MAX_PLY];

namespace {

// Sets to 0 the word of every entry that equals one of the moves already tried.
void blank_duplicates(MoveEntry* begin, MoveEntry* end, Move a, Move b, Move c, Move d = 0, Move e = 0) {
    for (MoveEntry* entry = begin; entry != end; ++entry) {
        const Move m = entry->move;
        if (m != 0 && (m == a || m == b || m == c || m == d || m == e)) entry->move = 0;
    }
}

// The stages shared by both pickers: principal-variation move, then hash moves.
MoveEntry* stored_move_stages(Position& p, int ply, MovePicker& picker, int after_hash) {
    switch (picker.stage) {
        case STAGE_PV:
            picker.stage = STAGE_HASH_1;
            picker.pv_move.move = root_pv.moves[ply].move;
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

MoveEntry* next_move(Position& p, int ply, MovePicker& picker) {
    for (;;) {
        switch (picker.stage) {
            case STAGE_PV:
            case STAGE_HASH_1:
            case STAGE_HASH_2:
                if (MoveEntry* entry = stored_move_stages(p, ply, picker, STAGE_GENERATE_CAPTURES)) return entry;
                break;
            case STAGE_GENERATE_CAPTURES:
                ply_moves[ply + 1] = generate_moves(ply_moves[ply], p, 0, 1);
                blank_duplicates(ply_moves[ply], ply_moves[ply + 1], picker.pv_move.move, picker.hash_move_1.move,
                                 picker.hash_move_2.move);
                picker.next = ply_moves[ply];
                picker.stage = STAGE_CAPTURES;
                break;
            case STAGE_CAPTURES:
                if (picker.next < ply_moves[ply + 1]) {
                    select_best(picker.next, ply_moves[ply + 1]);
                    return picker.next++;
                }
                picker.stage = STAGE_KILLER_1;
                break;
            case STAGE_KILLER_1: {
                picker.stage = STAGE_KILLER_2;
                const Move killer = killer_first[ply].move;
                if (killer != 0 && killer != picker.pv_move.move && killer != picker.hash_move_1.move &&
                    killer != picker.hash_move_2.move && is_move_valid(p, killer)) {
                    picker.killer_entry = {killer, 0};
                    return &picker.killer_entry;
                }
                break;
            }
            case STAGE_KILLER_2: {
                picker.stage = STAGE_GENERATE_QUIETS;
                const Move killer = killer_second[ply].move;
                if (killer != 0 && killer != picker.pv_move.move && killer != picker.hash_move_1.move &&
                    killer != picker.hash_move_2.move && killer != killer_first[ply].move && is_move_valid(p, killer)) {
                    picker.killer_entry = {killer, 0};
                    return &picker.killer_entry;
                }
                break;
            }
            case STAGE_GENERATE_QUIETS:
                picker.next = picker.quiet_start = ply_moves[ply + 1];
                ply_moves[ply + 1] = generate_moves(picker.quiet_start, p, 1, 0);
                blank_duplicates(picker.quiet_start, ply_moves[ply + 1], picker.pv_move.move, picker.hash_move_1.move,
                                 picker.hash_move_2.move, killer_first[ply].move, killer_second[ply].move);
                picker.stage = STAGE_QUIETS;
                break;
            case STAGE_QUIETS:
                if (picker.next < ply_moves[ply + 1]) {
                    select_best(picker.next, ply_moves[ply + 1]);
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

MoveEntry* next_evasion(Position& p, int ply, MovePicker& picker) {
    for (;;) {
        switch (picker.stage) {
            case STAGE_PV:
            case STAGE_HASH_1:
            case STAGE_HASH_2:
                if (MoveEntry* entry = stored_move_stages(p, ply, picker, STAGE_GENERATE_EVASIONS)) return entry;
                break;
            case STAGE_GENERATE_EVASIONS:
                ply_moves[ply + 1] = generate_legal_moves(ply_moves[ply], p);
                blank_duplicates(ply_moves[ply], ply_moves[ply + 1], picker.pv_move.move, picker.hash_move_1.move,
                                 picker.hash_move_2.move);
                picker.next = ply_moves[ply];
                picker.stage = STAGE_EVASIONS;
                break;
            case STAGE_EVASIONS:
                if (picker.next < ply_moves[ply + 1]) {
                    select_best(picker.next, ply_moves[ply + 1]);
                    return picker.next++;
                }
                picker.stage = STAGE_DONE;
                return nullptr;
            default:
                return nullptr;
        }
    }
}

void record_killer(Move move, int ply) {
    KillerSlot& first = killer_first[ply];
    KillerSlot& second = killer_second[ply];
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

void clear_killers() {
    for (int ply = 0; ply < MAX_PLY; ++ply) killer_first[ply] = killer_second[ply] = {0, 0};
}
