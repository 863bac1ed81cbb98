// SPDX-License-Identifier: GPL-3.0-or-later
// Chess960: the castling rights of any rook of the first rank, read from and
// written to FEN, castling made and unmade, counted by perft against counts
// taken from another engine, and written in the notations of both protocols.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "board/zobrist.h"
#include "engine/uci.h"
#include "moves/movegen.h"
#include "moves/notation.h"
#include "moves/perft.h"
#include "moves/validate.h"
#include "support/positions.h"

namespace {

const std::vector<Chess960Case>& cases() { return chess960_cases(); }

Position chess960(const std::string& fen) {
    Position p;
    p.chess960 = 1;
    EXPECT_NE(settspos(p, fen.c_str()), nullptr) << fen;
    return p;
}

std::string fen_of(const Position& p) {
    char text[128];
    EXPECT_TRUE(write_fen(p, text, sizeof text));
    return text;
}

std::vector<Move> legal_moves(Position& p) {
    MoveEntry list[MAX_MOVES];
    const MoveEntry* end = generate_legal_moves(list, p);
    std::vector<Move> moves;
    for (const MoveEntry* e = list; e != end; ++e) moves.push_back(e->move);
    return moves;
}

// Sorted, to compare with a table's.
std::vector<Move> sorted(std::vector<Move> moves) {
    std::sort(moves.begin(), moves.end());
    return moves;
}

std::vector<Move> castlings(Position& p) {
    std::vector<Move> moves = legal_moves(p);
    moves.erase(std::remove_if(moves.begin(), moves.end(), [](Move m) { return !is_castling(m); }), moves.end());
    return sorted(moves);
}

Move castling(int king, int rook) { return make_move_word(king, rook, KING, 0, MOVE_CASTLING); }

class Chess960Test : public testing::Test {};

TEST_F(Chess960Test, PerftMatchesTheReferenceCounts) {
    ASSERT_GE(cases().size(), 40u);
    constexpr uint64_t budget = 300000;  // deeper counts: perft_budget
    for (const Chess960Case& c : cases()) {
        Position p = chess960(c.fen);
        const Position before = p;
        for (size_t depth = 1; depth <= c.counts.size() && c.counts[depth - 1] <= budget; ++depth)
            EXPECT_EQ(perft(p, static_cast<int>(depth), 0), c.counts[depth - 1]) << c.name << " depth " << depth;
        EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0) << c.name;
    }
}

// Every move two plies deep, castling above all, keeps the incremental fields
// (the key included) equal to what a fresh computation gives, agrees with the
// filter that makes each move, and comes back exactly.
TEST_F(Chess960Test, MakeAndUnmakeKeepThePositionWhole) {
    int castles_made = 0;
    for (const Chess960Case& c : cases()) {
        Position p = chess960(c.fen);
        const Position start = p;
        for (const Move first : legal_moves(p)) {
            make_move(p, first);
            ASSERT_TRUE(position_is_consistent(p)) << c.name << " after " << first;
            castles_made += is_castling(first);
            MoveEntry fast[MAX_MOVES], slow[MAX_MOVES];
            const MoveEntry* fast_end = filter_legal_moves(p, fast, generate_moves(fast, p, 1, 1));
            const MoveEntry* slow_end = filter_legal_moves_by_making(p, slow, generate_moves(slow, p, 1, 1));
            ASSERT_EQ(fast_end - fast, slow_end - slow) << c.name << " after " << first;
            ASSERT_EQ(count_legal_moves(p), fast_end - fast) << c.name << " after " << first;
            for (const Move second : legal_moves(p)) {
                const Position middle = p;
                make_move(p, second);
                ASSERT_TRUE(position_is_consistent(p)) << c.name << " after " << first << " " << second;
                castles_made += is_castling(second);
                Unmake(p);
                ASSERT_EQ(std::memcmp(&p, &middle, sizeof p), 0) << c.name;
            }
            Unmake(p);
            ASSERT_EQ(std::memcmp(&p, &start, sizeof p), 0) << c.name;
        }
    }
    EXPECT_GT(castles_made, 100);
}

