// SPDX-License-Identifier: GPL-3.0-or-later
#include "moves/notation.h"

#include <cstdio>
#include <cstring>

#include "app/log.h"
#include "board/attack.h"
#include "board/make_move.h"
#include "moves/movegen.h"

namespace {

// Indexed by the piece-type code that move_piece and move_promotion return, so the letter order
// must follow those codes; parse_move maps the letters back to types with its own switch.
constexpr char piece_letters[] = "-PBNRQK";
constexpr size_t PARSE_COPY_SIZE = 80;  // 79 characters and the terminator

// Writes two characters and returns the advanced pointer without a terminator; move_to_san adds
// the single '\0' only once the whole text is built.
char* put_square(char* out, int square) {
    *out++ = file_letter(square);
    *out++ = rank_digit(square);
    return out;
}

// Another legal move of the same piece type to the same square from elsewhere.
bool needs_from_square(Position& p, Move move) {
    // Builds the full legal list on every call, so each SAN of a non-pawn, non-king piece costs a
    // complete generation and legality filter.
    MoveEntry list[MAX_MOVES];
    // Takes the position non-const because filtering a list that holds a capture recomputes
    // game_stage; nothing else of the position changes.
    MoveEntry* end = generate_legal_moves(list, p);
    // Matches piece type and to-square but a different from-square. For example, knights on b1 and
    // f3 that can both reach d2 make this return true, and the caller then writes the whole
    // from-square ("Nb1d2") even where the file alone would do.
    for (MoveEntry* e = list; e != end; ++e)
        if (move_piece(e->move) == move_piece(move) && move_to(e->move) == move_to(move) &&
            move_from(e->move) != move_from(move))
            return true;
    return false;
}

}  // namespace

// Builds the text piece by piece through `out`, and the buffer needs SAN_SIZE bytes. The move must
// be legal in p, because it is made and taken back to find the check or mate mark.
void move_to_san(char* buffer, Move move, Position& p) {
    char* out = buffer;
    const int from = move_from(move), to = move_to(move), type = move_piece(move);
    if (is_castling(move)) {
        const char* castle = to % 8 > from % 8 ? "O-O" : "O-O-O";  // towards the h-file or the a-file
        // Copies without the terminator; `out` is advanced past the letters so that the check
        // mark, if any, follows directly.
        std::memcpy(out, castle, std::strlen(castle));
        out += std::strlen(castle);
    } else {
        if (type == PAWN) {
            // En-passant words carry the capture bit, so they also read as "exd6". A plain push is
            // just its to-square.
            if (is_capture(move)) {
                *out++ = file_letter(from);
                *out++ = 'x';
            }
        } else if (type == KING) {
            *out++ = 'K';
            // A king is never disambiguated, because a side has only one king.
            if (is_capture(move)) *out++ = 'x';
        } else {
            *out++ = piece_letters[type];
            if (needs_from_square(p, move)) out = put_square(out, from);
            if (is_capture(move)) *out++ = 'x';
        }
        out = put_square(out, to);
        if (const int promotion = move_promotion(move); promotion != 0) {
            *out++ = '=';
            *out++ = piece_letters[promotion];
        }
    }
    // After make_move the side to move is the opponent, so this asks whether the move gives check.
    // Stalemate gets no mark, because replies are only counted when the opponent is in check.
    make_move(p, move);
    if (side_to_move_in_check(p)) {
        MoveEntry replies[MAX_MOVES];
        *out++ = generate_legal_moves(replies, p) == replies ? '#' : '+';
    }
    // Must follow make_move in every path so the caller's position is the same again on return.
    Unmake(p);
    *out = '\0';
}

void print_move(int level, Move move, Position& p) {
    // SAN_SIZE bytes fit the longest text move_to_san writes.
    char text[SAN_SIZE];
    move_to_san(text, move, p);
    EngineLog(level, text);
}

// Writes from- and to-squares only, so a promotion "e7e8q" comes out as "e7e8".
void move_to_coord(char* buffer, Move move) {
    const int from = move_from(move), to = move_to(move);
    buffer[0] = file_letter(from);
    buffer[1] = rank_digit(from);
    buffer[2] = file_letter(to);
    buffer[3] = rank_digit(to);
    buffer[4] = '\0';
}

void print_move_coord(Move move) {
    char text[5];
    move_to_coord(text, move);
    EngineLog(0, text);
}

