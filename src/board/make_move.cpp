#include "board/make_move.h"

#include <cstdlib>

#include "app/log.h"
#include "board/zobrist.h"

namespace {

inline void set_occupied(Position& p, int s) {
    p.occupied |= square_mask[s];
    p.occupied_r90 |= square_mask[r90_index[s]];
    p.occupied_a1h8 |= square_mask[a1h8_index[s]];
    p.occupied_a8h1 |= square_mask[a8h1_index[s]];
}

inline void clear_occupied(Position& p, int s) {
    p.occupied &= ~square_mask[s];
    p.occupied_r90 &= ~square_mask[r90_index[s]];
    p.occupied_a1h8 &= ~square_mask[a1h8_index[s]];
    p.occupied_a8h1 &= ~square_mask[a8h1_index[s]];
}

inline Bitboard& side_pieces(Position& p, int code) { return code > 0 ? p.white_pieces : p.black_pieces; }

inline int32_t& side_material(Position& p, int code) { return code > 0 ? p.white_material : p.black_material; }

// The material sums count knights, bishops, rooks and queens; piece_value of a
// pawn is 100 and of a king 0, so pawns are the one case to leave out.
inline int32_t material_of(int code) { return code == 1 || code == -1 ? 0 : piece_value(code); }

// Castling rights a piece takes with it when it leaves (or is taken off) a square.
inline int rights_lost(int code, int square) {
    switch (code) {
        case 4: return square == A1 ? WHITE_LONG : square == H1 ? WHITE_SHORT : 0;
        case -4: return square == A8 ? BLACK_LONG : square == H8 ? BLACK_SHORT : 0;
        case 6: return WHITE_SHORT | WHITE_LONG;
        case -6: return BLACK_SHORT | BLACK_LONG;
        default: return 0;
    }
}

// Adds the piece now standing on `to` to its bitboard, key and material.
inline void add_piece_terms(Position& p, int code, int to) {
    *piece_bitboard(p, code) |= square_mask[to];
    p.hash_key ^= piece_key(code, to);
    side_material(p, code) += material_of(code);
}

// The rook's part of castling: from its corner to its square beside the king.
inline void move_castling_rook(Position& p, int code, int from, int to) {
    p.board[from] = 0;
    p.board[to] = code;
    Bitboard& rooks = *piece_bitboard(p, code);
    rooks = (rooks & ~square_mask[from]) | square_mask[to];
    Bitboard& own = side_pieces(p, code);
    own = (own & ~square_mask[from]) | square_mask[to];
    clear_occupied(p, from);
    set_occupied(p, to);
    p.hash_key ^= piece_key(code, from) ^ piece_key(code, to);
}

// Unmake's rook: back to its corner; the key comes from the record.
inline void return_castling_rook(Position& p, int code, int from, int to) {
    p.board[from] = 0;
    p.board[to] = code;
    Bitboard& rooks = *piece_bitboard(p, code);
    rooks = (rooks & ~square_mask[from]) | square_mask[to];
    Bitboard& own = side_pieces(p, code);
    own = (own & ~square_mask[from]) | square_mask[to];
    clear_occupied(p, from);
    set_occupied(p, to);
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
    if (code == 6) {
        p.white_king_square = square;
    } else if (code == -6) {
        p.black_king_square = square;
    } else {
        *piece_bitboard(p, code) |= square_mask[square];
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
    p.board[square] = 0;
    p.castling &= ~rights_lost(code, square);
}

void make_move(Position& p, Move move) {
    const int from = move_from(move), to = move_to(move);
    const int white_moved = p.side_to_move;

    // 1. The record of what cannot be recomputed.
    UndoRecord& record = p.history[p.ply_count];
    record.hash_key = p.hash_key;
    record.captured = p.board[to];
    record.ep_square = p.ep_square;
    record.fifty_count = p.fifty_count;
    record.castling = p.castling;
    record.move = move;
    ++p.ply_count;

    // 2. Side, castling and en-passant terms of the old state leave the key.
    p.hash_key ^= zobrist.side_keys[white_moved] ^ zobrist.side_keys[1 - white_moved] ^
                  zobrist.castle_keys[p.castling] ^ zobrist.ep_keys[p.ep_square];
    p.side_to_move = 1 - white_moved;

    // 3. A capture restarts the fifty-move count; en passant takes the pawn behind.
    if (is_capture(move)) {
        p.fifty_count = 0;
        const int victim = is_en_passant(move) ? (white_moved ? p.ep_square + 8 : p.ep_square - 8) : to;
        remove_piece(p, victim);
    } else {
        ++p.fifty_count;
    }

    // 4-5. The piece appears on the to-square; the from-square is still occupied.
    p.ep_square = NO_SQUARE;
    const int code = p.board[from];
    p.board[to] = code;
    set_occupied(p, to);
    side_pieces(p, code) |= square_mask[to];

    // 6. By the piece now on the to-square.
    switch (code) {
        case 1:
            p.fifty_count = 0;
            if (to == from - 16) {
                p.ep_square = from - 8;
                add_piece_terms(p, code, to);
            } else if (to < 8) {
                put_piece(p, move_promotion(move), to);
            } else {
                add_piece_terms(p, code, to);
            }
            break;
        case -1:
            p.fifty_count = 0;
            if (to == from + 16) {
                p.ep_square = from + 8;
                add_piece_terms(p, code, to);
            } else if (to > 55) {
                put_piece(p, -move_promotion(move), to);
            } else {
                add_piece_terms(p, code, to);
            }
            break;
        case 4:
        case -4:
            p.castling &= ~rights_lost(code, from);
            add_piece_terms(p, code, to);
            break;
        case 6:
            p.white_king_square = to;
            p.castling &= ~(WHITE_SHORT | WHITE_LONG);
            p.hash_key ^= piece_key(code, to);
            if (from == E1 && to == G1) {
                move_castling_rook(p, 4, H1, F1);
                p.white_castled = 1;
                p.fifty_count = 0;
            } else if (from == E1 && to == C1) {
                move_castling_rook(p, 4, A1, D1);
                p.white_castled = 1;
                p.fifty_count = 0;
            }
            break;
        case -6:
            p.black_king_square = to;
            p.castling &= ~(BLACK_SHORT | BLACK_LONG);
            p.hash_key ^= piece_key(code, to);
            if (from == E8 && to == G8) {
                move_castling_rook(p, -4, H8, F8);
                p.black_castled = 1;
                p.fifty_count = 0;
            } else if (from == E8 && to == C8) {
                move_castling_rook(p, -4, A8, D8);
                p.black_castled = 1;
                p.fifty_count = 0;
            }
            break;
        default:  // knights, bishops, queens
            add_piece_terms(p, code, to);
            break;
    }

    // 7. The piece leaves its from-square.
    remove_piece(p, from);

    // 8. Castling and en-passant terms of the new state.
    p.hash_key ^= zobrist.castle_keys[p.castling] ^ zobrist.ep_keys[p.ep_square];

    // 9. Only captures recompute the stage.
    if (is_capture(move)) p.game_stage = compute_game_stage(p);
}

void Unmake(Position& p) {
    // 1. Back to the side that made the move.
    p.side_to_move = 1 - p.side_to_move;
    --p.ply_count;
    const UndoRecord& record = p.history[p.ply_count];
    const Move move = record.move;
    const int from = move_from(move), to = move_to(move);
    const int type = move_piece(move);
    const int white_moved = p.side_to_move;

    // 2. The moving piece returns to its from-square.
    const int code = white_moved ? type : -type;
    p.board[from] = code;

    // 3. State from the record; the key is not recomputed.
    p.hash_key = record.hash_key;
    p.ep_square = record.ep_square;
    p.castling = record.castling;
    p.fifty_count = record.fifty_count;

    // 4-5. The piece's bits move back from `to` to `from`.
    set_occupied(p, from);
    Bitboard& own = side_pieces(p, code);
    own = (own | square_mask[from]) & ~square_mask[to];
    if (type == KING) {
        if (white_moved)
            p.white_king_square = from;
        else
            p.black_king_square = from;
    } else {
        Bitboard& pieces = *piece_bitboard(p, code);
        const bool promotion = type == PAWN && (to < 8 || to > 55);
        pieces |= square_mask[from];
        if (!promotion) pieces &= ~square_mask[to];
    }

    // 6. The captured piece returns; otherwise the to-square empties.
    const int captured = record.captured;
    if (is_capture(move)) {
        if (captured != 0) {
            if (Bitboard* victims = piece_bitboard(p, captured)) {
                *victims |= square_mask[to];
                side_material(p, captured) += material_of(captured);
            }
            side_pieces(p, captured) |= square_mask[to];
        }
    } else {
        clear_occupied(p, to);
    }
    p.board[to] = captured;

    // 7. En passant, promotion or castling.
    if (is_en_passant(move)) {
        clear_occupied(p, to);
        const int pawn_square = white_moved ? to + 8 : to - 8;
        const int pawn = white_moved ? -1 : 1;
        p.board[pawn_square] = pawn;
        *piece_bitboard(p, pawn) |= square_mask[pawn_square];
        side_pieces(p, pawn) |= square_mask[pawn_square];
        set_occupied(p, pawn_square);
    } else if (const int promotion = move_promotion(move); promotion != 0) {
        if (promotion < BISHOP || promotion > QUEEN) unmake_fatal("*** ERROR: Unmake( ) promotion.\n");
        const int promoted = white_moved ? promotion : -promotion;
        *piece_bitboard(p, promoted) &= ~square_mask[to];
        side_material(p, promoted) -= piece_value(promoted);
    } else if (is_castling(move)) {
        switch (to) {
            case G8: return_castling_rook(p, -4, F8, H8); p.black_castled = 0; break;
            case C8: return_castling_rook(p, -4, D8, A8); p.black_castled = 0; break;
            case G1: return_castling_rook(p, 4, F1, H1); p.white_castled = 0; break;
            case C1: return_castling_rook(p, 4, D1, A1); p.white_castled = 0; break;
            default: unmake_fatal("*** ERROR: castle in Unmake( )\n");
        }
    }

    // 8. Only captures recompute the stage.
    if (is_capture(move)) p.game_stage = compute_game_stage(p);
}