// The castling moves of positions made for the rule's corner cases, named by
// the king's square and its rook's, and where each piece lands.
TEST_F(Chess960Test, CastlingMovesAndWhereThePiecesLand) {
    struct Case {
        const char* fen;
        std::vector<Move> castles;
        Move made;  // one of them, made
        int king_to, rook_to;
    } table[] = {
        // King b1 beside its rook a1: the king steps to c1, the rook jumps to d1.
        {"r4kr1/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAga - 0 1", {castling(B1, H1), castling(B1, A1)},
         castling(B1, A1), C1, D1},
        // King g1 beside its rook h1: only the rook moves.
        {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAga - 0 1", {castling(G1, H1), castling(G1, A1)},
         castling(G1, H1), G1, F1},
        // Both rooks already on their castling squares: only the king moves.
        {"3rkr2/pppppppp/8/8/8/8/PPPPPPPP/3RKR2 w FDfd - 0 1", {castling(E1, F1), castling(E1, D1)},
         castling(E1, D1), C1, D1},
        // King f1 and rook g1 change places.
        {"1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w GBgb - 0 1", {castling(F1, G1), castling(F1, B1)},
         castling(F1, G1), G1, F1},
        // Black: the king b8 passes its rook c8 on the way to g8.
        {"1kr5/pppppppp/8/8/8/8/PPPPPPPP/1KR5 b Cc - 0 1", {castling(B8, C8)}, castling(B8, C8), G8, F8},
        // The rook b1 shields c1 from the black rook a1: castling long would
        // leave the king attacked on c1.
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/rR2K2R w HB - 0 1", {castling(E1, H1)}, castling(E1, H1), G1, F1},
    };
    for (const Case& c : table) {
        Position p = chess960(c.fen);
        const std::vector<Move> found = castlings(p);
        EXPECT_EQ(found, sorted(c.castles)) << c.fen;
        const bool white = p.side_to_move == WHITE;
        make_move(p, c.made);
        EXPECT_EQ(p.board[c.king_to], white ? 6 : -6) << c.fen;
        EXPECT_EQ(p.board[c.rook_to], white ? 4 : -4) << c.fen;
        EXPECT_EQ(p.castling & (white ? WHITE_SHORT | WHITE_LONG : BLACK_SHORT | BLACK_LONG), 0) << c.fen;
        EXPECT_TRUE(position_is_consistent(p)) << c.fen;
    }
}

