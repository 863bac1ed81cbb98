// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/position.h"

#include <cstdio>
#include <cstring>

#include "app/log.h"
#include "board/attack.h"
#include "board/make_move.h"
#include "board/zobrist.h"
#include "eval/modern/modern_psq.h"
#include "moves/move.h"

UndoRecord undo_stack[MAX_UNDO];

namespace {

// Maps a placement letter to its signed code: positive for White, negative for Black, with 1 pawn,
// 2 bishop, 3 knight, 4 rook, 5 queen and 6 king. Digits, '/' and every other character give 0.
int piece_code(char c) {
    switch (c) {
        case 'P': return 1;
        case 'B': return 2;
        case 'N': return 3;
        case 'R': return 4;
        case 'Q': return 5;
        case 'K': return 6;
        case 'p': return -1;
        case 'b': return -2;
        case 'n': return -3;
        case 'r': return -4;
        case 'q': return -5;
        case 'k': return -6;
        default: return 0;
    }
}

// Walks the placement field into the scratch position. Returns the number of
// squares it names, counting on past 64 without writing there.
int read_placement(Position& scratch, const char* field, const char* field_end, int& white_kings, int& black_kings) {
    int square = 0;
    for (const char* c = field; c < field_end; ++c) {
        if (*c >= '1' && *c <= '8') {
            // A digit clears that many squares; for example, "8" empties a whole rank. The count
            // still rises past 64, so an overlong placement is caught by the caller.
            for (int n = *c - '0'; n > 0; --n, ++square)
                if (square < 64) scratch.board[square] = 0;
            continue;
        }
        const int code = piece_code(*c);
        if (code == 0) continue;  // '/' and anything else: skipped without advancing
        // Ranks are not checked one by one, and '/' carries no position: squares simply run on, so
        // only the total of 64 decides whether the placement is accepted.
        if (square < 64) {
            scratch.board[square] = code;
            if (code == 6) {
                scratch.white_king_square = square;
                ++white_kings;
            } else if (code == -6) {
                scratch.black_king_square = square;
                ++black_kings;
            } else {
                *piece_bitboard(scratch, code) |= square_mask[square];
            }
        }
        ++square;
    }
    return square;
}

// A double step leaves its pawn in front of the skipped square, with the skipped
// square and the pawn's start square empty.
int plausible_ep_square(const Position& p, int ep) {
    if (ep == NO_SQUARE) return NO_SQUARE;
    if (p.side_to_move == WHITE) {
        // With White to move, the skipped square must be on row 2, which is rank 6. For example,
        // e6 = 20 needs a black pawn on 28 (e5), with 20 and 12 (e7) both empty. Any other square
        // silently becomes NO_SQUARE.
        if (ep / 8 == 2 && p.board[ep + 8] == -1 && p.board[ep] == 0 && p.board[ep - 8] == 0) return ep;
    } else {
        if (ep / 8 == 5 && p.board[ep - 8] == 1 && p.board[ep] == 0 && p.board[ep + 8] == 0) return ep;
    }
    return NO_SQUARE;
}

// A right survives only with its king and rook at home.
int plausible_castling(const Position& p, int rights) {
    // Rights are checked against the standard home squares only, and a right that does not fit is
    // dropped rather than refused.
    if (p.board[E1] != 6) rights &= ~(WHITE_SHORT | WHITE_LONG);
    if (p.board[H1] != 4) rights &= ~WHITE_SHORT;
    if (p.board[A1] != 4) rights &= ~WHITE_LONG;
    if (p.board[E8] != -6) rights &= ~(BLACK_SHORT | BLACK_LONG);
    if (p.board[H8] != -4) rights &= ~BLACK_SHORT;
    if (p.board[A8] != -4) rights &= ~BLACK_LONG;
    return rights;
}

}  // namespace

