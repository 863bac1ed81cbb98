// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/make_move.h"

#include <cstdlib>

#include "app/log.h"
#include "board/zobrist.h"
#include "eval/modern/modern_psq.h"

namespace {

// Castling rights that survive a move from or to a square. A right is only held
// while its king and rook stand at home, so a move that touches one of those
// squares is the king or rook leaving, or the rook being taken.
struct CastleKeepTable {
    int32_t square[64];
};
constexpr CastleKeepTable make_castle_keep() {
    CastleKeepTable t{};
    for (int s = 0; s < 64; ++s) t.square[s] = 15;
    t.square[A1] = 15 & ~WHITE_LONG;
    t.square[H1] = 15 & ~WHITE_SHORT;
    t.square[E1] = 15 & ~(WHITE_SHORT | WHITE_LONG);
    t.square[A8] = 15 & ~BLACK_LONG;
    t.square[H8] = 15 & ~BLACK_SHORT;
    t.square[E8] = 15 & ~(BLACK_SHORT | BLACK_LONG);
    return t;
}
constexpr CastleKeepTable castle_keep = make_castle_keep();

inline void set_occupied(Position& p, int s) { p.occupied |= square_mask[s]; }

inline void clear_occupied(Position& p, int s) { p.occupied &= ~square_mask[s]; }

inline Bitboard& side_pieces(Position& p, int code) { return code > 0 ? p.white_pieces : p.black_pieces; }

inline int32_t& side_material(Position& p, int code) { return code > 0 ? p.white_material : p.black_material; }

// The material sums count knights, bishops, rooks and queens: piece_value by
// code with pawns and kings at 0.
struct MaterialTable {
    int32_t by_code[13];
};
constexpr MaterialTable make_material_table() {
    constexpr int32_t values[7] = {0, 0, 400, 400, 600, 1000, 0};  // none, pawn, bishop, knight, rook, queen, king
    MaterialTable t{};
    for (int code = -6; code <= 6; ++code) t.by_code[code + 6] = values[code < 0 ? -code : code];
    return t;
}
constexpr MaterialTable material_table = make_material_table();
inline int32_t material_of(int code) { return material_table.by_code[code + 6]; }

// The modern square sums: a piece code arriving on a square or leaving it.
inline void psq_add(Position& p, int code, int square) {
    p.psq_mg += modern_psq(code, square).mg;
    p.psq_eg += modern_psq(code, square).eg;
}
inline void psq_remove(Position& p, int code, int square) {
    p.psq_mg -= modern_psq(code, square).mg;
    p.psq_eg -= modern_psq(code, square).eg;
}

// Castling rights a piece takes with it when it is taken off a square.
inline int rights_lost(int code, int square) {
    switch (code) {
        case 4: return square == A1 ? WHITE_LONG : square == H1 ? WHITE_SHORT : 0;
        case -4: return square == A8 ? BLACK_LONG : square == H8 ? BLACK_SHORT : 0;
        case 6: return WHITE_SHORT | WHITE_LONG;
        case -6: return BLACK_SHORT | BLACK_LONG;
        default: return 0;
    }
}

// The rook's part of castling (and of taking castling back): the key is the
// caller's business.
inline void shift_rook(Position& p, int code, int from, int to) {
    p.board[from] = 0;
    p.board[to] = code;
    const Bitboard both = square_mask[from] | square_mask[to];
    pieces_of(p, code) ^= both;
    side_pieces(p, code) ^= both;
    clear_occupied(p, from);
    set_occupied(p, to);
}

// What Unmake cannot recompute, and the sets it restores wholesale, into the
// next history record.
inline void push_record(Position& p, Move move, int32_t captured) {
    UndoRecord& record = p.history[p.ply_count++];
    record.hash_key = p.hash_key;
    record.captured = captured;
    record.ep_square = p.ep_square;
    record.fifty_count = p.fifty_count;
    record.castling = p.castling;
    record.move = move;
    record.psq_mg = p.psq_mg;
    record.psq_eg = p.psq_eg;
    record.white_pieces = p.white_pieces;
    record.black_pieces = p.black_pieces;
    record.occupied = p.occupied;
}

// Rights a Chess960 move takes away: both of a king that moves, and the right
// of a rook that leaves its square or is taken there. The Chess960 functions
// stay out of line (cold): the standard moves' path keeps its size.
[[gnu::noinline, gnu::cold]] int32_t rights_kept_960(const Position& p, int code, int from, int to) {
    int32_t kept = p.castling;
    if (code == 6) kept &= ~(WHITE_SHORT | WHITE_LONG);
    if (code == -6) kept &= ~(BLACK_SHORT | BLACK_LONG);
    for (int i = 0; i < 4; ++i)
        if (p.castle_rook[i] == from || p.castle_rook[i] == to) kept &= ~(1 << i);
    return kept;
}

// Chess960 castling squares: the king lands on the g- or c-file, its rook on
// the f- or d-file, whichever files they start on.
struct CastlingSquares {
    int king_from, rook_from, king_to, rook_to;
};
inline CastlingSquares castling_squares(Move move) {
    const int king_from = move_from(move), rook_from = move_to(move);
    const int first_rank = king_from & ~7;
    const bool short_side = rook_from > king_from;
    return {king_from, rook_from, first_rank + (short_side ? 6 : 2), first_rank + (short_side ? 5 : 3)};
}

// Both pieces off their squares, then onto their new ones (any of the four
// squares may be the same as another).
inline void place_castling_pieces(Position& p, int king, int rook, int king_off, int rook_off, int king_on,
                                  int rook_on) {
    p.board[king_off] = 0;
    p.board[rook_off] = 0;
    p.board[king_on] = king;
    p.board[rook_on] = rook;
    pieces_of(p, rook) ^= square_mask[rook_off] ^ square_mask[rook_on];
    if (king > 0)
        p.white_king_square = king_on;
    else
        p.black_king_square = king_on;
}

[[gnu::noinline, gnu::cold]] void make_castling_960(Position& p, Move move) {
    const bool white = p.side_to_move == WHITE;
    const int king = white ? 6 : -6, rook = white ? 4 : -4;
    const CastlingSquares c = castling_squares(move);

    push_record(p, move, 0);

    place_castling_pieces(p, king, rook, c.king_from, c.rook_from, c.king_to, c.rook_to);
    psq_remove(p, king, c.king_from);
    psq_remove(p, rook, c.rook_from);
    psq_add(p, king, c.king_to);
    psq_add(p, rook, c.rook_to);
    const Bitboard off = square_mask[c.king_from] | square_mask[c.rook_from];
    const Bitboard on = square_mask[c.king_to] | square_mask[c.rook_to];
    side_pieces(p, king) = (side_pieces(p, king) & ~off) | on;
    p.occupied = (p.occupied & ~off) | on;

    uint64_t key = p.hash_key ^ zobrist.side_keys[0] ^ zobrist.side_keys[1];
    key ^= piece_key(king, c.king_from) ^ piece_key(king, c.king_to) ^ piece_key(rook, c.rook_from) ^
           piece_key(rook, c.rook_to);
    const int32_t castling = p.castling & (white ? ~(WHITE_SHORT | WHITE_LONG) : ~(BLACK_SHORT | BLACK_LONG));
    key ^= zobrist.castle_keys[p.castling] ^ zobrist.castle_keys[castling];
    key ^= zobrist.ep_keys[p.ep_square] ^ zobrist.ep_keys[NO_SQUARE];
    p.castling = castling;
    p.ep_square = NO_SQUARE;
    p.hash_key = key;
    p.fifty_count = 0;
    if (white)
        p.white_castled = 1;
    else
        p.black_castled = 1;
    p.side_to_move ^= 1;
}

[[gnu::noinline, gnu::cold]] void unmake_castling_960(Position& p, const UndoRecord& record) {
    const bool white = p.side_to_move == WHITE;
    const CastlingSquares c = castling_squares(record.move);
    place_castling_pieces(p, white ? 6 : -6, white ? 4 : -4, c.king_to, c.rook_to, c.king_from, c.rook_from);
    if (white)
        p.white_castled = 0;
    else
        p.black_castled = 0;
}

[[noreturn]] void unmake_fatal(const char* message) {
    EngineLog(0, message);
    std::exit(1);
}

}  // namespace

