// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/position.h"
#include "board/zobrist.h"

namespace {

bool same_position(const Position& a, const Position& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Settspos, StartingPosition) {
    Position p;
    const char* rest = settspos(p, START_FEN);
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, "0 0");
    EXPECT_EQ(p.side_to_move, WHITE);
    EXPECT_EQ(p.castling, 15);
    EXPECT_EQ(p.ep_square, NO_SQUARE);
    EXPECT_EQ(p.ply_count, 0);
    EXPECT_EQ(p.fifty_count, 0);
    EXPECT_EQ(p.white_king_square, E1);
    EXPECT_EQ(p.black_king_square, E8);
    EXPECT_EQ(p.white_material, 3800);
    EXPECT_EQ(p.black_material, 3800);
    EXPECT_EQ(p.game_stage, 0);
    EXPECT_EQ(p.occupied, 0xFFFFULL | (0xFFFFULL << 48));
    EXPECT_EQ(p.white_pieces, 0xFFFFULL << 48);
    EXPECT_EQ(p.white_pawns, 0xFFULL << 48);
    EXPECT_EQ(p.black_knights, (1ULL << B8) | (1ULL << G8));
    EXPECT_EQ(p.board[D1], 5);
    EXPECT_EQ(p.board[E8], -6);
    Position copy;
    copy_position(p, copy);
    compute_hash_key(copy);
    EXPECT_EQ(copy.hash_key, p.hash_key);
}

struct FieldCase {
    const char* fen;
    int castling;
    int ep_square;
    const char* rest;
};