void pv_to_text(char* buffer, size_t buffer_size, const PvLine& pv, const Position& position) {
    // With no room even for the terminator, nothing is written.
    if (buffer_size == 0) return;
    Position copy;
    // The moves are made on this copy and never taken back, so the caller's position stays
    // untouched. The copy is simply discarded.
    copy_position(position, copy);
    size_t length = 0;
    // Refuses any piece that would not leave two bytes free, one for the final '\n' and one for
    // '\0'. For example, with size 10 and length 3, a 5-character piece passes (3+5+1=9 < 10) and
    // leaves indices 8 and 9.
    auto append = [&](const char* text) {
        const size_t n = std::strlen(text);
        if (length + n + 1 >= buffer_size) return false;
        std::memcpy(buffer + length, text, n);
        length += n;
        return true;
    };
    append(" ");
    for (int i = 0; i < pv.count; ++i) {
        char san[SAN_SIZE];
        // The SAN is taken before the move is made on the copy, because the text depends on the
        // position the move is played from.
        move_to_san(san, pv.moves[i].move, copy);
        make_move(copy, pv.moves[i].move);
        // The line stops at the first move that does not fit, and a SAN that fits may end up
        // without its trailing blank.
        if (!append(san) || !append(" ")) break;
    }
    // The newline always ends the line, even when the moves had to be cut.
    if (length + 1 >= buffer_size) length = buffer_size - 2;
    // Always fits, because append kept a byte for it beyond the text.
    buffer[length++] = '\n';
    buffer[length] = '\0';
}