void put_piece(Position& p, int code, int square) {
    p.board[square] = code;
    set_occupied(p, square);
    side_pieces(p, code) |= square_mask[square];
    p.hash_key ^= piece_key(code, square);
    psq_add(p, code, square);
    if (code == 6) {
        p.white_king_square = square;
    } else if (code == -6) {
        p.black_king_square = square;
    } else {
        pieces_of(p, code) |= square_mask[square];
        side_material(p, code) += material_of(code);
    }
}

void remove_piece(Position& p, int square) {
    const int code = p.board[square];
    clear_occupied(p, square);
    if (code == 0) return;
    side_pieces(p, code) &= ~square_mask[square];
    if (Bitboard* pieces = piece_bitboard(p, code)) {
        *pieces &= ~square_mask[square];
        side_material(p, code) -= material_of(code);
    }
    p.hash_key ^= piece_key(code, square);
    psq_remove(p, code, square);
    p.board[square] = 0;
    if (p.chess960)
        p.castling = rights_kept_960(p, code, square, square);
    else
        p.castling &= ~rights_lost(code, square);
}

void make_move(Position& p, Move move) {
    if (is_castling(move) && p.chess960) {
        make_castling_960(p, move);
        return;
    }
    const int from = move_from(move), to = move_to(move);
    const int code = p.board[from];
    const int captured = p.board[to];
    const Bitboard from_to = square_mask[from] | square_mask[to];

    // What Unmake cannot recompute, and the sets it restores wholesale.
    push_record(p, move, captured);

    // The side to move changes; the castling and en-passant terms below, where
    // their values change.
    uint64_t key = p.hash_key ^ zobrist.side_keys[0] ^ zobrist.side_keys[1];
    const int old_ep_square = p.ep_square;
    p.side_to_move ^= 1;
    ++p.fifty_count;

    // A capture restarts the fifty-move count; en passant takes the pawn behind.
    if (is_capture(move)) {
        p.fifty_count = 0;
        if (is_en_passant(move)) {
            const int victim_square = code > 0 ? p.ep_square + 8 : p.ep_square - 8;
            const int victim = -code;  // a pawn of the other colour
            p.board[victim_square] = 0;
            pieces_of(p, victim) ^= square_mask[victim_square];
            side_pieces(p, victim) ^= square_mask[victim_square];
            clear_occupied(p, victim_square);
            key ^= piece_key(victim, victim_square);
            psq_remove(p, victim, victim_square);
        } else {
            pieces_of(p, captured) ^= square_mask[to];
            side_pieces(p, captured) ^= square_mask[to];
            side_material(p, captured) -= material_of(captured);
            key ^= piece_key(captured, to);
            psq_remove(p, captured, to);
        }
    }
    p.ep_square = NO_SQUARE;

    // The piece leaves its square and lands on the target.
    p.board[from] = 0;
    p.board[to] = code;
    side_pieces(p, code) ^= from_to;
    clear_occupied(p, from);
    set_occupied(p, to);
    key ^= piece_key(code, from);
    psq_remove(p, code, from);

    const int type = code > 0 ? code : -code;
    if (type == PAWN) {
        p.fifty_count = 0;
        const bool white = code > 0;
        if (to == (white ? from - 16 : from + 16)) p.ep_square = white ? from - 8 : from + 8;
        if (white ? to < 8 : to > 55) {
            const int promoted = white ? move_promotion(move) : -move_promotion(move);
            p.board[to] = promoted;
            pieces_of(p, code) ^= square_mask[from];
            pieces_of(p, promoted) |= square_mask[to];
            side_material(p, promoted) += material_of(promoted);
            key ^= piece_key(promoted, to);
            psq_add(p, promoted, to);
        } else {
            pieces_of(p, code) ^= from_to;
            key ^= piece_key(code, to);
            psq_add(p, code, to);
        }
    } else if (type == KING) {
        key ^= piece_key(code, to);
        psq_add(p, code, to);
        if (code > 0) {
            p.white_king_square = to;
            if (from == E1 && (to == G1 || to == C1)) {
                const int rook_from = to == G1 ? H1 : A1, rook_to = to == G1 ? F1 : D1;
                shift_rook(p, 4, rook_from, rook_to);
                key ^= piece_key(4, rook_from) ^ piece_key(4, rook_to);
                psq_remove(p, 4, rook_from);
                psq_add(p, 4, rook_to);
                p.white_castled = 1;
                p.fifty_count = 0;
            }
        } else {
            p.black_king_square = to;
            if (from == E8 && (to == G8 || to == C8)) {
                const int rook_from = to == G8 ? H8 : A8, rook_to = to == G8 ? F8 : D8;
                shift_rook(p, -4, rook_from, rook_to);
                key ^= piece_key(-4, rook_from) ^ piece_key(-4, rook_to);
                psq_remove(p, -4, rook_from);
                psq_add(p, -4, rook_to);
                p.black_castled = 1;
                p.fifty_count = 0;
            }
        }
    } else {  // knights, bishops, rooks, queens
        pieces_of(p, code) ^= from_to;
        key ^= piece_key(code, to);
        psq_add(p, code, to);
    }

    // The castling and en-passant terms of the old state out, the new ones in.
    const int32_t castling =
        p.chess960 && p.castling ? rights_kept_960(p, code, from, to)
                                  : p.castling & castle_keep.square[from] & castle_keep.square[to];
    if (castling != p.castling) {
        key ^= zobrist.castle_keys[p.castling] ^ zobrist.castle_keys[castling];
        p.castling = castling;
    }
    if (p.ep_square != old_ep_square) key ^= zobrist.ep_keys[old_ep_square] ^ zobrist.ep_keys[p.ep_square];
    p.hash_key = key;

    // Only captures recompute the stage.
    if (is_capture(move)) p.game_stage = compute_game_stage(p);
}