// Returns a pointer past the en-passant field, or nullptr with a log line on refusal. Every check
// runs on a scratch copy, so a refused text leaves the position exactly as it was.
const char* settspos(Position& position, const char* text) {
    // 1. The placement ends at the first blank.
    const char* placement_end = std::strchr(text, ' ');
    if (placement_end == nullptr) {
        EngineLog(1, "very early exit from settspos [fen=");
        EngineLog(1, text);
        EngineLog(1, "]\n");
        return nullptr;
    }

    // 2-3. The squares, into a scratch copy so that a refused text changes nothing.
    Position scratch = position;
    // The piece bitboards must start empty because read_placement only ORs into them. Board
    // squares need no clearing, since exactly 64 named squares overwrite all of them.
    scratch.white_pawns = scratch.black_pawns = scratch.white_knights = scratch.black_knights = 0;
    scratch.white_bishops = scratch.black_bishops = scratch.white_rooks = scratch.black_rooks = 0;
    scratch.white_queens = scratch.black_queens = 0;
    int white_kings = 0, black_kings = 0;
    const int squares = read_placement(scratch, text, placement_end, white_kings, black_kings);
    if (squares != 64) {
        EngineLog(1, "illegal position in settspos (the placement does not name 64 squares)\n");
        return nullptr;
    }
    if (white_kings != 1 || black_kings != 1) {
        EngineLog(1, "illegal position in settspos (each side needs exactly one king)\n");
        return nullptr;
    }

    // 4. A new history.
    scratch.ply_count = 0;
    // The text's halfmove clock and move number are not read here, so both counts start again from
    // zero.
    scratch.fifty_count = 0;

    // 5. Side to move.
    const char* side = placement_end + 1;
    if (*side == 'w' || *side == 'W') {
        scratch.side_to_move = WHITE;
    } else if (*side == 'b' || *side == 'B') {
        scratch.side_to_move = BLACK;
    } else {
        EngineLog(1, "early exit in settspos (player)");
        return nullptr;
    }

    // 6. Castling rights: two characters after the side letter, up to the next blank.
    const char* castling_field = side[1] == '\0' ? nullptr : side + 2;
    const char* castling_end = castling_field ? std::strchr(castling_field, ' ') : nullptr;
    if (castling_end == nullptr) {
        EngineLog(1, "early exit in settspos (castling rights)");
        return nullptr;
    }
    int rights = 0;
    // Letters other than KQkq, including '-', are ignored. A repeated letter just sets the same
    // bit again.
    if (!scratch.chess960) {
        for (const char* c = castling_field; c < castling_end; ++c) {
            if (*c == 'K') rights |= WHITE_SHORT;
            if (*c == 'Q') rights |= WHITE_LONG;
            if (*c == 'k') rights |= BLACK_SHORT;
            if (*c == 'q') rights |= BLACK_LONG;
        }
    } else {
        // Each letter that names a rook beside its king on the first rank.
        for (int8_t& rook : scratch.castle_rook) rook = NO_SQUARE;
        // File letters alone are Shredder-FEN; beside K, Q, k or q they are
        // X-FEN's names of inner rooks.
        bool file_letters = false, side_letters = false;
        for (const char* c = castling_field; c < castling_end; ++c) {
            int right = 0, rook = NO_SQUARE;
            // Each letter is resolved to a right and the square of its rook. A letter naming no
            // rook beside the king is skipped, and a later letter for the same right overwrites
            // the rook square.
            if (!read_castling_letter(scratch, *c, right, rook)) continue;
            rights |= right;
            scratch.castle_rook[castle_index(right)] = static_cast<int8_t>(rook);
            (std::strchr("KQkq", *c) ? side_letters : file_letters) = true;
        }
        // castling_letters makes write_fen print file letters for every right, so a Shredder-style
        // field is written back in the same style.
        scratch.castling_letters = file_letters && !side_letters;
    }

    // 7. Nothing castled yet on this line.
    scratch.white_castled = scratch.black_castled = 0;

    // 8. En-passant square.
    const char* ep_field = castling_end + 1;
    const char* ep_end = std::strchr(ep_field, ' ');
    int ep = NO_SQUARE;
    // Square index = file + 8 × (8 − rank); for example, e3 gives 4 + 8 × 5 = 44. Anything that is
    // not a file letter followed by a rank digit, including '-', leaves NO_SQUARE.
    if (ep_field[0] >= 'a' && ep_field[0] <= 'h' && ep_field[1] >= '1' && ep_field[1] <= '8')
        ep = (ep_field[0] - 'a') + 8 * (8 - (ep_field[1] - '0'));

    // The placement is read and the king counts are known: count the pieces.
    for (int code_side = 0; code_side < 2; ++code_side) {
        // The counts include the kings, so a side holds at most fifteen other pieces.
        int pieces = 0;
        for (int s = 0; s < 64; ++s)
            if (code_side == 0 ? scratch.board[s] > 0 : scratch.board[s] < 0) ++pieces;
        if (pieces > 16) {
            EngineLog(1, "illegal position in settspos (more than sixteen pieces on a side)\n");
            return nullptr;
        }
    }
    // In Chess960, the rights are those whose letters found a rook; the home-square test applies
    // only to standard chess.
    scratch.castling = scratch.chess960 ? rights : plausible_castling(scratch, rights);
    // The en-passant test needs the side to move, which is why it runs only after step 5.
    scratch.ep_square = plausible_ep_square(scratch, ep);

    // 9. Derived fields.
    compute_occupancy(scratch);
    compute_hash_key(scratch);
    compute_material(scratch);
    // compute_game_stage reads the piece bitboards, ply_count and the material sums, so it must
    // come after compute_material.
    scratch.game_stage = compute_game_stage(scratch);

    // A king that could be taken at once makes every later move of the game
    // meaningless (the generator would offer the capture of the king).
    const int waiting = 1 - scratch.side_to_move;
    // 1 - side_to_move is the side that just moved. Its king is tested for attack by the side to
    // move.
    if (is_attacked(scratch, king_square(scratch, waiting), scratch.side_to_move)) {
        EngineLog(1, "illegal position in settspos (the side not to move is in check)\n");
        return nullptr;
    }
    // The caller's position is written only here, after every check has passed.
    copy_position(scratch, position);

    // 10. The rest: after the en-passant field's blank, or the empty rest.
    return ep_end ? ep_end + 1 : ep_field + std::strlen(ep_field);
}

