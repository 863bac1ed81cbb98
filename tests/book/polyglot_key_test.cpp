// SPDX-License-Identifier: GPL-3.0-or-later
// The .bin key of a position and the reading of the format's move words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/make_move.h"
#include "book/book_test_helpers.h"
#include "book/polyglot.h"
#include "book/polyglot_keys.h"
#include "moves/movegen.h"
#include "moves/notation.h"

namespace {

using Sans = std::vector<std::string>;

TEST(PolyglotKey, TheFormatsCheckValues) {
    struct Case {
        const char* fen;
        uint64_t key;
    };
    const std::vector<Case> cases = {
        {START_FEN, 0x463b96181691fc9cull},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823c9b50fd114196ull},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 0x22a48b5a8e47ff78ull},
    };
    for (const Case& c : cases) EXPECT_EQ(bin_key_of_fen(c.fen), c.key) << c.fen;
}

// Keys of the positions of two short games, as Debian's polyglot make-book
// wrote them into a book of those games: moves played on the board (so the
// en-passant square and the castling rights come from making moves, not from FEN).
TEST(PolyglotKey, PositionsOfShortGames) {
    struct Case {
        const char* what;
        Sans moves;
        uint64_t key;
    };
    const Sans a = {"e4", "d5", "e5", "f5", "exf6", "Nxf6", "Ke2", "Kf7", "Ke1", "Ke8"};
    const Sans b = {"a4", "h5", "Ra3", "Rh6", "d4", "a6", "e4"};
    auto first = [](const Sans& game, size_t plies) { return Sans(game.begin(), game.begin() + plies); };
    const std::vector<Case> cases = {
        {"1. e4: e3 does not count, no black pawn beside", first(a, 1), 0x823c9b50fd114196ull},
        {"1... d5: d6 does not count, the white pawn is a rank short", first(a, 2), 0x0756b94461c50fb0ull},
        {"2. e5", first(a, 3), 0x662fafb965db29d4ull},
        {"2... f5: f6 counts, the e5 pawn stands beside", first(a, 4), 0x22a48b5a8e47ff78ull},
        {"3. exf6 en passant", first(a, 5), 0xc284f4b2cad1f6b4ull},
        {"3... Nxf6", first(a, 6), 0x46b95574fbf04385ull},
        {"4. Ke2: White loses both rights", first(a, 7), 0xd1d3fc288351054eull},
        {"4... Kf7: Black loses both rights", first(a, 8), 0xb4044f57e9e5fa56ull},
        {"5. Ke1: the king is home, the rights stay lost", first(a, 9), 0xe3dc4e422a7ffe1dull},
        {"5... Ke8", first(a, 10), 0x3d8378df2c71ec6cull},
        {"1. a4", first(b, 1), 0x2df2e8f47b022952ull},
        {"1... h5", first(b, 2), 0x30ac768f7c228825ull},
        {"2. Ra3: White loses the long right", first(b, 3), 0xff40cb8f9f2bc2ebull},
        {"2... Rh6: Black loses the short right", first(b, 4), 0xf069a5937645ca99ull},
        {"3. d4", first(b, 5), 0x355c8a39678ce7dbull},
        {"3... a6", first(b, 6), 0xe7ab7bca80ac1f07ull},
        {"4. e4: the d4 pawn beside is White's own, Black to move", first(b, 7), 0x23ac76826b2ca20dull},
    };
    for (const Case& c : cases) EXPECT_EQ(bin_key_after(c.moves), c.key) << c.what;
}