void Unmake(Position& p) {
    p.side_to_move ^= 1;
    const UndoRecord& record = p.history[--p.ply_count];
    const Move move = record.move;
    const int from = move_from(move), to = move_to(move);
    const int type = move_piece(move);
    const bool white = p.side_to_move == WHITE;
    const int code = white ? type : -type;
    const int captured = record.captured;

    // State from the record; the key is not recomputed.
    p.hash_key = record.hash_key;
    p.ep_square = record.ep_square;
    p.castling = record.castling;
    p.fifty_count = record.fifty_count;
    p.psq_mg = record.psq_mg;
    p.psq_eg = record.psq_eg;
    p.white_pieces = record.white_pieces;
    p.black_pieces = record.black_pieces;
    p.occupied = record.occupied;
    if (is_castling(move) && p.chess960) {
        unmake_castling_960(p, record);
        return;
    }

    // The piece goes back to its from-square.
    p.board[from] = code;
    if (type == KING) {
        if (white)
            p.white_king_square = from;
        else
            p.black_king_square = from;
    } else if (type == PAWN && (white ? to < 8 : to > 55)) {
        const int promotion = move_promotion(move);
        if (promotion < BISHOP || promotion > QUEEN) unmake_fatal("*** ERROR: Unmake( ) promotion.\n");
        const int promoted = white ? promotion : -promotion;
        pieces_of(p, code) |= square_mask[from];
        pieces_of(p, promoted) &= ~square_mask[to];
        side_material(p, promoted) -= material_of(promoted);
    } else {
        pieces_of(p, code) ^= square_mask[from] | square_mask[to];
    }

    if (is_capture(move)) {
        if (is_en_passant(move)) {
            // The target square empties; the taken pawn returns behind it.
            p.board[to] = 0;
            const int pawn_square = white ? to + 8 : to - 8;
            const int pawn = -code;
            p.board[pawn_square] = pawn;
            pieces_of(p, pawn) |= square_mask[pawn_square];
        } else {
            p.board[to] = captured;
            pieces_of(p, captured) |= square_mask[to];
            side_material(p, captured) += material_of(captured);
        }
        p.game_stage = compute_game_stage(p);
        return;
    }

    p.board[to] = 0;
    if (is_castling(move)) {
        // The rook's squares and bitboard; the sets came back from the record.
        const int rook = white ? 4 : -4;
        int rook_home, rook_shifted;
        switch (to) {
            case G8: rook_home = H8; rook_shifted = F8; p.black_castled = 0; break;
            case C8: rook_home = A8; rook_shifted = D8; p.black_castled = 0; break;
            case G1: rook_home = H1; rook_shifted = F1; p.white_castled = 0; break;
            case C1: rook_home = A1; rook_shifted = D1; p.white_castled = 0; break;
            default: unmake_fatal("*** ERROR: castle in Unmake( )\n");
        }
        p.board[rook_shifted] = 0;
        p.board[rook_home] = rook;
        pieces_of(p, rook) ^= square_mask[rook_home] | square_mask[rook_shifted];
    }
}