TEST_F(Chess960Test, CastlingIsRefusedWhereTheRuleForbidsIt) {
    const struct {
        const char* fen;
        std::vector<Move> castles;  // the ones left
    } table[] = {
        // The knight b1 stands on the rook's way a1-d1; short castling moves the rook only.
        {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RN4KR w HAga - 0 1", {castling(G1, H1)}},
        // The knight c1 blocks the king's way and the rook's.
        {"r4kr1/pppppppp/8/8/8/8/PPPPPPPP/RKN4R w HAga - 0 1", {}},
        // The king is in check.
        {"4k3/4r3/8/8/8/8/8/R3K2R w HA - 0 1", {}},
        // g1, where the king lands, is attacked through its own rook's square.
        {"4k3/6r1/8/8/8/8/8/1R3KR1 w GB - 0 1", {castling(F1, B1)}},
        // d1, which the king crosses, is attacked.
        {"4k3/3r4/8/8/8/8/8/1R3KR1 w GB - 0 1", {castling(F1, G1)}},
        // c1 is shielded from the black rook a1 only by the castling rook b1.
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/rR2K2R w HB - 0 1", {castling(E1, H1)}},
        // A file letter with no rook on that file gives no right.
        {"4k3/8/8/8/8/8/8/R3K2R w G - 0 1", {}},
    };
    for (const auto& c : table) {
        Position p = chess960(c.fen);
        const std::vector<Move> found = castlings(p);
        EXPECT_EQ(found, sorted(c.castles)) << c.fen;
        // A castling word with any rook of the rank is valid exactly when it is generated.
        const int king = king_square(p, p.side_to_move), first_rank = p.side_to_move == WHITE ? A1 : A8;
        for (int s = first_rank; s < first_rank + 8; ++s) {
            if (s == king) continue;
            const Move m = castling(king, s);
            const bool generated = std::find(found.begin(), found.end(), m) != found.end();
            EXPECT_EQ(is_move_valid(p, m), generated ? 1 : 0) << c.fen << " " << s;
        }
    }
}

// FEN text read and written back: the castling field keeps its notation.
TEST_F(Chess960Test, FenRoundTripsInBothNotations) {
    const struct {
        const char* in;
        const char* out;  // null: the same text
    } table[] = {
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", nullptr},
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", nullptr},
        {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAga - 0 1", nullptr},
        {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R5KR w KQkq - 0 1", nullptr},
        {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R5KR w Kq - 0 1", nullptr},
        // X-FEN: a right of an inner rook (g1, with h1 outermost) takes the file letter.
        {"1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KRR w Gk - 0 1", nullptr},
        {"1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KRR w Gg - 0 1", nullptr},
        {"1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KRR w HBgb - 0 1", nullptr},
        {"1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KRR w KQkq - 0 1", nullptr},
        // Letters out of the usual order come back in it; rights without their rook are dropped.
        {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R5KR w aHgA - 0 1", "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAga - 0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", nullptr},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", nullptr},
    };
    for (const auto& c : table) {
        const Position p = chess960(c.in);
        EXPECT_EQ(fen_of(p), c.out ? c.out : c.in);
        // Read back, the text gives the same position.
        const Position again = chess960(fen_of(p));
        EXPECT_EQ(again.hash_key, p.hash_key) << c.in;
        EXPECT_EQ(again.castling, p.castling) << c.in;
        EXPECT_EQ(std::memcmp(again.castle_rook, p.castle_rook, sizeof p.castle_rook), 0) << c.in;
    }
    // A standard game writes KQkq as always.
    Position standard;
    ASSERT_NE(settspos(standard, START_FEN), nullptr);
    EXPECT_EQ(fen_of(standard), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

TEST_F(Chess960Test, RightsFollowTheirRooks) {
    Position p = chess960("rk4r1/1pppppp1/8/8/8/8/1PPPPPP1/R5KR b HAga - 0 1");
    const struct {
        const char* move;
        const char* castling;  // the field afterwards
    } steps[] = {{"b8c8", "HA"},  // the king moves: both of its side's rights go
                 {"h1h2", "A"},   // the rook of a right moves: that right goes
                 {"a8a1", "-"}};  // the rook of a right is taken
    for (const auto& step : steps) {
        const Move m = parse_move(step.move, p).move;
        ASSERT_NE(m, 0u) << step.move;
        make_move(p, m);
        std::istringstream fields(fen_of(p));
        std::string placement, side, rights;
        fields >> placement >> side >> rights;
        EXPECT_EQ(rights, step.castling) << step.move;
        EXPECT_TRUE(position_is_consistent(p)) << step.move;
    }
}

TEST_F(Chess960Test, FenFieldsRefused) {
    const char* refused[] = {
        "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAgaZ - 0 1",  // not a castling letter
        "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HH - 0 1",     // one right twice
        "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HK - 0 1",     // the same right by two names
        "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R5KR w B - 0 1",      // no rook on b1
        "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R5KR w G - 0 1",      // the king's own file
        "rk4r1/pppppppp/8/8/8/8/PPPPPPP1/R5RK w K - 0 1",      // the king is in the corner: no rook beyond
    };
    for (const char* fen : refused) {
        Position p;
        p.chess960 = 1;
        ASSERT_NE(settspos(p, fen), nullptr) << fen;  // the reader keeps what it can use
        char reason[160];
        EXPECT_FALSE(check_fen_fields(fen, p, reason, sizeof reason)) << fen;
        EXPECT_NE(std::strstr(reason, "castling"), nullptr) << reason;
    }
    Position p;
    p.chess960 = 1;
    const char* good = "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R5KR w AgK - 0 1";
    ASSERT_NE(settspos(p, good), nullptr);
    char reason[160];
    EXPECT_TRUE(check_fen_fields(good, p, reason, sizeof reason)) << reason;
}

TEST_F(Chess960Test, StandardGamesKeepTheirCastling) {
    // Without Chess960, file letters are not rights and the corners' rules hold.
    Position p;
    ASSERT_NE(settspos(p, "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1"), nullptr);
    EXPECT_EQ(p.castling, 0);
    ASSERT_NE(settspos(p, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"), nullptr);
    EXPECT_EQ(castlings(p), sorted({WHITE_LONG_CASTLING, WHITE_SHORT_CASTLING}));
    // The same position in Chess960: the king takes its rook; the key is the same.
    Position fischer = chess960("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(castlings(fischer), sorted({castling(E1, A1), castling(E1, H1)}));
    EXPECT_EQ(fischer.hash_key, p.hash_key);
}

// UCI: the king takes its own rook, both ways; SAN (XBoard): O-O and O-O-O by
// the side of the king the rook stands on.
TEST_F(Chess960Test, CastlingNotation) {
    const struct {
        const char* fen;
        Move move;
        const char* uci;
        const char* san;
    } table[] = {
        {"r4kr1/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAga - 0 1", castling(B1, A1), "b1a1", "O-O-O"},
        {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAga - 0 1", castling(G1, H1), "g1h1", "O-O"},
        {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R5KR w HAga - 0 1", castling(G1, A1), "g1a1", "O-O-O"},
        {"1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 b GBgb - 0 1", castling(F8, G8), "f8g8", "O-O"},
        {"1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 b GBgb - 0 1", castling(F8, B8), "f8b8", "O-O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", castling(E1, H1), "e1h1", "O-O"},
    };
    for (const auto& c : table) {
        Position p = chess960(c.fen);
        const Position before = p;
        char text[8];
        move_to_uci(text, c.move);
        EXPECT_STREQ(text, c.uci);
        EXPECT_EQ(parse_uci_move(c.uci, p), c.move) << c.uci;
        char san[SAN_SIZE];
        move_to_san(san, c.move, p);
        EXPECT_STREQ(san, c.san) << c.uci;
        EXPECT_EQ(parse_move(c.san, p).move, c.move) << c.san;
        EXPECT_EQ(parse_move(c.uci, p).move, c.move) << c.uci;
        EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0) << c.uci;
    }
    // In Chess960 the king's two-square step names no castling; g1 beside h1
    // has no king step to h1 either.
    Position p = chess960("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    EXPECT_EQ(parse_uci_move("e1g1", p), 0u);
    Position blocked = chess960("rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RN4KR w HAga - 0 1");
    EXPECT_EQ(parse_move("O-O-O", blocked).move, 0u);
}

}  // namespace