// The en-passant file counts exactly when a pawn of the side to move stands on
// a file next to the pawn that has just made the double step, on its rank.
TEST(PolyglotKey, EnPassantFileOnlyWithAPawnReadyToTake) {
    struct Case {
        const char* with_ep;
        const char* without_ep;
        int counted_file;  // -1: the key is the same either way
    };
    const std::vector<Case> cases = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", 3},
        {"4k3/8/8/2Pp4/8/8/8/4K3 w - d6 0 1", "4k3/8/8/2Pp4/8/8/8/4K3 w - - 0 1", 3},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "4k3/8/8/8/3Pp3/8/8/4K3 b - - 0 1", 3},
        {"4k3/8/8/pP6/8/8/8/4K3 w - a6 0 1", "4k3/8/8/pP6/8/8/8/4K3 w - - 0 1", 0},
        {"4k3/8/8/6Pp/8/8/8/4K3 w - h6 0 1", "4k3/8/8/6Pp/8/8/8/4K3 w - - 0 1", 7},
        // Beside on the board's other edge is not beside: a5 and h5 do not touch.
        {"4k3/8/8/p6P/8/8/8/4K3 w - a6 0 1", "4k3/8/8/p6P/8/8/8/4K3 w - - 0 1", -1},
        {"4k3/8/8/P6p/8/8/8/4K3 w - h6 0 1", "4k3/8/8/P6p/8/8/8/4K3 w - - 0 1", -1},
        // Two files away, or a piece other than a pawn beside.
        {"4k3/8/8/3p1P2/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3p1P2/8/8/8/4K3 w - - 0 1", -1},
        {"4k3/8/8/3pN3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3pN3/8/8/8/4K3 w - - 0 1", -1},
        // A pawn of the side that made the step stands beside.
        {"4k3/8/8/8/3PP3/8/8/4K3 b - e3 0 1", "4k3/8/8/8/3PP3/8/8/4K3 b - - 0 1", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.with_ep);
        const uint64_t difference = bin_key_of_fen(c.with_ep) ^ bin_key_of_fen(c.without_ep);
        EXPECT_EQ(difference, c.counted_file < 0 ? 0 : polyglot_random[POLYGLOT_EP_BASE + c.counted_file]);
    }
}

// Move words: decoding, castling as the king taking its rook, promotions and
// the words that are impossible or not legal in the position.
TEST(PolyglotMove, WordsNameTheLegalMoves) {
    struct Case {
        const char* fen;
        uint16_t word;
        const char* expected;  // coordinate text of the engine's move (SAN for castling), null: none
    };
    const char* const castle_fen = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
    const char* const castle_black = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1";
    const char* const promote_fen = "1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1";
    const std::vector<Case> cases = {
        {START_FEN, bin_move("e2e4"), "e4"},
        {START_FEN, bin_move("g1f3"), "Nf3"},
        {START_FEN, bin_move("e2e5"), nullptr},  // no such move
        {START_FEN, bin_move("e7e5"), nullptr},  // the other side's move
        {castle_fen, bin_move("e1h1"), "O-O"},
        {castle_fen, bin_move("e1a1"), "O-O-O"},
        {castle_black, bin_move("e8h8"), "O-O"},
        {castle_black, bin_move("e8a8"), "O-O-O"},
        {castle_fen, bin_move("e1g1"), "O-O"},  // written the other way, still castling
        // Rights lost: the king cannot take its rook.
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w kq - 0 1", bin_move("e1h1"), nullptr},
        // A rook, not the king, on e1 moves to h1 as itself.
        {"k7/8/8/8/8/8/8/K3R3 w - - 0 1", bin_move("e1h1"), "Rh1"},
        {promote_fen, bin_move("a7a8q"), "a8=Q"},
        {promote_fen, bin_move("a7a8n"), "a8=N"},
        {promote_fen, bin_move("a7b8b"), "axb8=B"},
        {promote_fen, bin_move("a7b8r"), "axb8=R+"},
        {promote_fen, bin_move("a7a8"), nullptr},  // a promotion needs its piece
        {promote_fen, static_cast<uint16_t>(bin_move("a7a8") | 5 << 12), nullptr},
        {promote_fen, static_cast<uint16_t>(bin_move("a7a8") | 7 << 12), nullptr},
        {START_FEN, static_cast<uint16_t>(bin_move("e2e4") | 0x8000), nullptr},
        {START_FEN, static_cast<uint16_t>(bin_move("e2e4") | 1 << 12), nullptr},  // a pawn promoting on e4
        {START_FEN, bin_move("e2e2"), nullptr},
        {START_FEN, 0, nullptr},  // a1a1
    };
    MoveEntry list[MAX_MOVES];
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " word " + std::to_string(c.word));
        Position position;
        ASSERT_NE(settspos(position, c.fen), nullptr);
        MoveEntry* const end = generate_legal_moves(list, position);
        const Move move = polyglot_move(c.word, position, list, end);
        if (c.expected == nullptr) {
            EXPECT_EQ(move, 0u);
        } else {
            ASSERT_NE(move, 0u);
            char san[SAN_SIZE];
            move_to_san(san, move, position);
            EXPECT_STREQ(san, c.expected);
        }
    }
}

}  // namespace