// A stricter syntax check than settspos. It tests each field's form against the placed position
// and, on refusal, writes "what value: rule" into reason.
bool check_fen_fields(const char* text, const Position& placed, char* reason, size_t reason_size) {
    // The blank-separated fields, each copied out whole (a longer one is cut,
    // which no valid field is).
    char fields[6][24] = {};
    int count = 0;
    // Runs of blanks separate fields. Only the first six fields are taken, and anything after them
    // is ignored.
    for (const char* c = text; *c != '\0' && count < 6;) {
        while (*c == ' ') ++c;
        if (*c == '\0') break;
        size_t length = 0;
        for (; *c != '\0' && *c != ' '; ++c)
            if (length + 1 < sizeof fields[0]) fields[count][length++] = *c;
        ++count;
    }
    auto refuse = [&](const char* what, const char* value, const char* rule) {
        // snprintf cuts the message to reason_size, and the lambda's false becomes the function's
        // result.
        std::snprintf(reason, reason_size, "%s %s: %s", what, value, rule);
        return false;
    };
    const char* side = fields[1];
    if (count < 4) return refuse("FEN", text, "four fields at least");
    if (std::strlen(side) != 1 || std::strchr("wbWB", side[0]) == nullptr)
        return refuse("side to move", side, "w or b");

    const char* castling = fields[2];
    if (placed.chess960 && std::strcmp(castling, "-") != 0) {
        int held = 0;
        for (const char* c = castling; *c != '\0'; ++c) {
            int right = 0, rook = NO_SQUARE;
            if (!read_castling_letter(placed, *c, right, rook))
                return refuse("castling", castling, "each letter names a rook on its king's first rank");
            // A second letter for a right that is already held is refused, even when it names a
            // different rook.
            if (held & right) return refuse("castling", castling, "each right at most once");
            held |= right;
        }
    } else if (std::strcmp(castling, "-") != 0) {
        struct Right {
            char letter;
            int king_square, rook_square, king, rook;
        };
        static const Right rights[] = {
            {'K', E1, H1, 6, 4}, {'Q', E1, A1, 6, 4}, {'k', E8, H8, -6, -4}, {'q', E8, A8, -6, -4}};
        const char* c = castling;
        // The letters must follow KQkq order, with any of them skipped. For example, with "QK", K
        // does not match, Q is consumed, and the leftover 'K' fails the end test.
        for (const Right& right : rights) {
            if (*c != right.letter) continue;
            if (placed.board[right.king_square] != right.king || placed.board[right.rook_square] != right.rook)
                return refuse("castling", castling, "each right needs its king and rook on their home squares");
            ++c;
        }
        // c == castling also catches a field whose first letter is none of KQkq.
        if (*c != '\0' || c == castling)
            return refuse("castling", castling, "\"-\" or letters of KQkq, each once and in this order");
    }

    const char* ep = fields[3];
    // Only the form is checked here; whether a pawn could have double-stepped is left to settspos.
    if (std::strcmp(ep, "-") != 0 &&
        (std::strlen(ep) != 2 || ep[0] < 'a' || ep[0] > 'h' || (ep[1] != '3' && ep[1] != '6')))
        return refuse("en passant", ep, "\"-\" or a square on rank 3 or 6");

    static const char* const counters[] = {"halfmove clock", "move number"};
    // Fields 5 and 6, when present, must be all digits. Nine digits stay below the 32-bit int
    // limit.
    for (int field = 4; field < count; ++field) {
        const char* number = fields[field];
        if (std::strspn(number, "0123456789") != std::strlen(number) || std::strlen(number) > 9)
            return refuse(counters[field - 4], number, "a number of up to nine digits");
    }
    return true;
}