TEST(Settspos, CastlingEnPassantAndRest) {
    const FieldCase cases[] = {
        // A plausible en-passant square is kept; "-" gives none.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 15, E3, "0 1"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 15, NO_SQUARE, "0 1"},
        // Both fields "-" and nothing after them: the empty rest.
        {"4k3/8/8/8/8/8/8/4K3 w - -", 0, NO_SQUARE, ""},
        // The halfmove clock is ignored; operations after the fourth field are the rest.
        {"4k3/8/8/8/8/8/8/4K3 w - - bm Kd2; id \"x\";", 0, NO_SQUARE, "bm Kd2; id \"x\";"},
        // Rights in any order, other characters ignored.
        {"r3k2r/8/8/8/8/8/8/R3K2R w qkQK - 0 1", 15, NO_SQUARE, "0 1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", 9, NO_SQUARE, "0 1"},
        // A right whose rook or king is not at home is dropped.
        {"r3k3/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 11, NO_SQUARE, "0 1"},
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", 12, NO_SQUARE, "0 1"},
        // An en-passant square no double step can have made is dropped.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1", 15, NO_SQUARE, "0 1"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", 15, NO_SQUARE, "0 1"},
        {"rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 2", 15, E6, "0 2"},
        {"rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq d6 0 2", 15, NO_SQUARE, "0 2"},
        // A malformed en-passant field is no square.
        {"4k3/8/8/8/8/8/8/4K3 w - z9 0 1", 0, NO_SQUARE, "0 1"},
    };
    for (const FieldCase& c : cases) {
        Position p;
        const char* rest = settspos(p, c.fen);
        ASSERT_NE(rest, nullptr) << c.fen;
        EXPECT_EQ(p.castling, c.castling) << c.fen;
        EXPECT_EQ(p.ep_square, c.ep_square) << c.fen;
        EXPECT_STREQ(rest, c.rest) << c.fen;
        EXPECT_EQ(p.fifty_count, 0) << c.fen;
    }
}

// The fields after the placement, checked as the protocols' position commands
// check them: a good FEN passes, each bad field is refused with its reason.
TEST(CheckFenFields, GoodFieldsPassAndBadOnesAreNamed) {
    const struct {
        const char* fen;
        const char* reason;  // nullptr: accepted
    } cases[] = {
        {START_FEN, nullptr},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", nullptr},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 12 40", nullptr},
        {"4k3/8/8/8/8/8/8/4K3 w - -", nullptr},  // the counters may be left out
        {"rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 2", nullptr},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", nullptr},
        {"r3k2r/8/8/8/8/8/8/R3K2R w XYZ - 0 1", "castling XYZ"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w qkQK - 0 1", "castling qkQK"},  // out of order
        {"r3k2r/8/8/8/8/8/8/R3K2R w KKQkq - 0 1", "castling KKQkq"},  // twice
        {"r3k2r/8/8/8/8/8/8/R3K2R w K- - 0 1", "castling K-"},
        {"r3k3/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "king and rook"},   // no rook on h8
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQ - 0 1", "king and rook"},    // no king on e1
        {"4k3/8/8/8/8/8/8/4K3 w - z9 0 1", "en passant z9"},
        {"4k3/8/8/8/8/8/8/4K3 w - e4 0 1", "en passant e4"},
        {"4k3/8/8/8/8/8/8/4K3 w - e33 0 1", "en passant e33"},
        {"4k3/8/8/8/8/8/8/4K3 w - - abc 1", "halfmove clock abc"},
        {"4k3/8/8/8/8/8/8/4K3 w - - -3 1", "halfmove clock -3"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 abc", "move number abc"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 12345678901", "move number 12345678901"},
        {"4k3/8/8/8/8/8/8/4K3 white - - 0 1", "side to move white"},
    };
    for (const auto& c : cases) {
        Position p;
        ASSERT_NE(settspos(p, c.fen), nullptr) << c.fen;  // the lenient reader takes them all
        char reason[160] = "";
        const bool accepted = check_fen_fields(c.fen, p, reason, sizeof reason);
        EXPECT_EQ(accepted, c.reason == nullptr) << c.fen << ": " << reason;
        if (c.reason != nullptr) {
            EXPECT_NE(std::string(reason).find(c.reason), std::string::npos) << c.fen << ": " << reason;
        }
    }
}

TEST(Settspos, GameStage) {
    struct {
        const char* fen;
        int stage;
    } cases[] = {
        {"r3k3/8/8/8/8/8/8/R3K3 w - - 0 1", 3},
        {"rbbqk2r/pppp4/8/8/8/8/PPPP4/RBBQK2R w - - 0 1", 1},
        {"r3k2r/pppp4/8/8/8/8/PPPP4/RBBQK2R w - - 0 1", 2},
        {START_FEN, 0},
    };
    for (const auto& c : cases) {
        Position p;
        ASSERT_NE(settspos(p, c.fen), nullptr) << c.fen;
        EXPECT_EQ(p.game_stage, c.stage) << c.fen;
    }
}

// A refused text reports itself and leaves the position exactly as it was.
TEST(Settspos, RefusedTextsLeaveThePositionUntouched) {
    const struct {
        const char* fen;
        const char* message;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "very early exit from settspos [fen="},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "early exit in settspos (player)"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", "early exit in settspos (castling rights)"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", "early exit in settspos (castling rights)"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", "64 squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1", "64 squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8/8/8 w KQkq - 0 1", "64 squares"},
        {"rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "one king"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNK w KQkq - 0 1", "one king"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/8 w - - 0 1", "one king"},
        {"4k3/8/8/QQQQQQQQ/QQQQQQQQ/QQ6/8/4K3 w - - 0 1", "sixteen"},
        {"7k/8/8/8/8/8/8/K6Q w - - 0 1", "not to move is in check"},
        {" ", "64 squares"},
        {"", "very early exit"},
    };
    Position p;
    ASSERT_NE(settspos(p, "r3k2r/pppq1ppp/2n5/3pP3/8/5N2/PPP2PPP/R3K2R w KQkq d6 0 9"), nullptr);
    const Position before = p;
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(settspos(p, c.fen), nullptr) << c.fen;
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find(c.message), std::string::npos) << c.fen << " said: " << output;
        EXPECT_TRUE(same_position(p, before)) << c.fen;
    }
}