MoveEntry parse_move(const char* text, Position& p) {
    // A zero move word is the failure value returned on every early exit.
    MoveEntry result{0, 0};
    Move candidate = 0;
    // A value of -1 means no filter. rank_filter counts rank 1 as 0.
    int file_filter = -1, rank_filter = -1;

    // 1. A bounded working copy, cut at the first '#' and then at the first '+'.
    char copy[PARSE_COPY_SIZE];
    // strncpy leaves no terminator when the text is 79 characters or longer, so the last byte is
    // set by hand.
    std::strncpy(copy, text, PARSE_COPY_SIZE - 1);
    copy[PARSE_COPY_SIZE - 1] = '\0';
    // Anything after a mark is dropped with it. For example, "Qh5+!?" becomes "Qh5".
    if (char* mark = std::strchr(copy, '#')) *mark = '\0';
    if (char* mark = std::strchr(copy, '+')) *mark = '\0';
    size_t length = std::strlen(copy);

    int to = -1, type = 0, promotion = 0;
    bool castling = false, short_castling = false;

    // 2. Castling in three spellings.
    if (!std::strcmp(copy, "o-o") || !std::strcmp(copy, "O-O") || !std::strcmp(copy, "0-0")) {
        // Uses the standard castling words, whose to-square and piece type feed the matching step.
        candidate = p.side_to_move == WHITE ? WHITE_SHORT_CASTLING : BLACK_SHORT_CASTLING;
        castling = short_castling = true;
    } else if (!std::strcmp(copy, "o-o-o") || !std::strcmp(copy, "O-O-O") || !std::strcmp(copy, "0-0-0")) {
        candidate = p.side_to_move == WHITE ? WHITE_LONG_CASTLING : BLACK_LONG_CASTLING;
        castling = true;
    }

    // Returns directly. The move word is 0 when the side has no legal castling on the named side,
    // and the generator writes at most two entries.
    if (castling && p.chess960) {
        // The rook's side of the king tells the two castlings apart (the
        // generator gives a Chess960 castling only when it is legal).
        MoveEntry castles[2];
        const MoveEntry* const end = generate_castling(castles, p);
        for (const MoveEntry* c = castles; c != end; ++c)
            if ((move_to(c->move) > move_from(c->move)) == short_castling)
                result.move = c->move;
        return result;
    }

    if (castling) {
        to = move_to(candidate);
        type = move_piece(candidate);
    } else {
        // 3. A promotion letter at the end, then the text is cut at '='.
        if (length > 0) {
            // Takes a trailing piece letter as the promotion. Both cases are accepted, so
            // coordinate "e7e8q" works, and the letter is removed before the to-square is read.
            switch (copy[length - 1]) {
                case 'B': case 'b': promotion = BISHOP; break;
                case 'N': case 'n': promotion = KNIGHT; break;
                case 'Q': case 'q': promotion = QUEEN; break;
                case 'R': case 'r': promotion = ROOK; break;
                default: break;
            }
            if (promotion != 0) {
                type = PAWN;
                copy[--length] = '\0';
            }
        }
        // For example, "exd8=Q" first loses 'Q' to become "exd8=", then is cut here to "exd8" with
        // length 4.
        if (char* equals = std::strchr(copy, '=')) {
            *equals = '\0';
            length = std::strlen(copy);
        }

        // 4. The to-square: the last two characters.
        if (length < 2) return result;
        const char file = copy[length - 2], rank = copy[length - 1];
        if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return result;
        // Row 0 is rank 8, so a8 is 0 and a1 is 56. For example, "e4" gives 4 + 8*4 = 36.
        to = (file - 'a') + 8 * (8 - (rank - '0'));
        length -= 2;
        // What remains before the to-square is the prefix read in step 6.
        copy[length] = '\0';

        if (length == 0) {
            // 5. A bare square: a pawn push, found by the pawn behind it.
            const bool white = p.side_to_move == WHITE;
            const int pawn = white ? 1 : -1;
            const int behind = white ? 8 : -8;
            // A bare push onto the last rank without a promotion letter names no move.
            if ((white ? to < 8 : to > 55) && promotion == 0) return result;
            const int one = to + behind, two = to + 2 * behind;
            // The bounds checks matter when the square is on the mover's own back rank, where a
            // square behind it lies off the board. Only the presence of a pawn is checked here;
            // the legal-move match settles whether it can really move.
            const bool pawn_behind = (one >= 0 && one < 64 && p.board[one] == pawn) ||
                                     (two >= 0 && two < 64 && p.board[two] == pawn);
            if (!pawn_behind) return result;
            type = PAWN;
        } else {
            // 6. The prefix: piece letter, capture mark, file and rank filters.
            const char* prefix = copy;
            // Only uppercase letters name pieces, so "bxc3" is a b-pawn capture while "Bxc3" is a
            // bishop move.
            switch (*prefix) {
                case 'B': type = BISHOP; ++prefix; break;
                case 'K': type = KING; ++prefix; break;
                case 'N': type = KNIGHT; ++prefix; break;
                case 'P': type = PAWN; ++prefix; break;
                case 'Q': type = QUEEN; ++prefix; break;
                case 'R': type = ROOK; ++prefix; break;
                default: break;
            }
            size_t rest = std::strlen(prefix);
            // The capture mark is only recognised right before the to-square. It is not checked
            // against the move, so "Nd2" and "Nxd2" match alike.
            if (rest > 0 && prefix[rest - 1] == 'x') --rest;
            if (rest > 0 && *prefix >= 'a' && *prefix <= 'h') {
                file_filter = *prefix - 'a';
                ++prefix;
                --rest;
            }
            if (rest > 0 && *prefix >= '1' && *prefix <= '8') {
                rank_filter = *prefix - '1';
                ++prefix;
                --rest;
            }
            // Leftover characters refuse the text. For example, "Nxbd2" leaves "xb", where 'x' is
            // neither a file nor at the end.
            if (rest > 0) return result;

            // 7. Without a piece letter: the piece on a named square, else a pawn.
            if (type == 0) {
                if (file_filter >= 0 && rank_filter >= 0) {
                    // Uses the same index formula as the to-square, with rank_filter turned back
                    // into a row.
                    const int code = p.board[file_filter + 8 * (7 - rank_filter)];
                    type = code < 0 ? -code : code;
                } else {
                    type = PAWN;
                }
            }
        }
    }

    // 8. Match against the legal moves. Castling text names castling only, not a
    //    plain king step that happens to reach the same square.
    MoveEntry list[MAX_MOVES];
    MoveEntry* end = generate_legal_moves(list, p);
    int matches = 0;
    for (MoveEntry* e = list; e != end; ++e) {
        // Text such as "O-O" never matches a plain king step.
        if (castling && !is_castling(e->move)) continue;
        const int from = move_from(e->move);
        if (file_filter >= 0 && from % 8 != file_filter) continue;
        if (rank_filter >= 0 && 7 - from / 8 != rank_filter) continue;
        // The promotion must match too, so text with no letter never selects a promotion and
        // "e8=Q" never selects the knight promotion.
        if (move_to(e->move) == to && move_piece(e->move) == type && move_promotion(e->move) == promotion) {
            candidate = e->move;
            ++matches;
        }
    }

    // 9. Exactly one match.
    if (matches == 1) result.move = candidate;
    return result;
}