// Resolves one castling letter for the side given by its case. It returns false when the king is
// off its first rank or no rook matches.
bool read_castling_letter(const Position& p, char letter, int& right, int& rook_square) {
    const bool white = letter >= 'A' && letter <= 'Z';
    const int upper = white ? letter : letter - 'a' + 'A';
    const int king = king_square(p, white ? WHITE : BLACK);
    const int first_rank = white ? A1 : A8;
    const int rook = white ? 4 : -4;
    if (king / 8 != first_rank / 8) return false;
    int found = NO_SQUARE;
    // 'K' takes the outermost rook on the h side of the king, searching inward from the h-file;
    // 'Q' does the same from the a-file.
    if (upper == 'K') {
        for (int s = first_rank + 7; s > king && found == NO_SQUARE; --s)
            if (p.board[s] == rook) found = s;
    } else if (upper == 'Q') {
        for (int s = first_rank; s < king && found == NO_SQUARE; ++s)
            if (p.board[s] == rook) found = s;
    } else if (upper >= 'A' && upper <= 'H') {
        // A file letter names that exact square, on either side of the king; the king's own file
        // never holds a rook.
        const int s = first_rank + (upper - 'A');
        if (p.board[s] == rook) found = s;
    }
    if (found == NO_SQUARE) return false;
    // Which side the right belongs to depends only on where the rook stands relative to the king.
    const bool short_side = found > king;
    right = white ? (short_side ? WHITE_SHORT : WHITE_LONG) : (short_side ? BLACK_SHORT : BLACK_LONG);
    rook_square = found;
    return true;
}