TEST(Settspos, LongTextIsSafe) {
    std::string fen(100000, '/');
    fen += " w - - 0 1";
    Position p;
    ASSERT_NE(settspos(p, START_FEN), nullptr);
    const Position before = p;
    testing::internal::CaptureStdout();
    EXPECT_EQ(settspos(p, fen.c_str()), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(same_position(p, before));
}

// The consistency check that the walkers and the fuzzers rely on, fed a
// position with one field corrupted at a time. Kiwipete has every kind of
// piece and all four castling rights; d4 is empty.
TEST(PositionIsConsistent, NoticesEachCorruptedField) {
    const uint64_t empty = 1ULL << D4;  // an empty square of the position
    const struct {
        const char* field;
        void (*corrupt)(Position&);
        bool consistent;
    } cases[] = {
        {"nothing", [](Position&) {}, true},
        {"a piece on the board only", [](Position& p) { p.board[D4] = 1; }, false},
        {"a piece gone from the board only", [](Position& p) { p.board[A1] = 0; }, false},
        {"a piece changed on the board only", [](Position& p) { p.board[A1] = 5; }, false},
        {"a code that is no piece", [](Position& p) { p.board[D4] = 7; }, false},
        {"white_king_square", [](Position& p) { p.white_king_square = D1; }, false},
        {"black_king_square", [](Position& p) { p.black_king_square = D8; }, false},
        {"white_pawns", [](Position& p) { p.white_pawns ^= 1ULL << D4; }, false},
        {"black_pawns", [](Position& p) { p.black_pawns ^= 1ULL << D4; }, false},
        {"white_knights", [](Position& p) { p.white_knights ^= 1ULL << D4; }, false},
        {"black_knights", [](Position& p) { p.black_knights ^= 1ULL << D4; }, false},
        {"white_bishops", [](Position& p) { p.white_bishops ^= 1ULL << D4; }, false},
        {"black_bishops", [](Position& p) { p.black_bishops ^= 1ULL << D4; }, false},
        {"white_rooks", [](Position& p) { p.white_rooks ^= 1ULL << D4; }, false},
        {"black_rooks", [](Position& p) { p.black_rooks ^= 1ULL << D4; }, false},
        {"white_queens", [](Position& p) { p.white_queens ^= 1ULL << D4; }, false},
        {"black_queens", [](Position& p) { p.black_queens ^= 1ULL << D4; }, false},
        {"a pawn missing from white_pawns", [](Position& p) { p.white_pawns ^= 1ULL << A2; }, false},
        {"white_pieces", [](Position& p) { p.white_pieces ^= 1ULL << D4; }, false},
        {"black_pieces", [](Position& p) { p.black_pieces ^= 1ULL << D4; }, false},
        {"occupied", [](Position& p) { p.occupied ^= 1ULL << D4; }, false},
        {"white_material", [](Position& p) { p.white_material += 1; }, false},
        {"black_material", [](Position& p) { p.black_material -= 1; }, false},
        {"hash_key", [](Position& p) { p.hash_key ^= 1; }, false},
        // The side, the rights and the en-passant square are in the key.
        {"side_to_move", [](Position& p) { p.side_to_move = BLACK; }, false},
        {"castling", [](Position& p) { p.castling &= ~WHITE_SHORT; }, false},
        {"ep_square", [](Position& p) { p.ep_square = D3; }, false},
        // The stage may lag behind the material by design (only captures
        // recompute it), and the counters are no derived fields.
        {"game_stage", [](Position& p) { p.game_stage = 3; }, true},
        {"ply_count and fifty_count", [](Position& p) { p.ply_count = p.fifty_count = 7; }, true},
    };
    Position original;
    ASSERT_NE(settspos(original, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"), nullptr);
    ASSERT_EQ(original.occupied & empty, 0u);
    for (const auto& c : cases) {
        Position p = original;
        c.corrupt(p);
        EXPECT_EQ(position_is_consistent(p), c.consistent) << c.field;
    }
}

}  // namespace