namespace {

// The castling field of a Chess960 position: file letters, or KQkq where the
// rook is the outermost of its side (the file letter where it is not).
char* write_castling_960(const Position& p, char* out) {
    static const int rights[4] = {WHITE_SHORT, WHITE_LONG, BLACK_SHORT, BLACK_LONG};
    static const char names[4] = {'K', 'Q', 'k', 'q'};
    for (int i = 0; i < 4; ++i) {
        if ((p.castling & rights[i]) == 0) continue;
        const int rook = p.castle_rook[i];
        const bool white = i < 2;
        const char file = static_cast<char>((white ? 'A' : 'a') + rook % 8);
        int right = 0, outermost = NO_SQUARE;
        // K, Q, k or q is written only when that letter would resolve back to the same rook. For
        // example, with rooks on f1 and h1 and the right held by f1, 'K' finds h1, so 'F' is
        // written.
        const bool named = read_castling_letter(p, names[i], right, outermost) && outermost == rook;
        *out++ = p.castling_letters || !named ? file : names[i];
    }
    return out;
}

}  // namespace

// Builds the text in a local buffer first. The result is copied only if it fits; otherwise the
// buffer becomes empty (when it has room for one byte) and the result is false.
bool write_fen(const Position& p, char* buffer, size_t buffer_size) {
    char text[128];
    char* out = text;
    for (int rank = 0; rank < 8; ++rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int code = p.board[8 * rank + file];
            if (code == 0) {
                ++empty;
                continue;
            }
            // A run of empty squares is flushed as one digit before the next piece and again at
            // the end of the rank.
            if (empty) *out++ = static_cast<char>('0' + empty);
            empty = 0;
            const char letter = "-PBNRQK"[code < 0 ? -code : code];
            *out++ = code < 0 ? static_cast<char>(letter - 'A' + 'a') : letter;
        }
        if (empty) *out++ = static_cast<char>('0' + empty);
        if (rank < 7) *out++ = '/';
    }
    *out++ = ' ';
    *out++ = p.side_to_move == WHITE ? 'w' : 'b';
    *out++ = ' ';
    if (p.castling == 0) {
        *out++ = '-';
    } else if (p.chess960) {
        out = write_castling_960(p, out);
    } else {
        if (p.castling & WHITE_SHORT) *out++ = 'K';
        if (p.castling & WHITE_LONG) *out++ = 'Q';
        if (p.castling & BLACK_SHORT) *out++ = 'k';
        if (p.castling & BLACK_LONG) *out++ = 'q';
    }
    *out++ = ' ';
    if (p.ep_square == NO_SQUARE) {
        *out++ = '-';
    } else {
        *out++ = file_letter(p.ep_square);
        *out++ = rank_digit(p.ep_square);
    }
    // The move number comes from ply_count, so 3 plies give 2. Because settspos resets ply_count,
    // this counts from the loaded position, not from the text.
    std::snprintf(out, static_cast<size_t>(text + sizeof text - out), " %d %d", p.fifty_count, 1 + p.ply_count / 2);
    if (std::strlen(text) + 1 > buffer_size) {
        if (buffer_size > 0) buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return true;
}

// Rebuilt from the board array alone: any non-zero code is occupied, and its sign picks the side.
void compute_occupancy(Position& p) {
    p.white_pieces = p.black_pieces = p.occupied = 0;
    for (int s = 0; s < 64; ++s) {
        if (p.board[s] == 0) continue;
        p.occupied |= square_mask[s];
        if (p.board[s] > 0)
            p.white_pieces |= square_mask[s];
        else
            p.black_pieces |= square_mask[s];
    }
}

void compute_material(Position& p) {
    p.white_material = p.black_material = 0;
    p.psq_mg = p.psq_eg = 0;
    for (int s = 0; s < 64; ++s) {
        // Every code above 1 or below -1 is summed with piece_value. Square sums are taken for all
        // 64 squares, empty ones included.
        if (p.board[s] > 1) p.white_material += piece_value(p.board[s]);
        if (p.board[s] < -1) p.black_material += piece_value(p.board[s]);
        p.psq_mg += modern_psq(p.board[s], s).mg;
        p.psq_eg += modern_psq(p.board[s], s).eg;
    }
}

namespace {
// Whether a set holds at least n squares: clear its lowest n - 1 squares and
// see whether one is left (no branch per square).
inline bool at_least(Bitboard set, int n) {
    // Each set &= set - 1 clears the lowest square. For example, n = 6 clears five squares, and
    // any square left means six or more; n = 1 clears none.
    for (int i = 1; i < n; ++i) set &= set - 1;
    return set != 0;
}
}  // namespace

int32_t compute_game_stage(const Position& p) {
    // Stage 0 needs fewer than 30 plies, at least six pawns on each side and at least two knights
    // or bishops on each side.
    if (p.ply_count < 30 && at_least(p.white_pawns, 6) && at_least(p.black_pawns, 6) &&
        at_least(p.white_knights | p.white_bishops, 2) && at_least(p.black_knights | p.black_bishops, 2))
        return 0;
    // A side's material below 800 gives 3; exactly 800, as with two minors at 400, does not. For
    // example, 1400 against 2000 gives 2.
    if (p.white_material < 800 || p.black_material < 800) return 3;
    if (p.white_material > 1500 && p.black_material > 1500) return 1;
    return 2;
}

void copy_position(const Position& source, Position& destination) { destination = source; }

// Rebuilds every derived field from the board array and compares them with the stored ones. The
// castling rights, en-passant square and counters are not compared.
bool position_is_consistent(const Position& p) {
    Position rebuilt = p;
    rebuilt.white_pawns = rebuilt.black_pawns = rebuilt.white_knights = rebuilt.black_knights = 0;
    rebuilt.white_bishops = rebuilt.black_bishops = rebuilt.white_rooks = rebuilt.black_rooks = 0;
    rebuilt.white_queens = rebuilt.black_queens = 0;
    for (int s = 0; s < 64; ++s) {
        const int code = p.board[s];
        // Any code outside -6..6 is refused before it can index a table.
        if (code < -6 || code > 6) return false;
        if (code == 6 && p.white_king_square != s) return false;
        if (code == -6 && p.black_king_square != s) return false;
        // Codes with no piece bitboard, where piece_bitboard returns null, are skipped.
        if (Bitboard* pieces = piece_bitboard(rebuilt, code)) *pieces |= square_mask[s];
    }
    // Together with the per-square tests, this holds only when each side has exactly one king, and
    // on its stored square.
    if (p.board[p.white_king_square] != 6 || p.board[p.black_king_square] != -6) return false;
    compute_occupancy(rebuilt);
    compute_material(rebuilt);
    compute_hash_key(rebuilt);
    return rebuilt.white_pawns == p.white_pawns && rebuilt.black_pawns == p.black_pawns &&
           rebuilt.white_knights == p.white_knights && rebuilt.black_knights == p.black_knights &&
           rebuilt.white_bishops == p.white_bishops && rebuilt.black_bishops == p.black_bishops &&
           rebuilt.white_rooks == p.white_rooks && rebuilt.black_rooks == p.black_rooks &&
           rebuilt.white_queens == p.white_queens && rebuilt.black_queens == p.black_queens &&
           rebuilt.white_pieces == p.white_pieces && rebuilt.black_pieces == p.black_pieces &&
           rebuilt.occupied == p.occupied &&
           rebuilt.white_material == p.white_material && rebuilt.black_material == p.black_material &&
           rebuilt.psq_mg == p.psq_mg && rebuilt.psq_eg == p.psq_eg &&
           rebuilt.hash_key == p.hash_key;
}
