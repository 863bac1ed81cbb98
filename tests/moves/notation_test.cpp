// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "board/make_move.h"
#include "moves/movegen.h"
#include "moves/notation.h"
#include "support/positions.h"

namespace {

// Same helper as in the move generator tests. A refused FEN adds a non-fatal failure and still
// returns the position.
Position from_fen(const char* fen) {
    Position p;
    EXPECT_NE(settspos(p, fen), nullptr) << fen;
    return p;
}

// Builds a fresh position for each call, so each case's SAN depends only on its own FEN.
std::string san(const char* fen, Move m) {
    Position p = from_fen(fen);
    char text[SAN_SIZE];
    move_to_san(text, m, p);
    return text;
}

// Also checks that parsing leaves the position byte-identical. A refused text returns move 0.
Move parse(const char* fen, const char* text) {
    Position p = from_fen(fen);
    const Position before = p;
    const Move m = parse_move(text, p).move;
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0) << text;
    return m;
}

// Worked cases: in "Nb1d2" the f3 knight also reaches d2, while from g1 the second knight cannot
// reach d2, so plain "Nd2" suffices. "Rd1" needs no prefix because the e1 king stands between the
// h1 rook and d1. "exd5+" checks the king on c6.
TEST(MoveToSan, Cases) {
    const struct {
        const char* fen;
        Move move;
        const char* text;
    } cases[] = {
        {START_FEN, make_move_word(E2, E4, PAWN), "e4"},
        {START_FEN, make_move_word(G1, F3, KNIGHT), "Nf3"},
        // Disambiguation always names the whole from-square.
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", make_move_word(B1, D2, KNIGHT), "Nb1d2"},
        {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", make_move_word(B1, D2, KNIGHT), "Nd2"},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", make_move_word(A1, D1, ROOK), "Rd1"},
        {"4k3/8/8/8/8/8/8/R1R1K3 w - - 0 1", make_move_word(C1, B1, ROOK), "Rc1b1"},
        {"3k4/8/8/8/8/8/4r3/4R1K1 w - - 0 1", make_move_word(E1, E2, ROOK, 0, MOVE_CAPTURE), "Rxe2"},
        // Pawn captures, en passant, promotions with check and mate.
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", make_move_word(E4, D5, PAWN, 0, MOVE_CAPTURE), "exd5"},
        {"8/8/2k5/3p4/4P3/8/8/4K3 w - - 0 1", make_move_word(E4, D5, PAWN, 0, MOVE_CAPTURE), "exd5+"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", make_move_word(E5, D6, PAWN, 0, MOVE_CAPTURE | MOVE_EN_PASSANT), "exd6"},
        {"3r3k/4P1pp/8/8/8/8/8/4K3 w - - 0 1", make_move_word(E7, D8, PAWN, QUEEN, MOVE_CAPTURE), "exd8=Q#"},
        {"3r3k/4P1pp/8/8/8/8/8/4K3 w - - 0 1", make_move_word(E7, D8, PAWN, KNIGHT, MOVE_CAPTURE), "exd8=N"},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", make_move_word(E7, E8, PAWN, ROOK), "e8=R+"},
        // Kings and castling, with check.
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", make_move_word(E1, D2, KING, 0, MOVE_CAPTURE), "Kxd2"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", WHITE_SHORT_CASTLING, "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", BLACK_LONG_CASTLING, "O-O-O"},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", WHITE_SHORT_CASTLING, "O-O+"},
        {"6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1", make_move_word(D1, D8, ROOK), "Rd8#"},
    };
    for (const auto& c : cases) EXPECT_EQ(san(c.fen, c.move), c.text) << c.fen;
}

// The table shows that a leading P, an x on a non-capture and a trailing + or # are tolerated,
// even where untrue ("e4#"). A hyphen between squares, an uppercase file, a lowercase piece letter
// and ! or ? are refused. Castling accepts O, o or 0, and "e1g1" reads as castling in a standard
// game. The two last cases have the king off e1, so O-O and O-O-O give nothing.
TEST(ParseMove, AcceptedAndRefusedForms) {
    const Move e2e4 = make_move_word(E2, E4, PAWN);
    const struct {
        const char* fen;
        const char* text;
        Move move;
    } cases[] = {
        {START_FEN, "e4", e2e4},
        {START_FEN, "e2e4", e2e4},
        {START_FEN, "Pe4", e2e4},
        {START_FEN, "e2xe4", e2e4},
        {START_FEN, "e4+", e2e4},
        {START_FEN, "e4#", e2e4},
        {START_FEN, "g1f3", make_move_word(G1, F3, KNIGHT)},
        {START_FEN, "Nf3", make_move_word(G1, F3, KNIGHT)},
        {START_FEN, "e2-e4", 0},
        {START_FEN, "E4", 0},
        {START_FEN, "e5", 0},
        {START_FEN, "", 0},
        {START_FEN, "nf3", 0},
        {START_FEN, "Nf3!", 0},
        {START_FEN, "e4?", 0},
        {START_FEN, "x", 0},
        {START_FEN, "-", 0},
        {START_FEN, "=", 0},
        {START_FEN, "++", 0},
        {START_FEN, "i9", 0},
        {START_FEN, "e0", 0},
        // Promotions need their letter.
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8", 0},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e8", 0},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8q", make_move_word(E7, E8, PAWN, QUEEN)},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e8=Q", make_move_word(E7, E8, PAWN, QUEEN)},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e8Q", make_move_word(E7, E8, PAWN, QUEEN)},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e8n", make_move_word(E7, E8, PAWN, KNIGHT)},
        {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e8=R+", make_move_word(E7, E8, PAWN, ROOK)},
        // Ambiguity and its resolution.
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nd2", 0},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nbd2", make_move_word(B1, D2, KNIGHT)},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "N1d2", make_move_word(B1, D2, KNIGHT)},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nb1d2", make_move_word(B1, D2, KNIGHT)},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nfd2", make_move_word(F3, D2, KNIGHT)},
        // Castling in three spellings, only when it is legal.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", WHITE_SHORT_CASTLING},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "o-o", WHITE_SHORT_CASTLING},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0", WHITE_SHORT_CASTLING},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0-0", WHITE_LONG_CASTLING},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "o-o-o", WHITE_LONG_CASTLING},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O+", WHITE_LONG_CASTLING},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", WHITE_SHORT_CASTLING},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O", BLACK_SHORT_CASTLING},
        {"r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", "O-O-O", 0},
        // A king already beside the target square does not castle by a plain step.
        {"r3k2r/8/8/8/8/8/8/R4K1R w kq - 0 1", "O-O", 0},
        {"r3k2r/8/8/8/8/8/8/R2K3R w kq - 0 1", "O-O-O", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.fen, c.text), c.move) << c.fen << " [" << c.text << "]";
}

// Whatever the text, the parser leaves the position alone and answers either
// no move or one of the position's legal moves. The texts: random bytes, and
// the notation (SAN, or coordinates) of a generated move, legal or not (the
// generator also gives moves that leave the king in check), with a few
// characters changed, inserted or dropped: such texts often still parse, to
// that move or to another.
TEST(ParseMove, AnyTextGivesNoMoveOrALegalOne) {
    // The alphabet the edits draw from. Subtracting 1 from sizeof below keeps the terminating NUL
    // out of the draw.
    const char notation[] = "abcdefgh12345678KQRBNPkqrbnpOo0x-=+#!? ";
    std::mt19937 random(7);
    int parsed = 0;
    for (const char* fen : varied_fens()) {
        Position p = from_fen(fen);
        const Position before = p;
        MoveEntry list[MAX_MOVES], generated[MAX_MOVES];
        MoveEntry* const end = generate_legal_moves(list, p);
        // The pseudo-legal list supplies source moves that may leave the king in check, while list
        // holds the legal moves that any parsed result must belong to.
        const size_t generated_count = static_cast<size_t>(generate_moves(generated, p, 1, 1) - generated);
        ASSERT_NE(generated_count, 0u) << fen;
        for (int trial = 0; trial < 400; ++trial) {
            std::string text;
            if (trial % 4 == 0) {
                // Every fourth trial is 1–120 bytes valued 1–255. With no NUL byte, c_str passes
                // the whole text to the parser.
                text.assign(1 + random() % 120, ' ');
                for (char& c : text) c = static_cast<char>(1 + random() % 255);
            } else {
                const Move source = generated[random() % generated_count].move;
                const bool legal = std::any_of(list, end, [&](const MoveEntry& e) { return e.move == source; });
                char buffer[SAN_SIZE];
                // Odd trials use SAN when the source is legal. All other trials use coordinates,
                // which can be written for any move.
                if (trial % 2 && legal)
                    move_to_san(buffer, source, p);  // SAN is written for legal moves only
                else
                    move_to_coord(buffer, source);
                text = buffer;
                // Zero to two edits. The position may equal the text's length, which allows
                // insertion at the end; replacement and erasure are skipped there.
                for (int edits = static_cast<int>(random() % 3); edits > 0; --edits) {
                    const size_t at = random() % (text.size() + 1);
                    const char c = notation[random() % (sizeof notation - 1)];
                    switch (random() % 3) {
                        case 0: text.insert(at, 1, c); break;
                        case 1: if (at < text.size()) text[at] = c; break;
                        default: if (at < text.size()) text.erase(at, 1);
                    }
                }
            }
            const Move move = parse_move(text.c_str(), p).move;
            ASSERT_EQ(std::memcmp(&p, &before, sizeof p), 0) << fen << " [" << text << "]";
            if (move == 0) continue;
            ++parsed;
            // Any move the parser returns must be one of the position's legal moves, never an
            // illegal pseudo-legal one.
            EXPECT_TRUE(std::any_of(list, end, [&](const MoveEntry& e) { return e.move == move; }))
                << fen << " [" << text << "] gave " << std::hex << move;
        }
    }
    EXPECT_GT(parsed, 1000);  // the texts did reach the parser's accepting paths
    // A very long text is cut to its first 79 characters.
    Position p = from_fen(START_FEN);
    // The 79 x's fill the whole kept prefix, so "e4" is never seen and the text gives no move.
    const std::string long_text = std::string(79, 'x') + "e4";
    EXPECT_EQ(parse_move(long_text.c_str(), p).move, 0u);
    EXPECT_EQ(parse_move((std::string(5000, 'N') + "f3").c_str(), p).move, 0u);
}

// Every legal move written in SAN reads back as itself.
TEST(Notation, SanRoundTrip) {
    // Every legal move's SAN must parse back to the same move word, both at the root and one ply
    // below it. The replies use ASSERT, so the first mismatch stops the test before Unmake.
    for (const char* fen : varied_fens()) {
        Position p = from_fen(fen);
        MoveEntry list[MAX_MOVES];
        MoveEntry* end = generate_legal_moves(list, p);
        for (MoveEntry* e = list; e != end; ++e) {
            char text[SAN_SIZE];
            move_to_san(text, e->move, p);
            EXPECT_EQ(parse_move(text, p).move, e->move) << fen << " " << text;
            // And one ply further, from each child.
            make_move(p, e->move);
            MoveEntry replies[MAX_MOVES];
            MoveEntry* replies_end = generate_legal_moves(replies, p);
            for (MoveEntry* r = replies; r != replies_end; ++r) {
                move_to_san(text, r->move, p);
                ASSERT_EQ(parse_move(text, p).move, r->move) << fen << " " << text;
            }
            Unmake(p);
        }
    }
}

TEST(Notation, PvToText) {
    Position p = from_fen(START_FEN);
    PvLine pv{};
    char text[256];
    pv_to_text(text, sizeof text, pv, p);
    // An empty line still gives a leading space and a newline. Each move below is followed by a
    // space, which explains the space before the newline.
    EXPECT_STREQ(text, " \n");
    pv.count = 3;
    pv.moves[0].move = make_move_word(E2, E4, PAWN);
    pv.moves[1].move = make_move_word(E7, E5, PAWN);
    pv.moves[2].move = make_move_word(G1, F3, KNIGHT);
    const Position before = p;
    pv_to_text(text, sizeof text, pv, p);
    EXPECT_STREQ(text, " e4 e5 Nf3 \n");
    // Writing SAN needs each move played in turn, but the position must come back byte-identical.
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
    // A small buffer still ends with the newline.
    char small[8];
    pv_to_text(small, sizeof small, pv, p);
    // Eight bytes cannot hold the whole line, yet the output still ends in a newline. The text
    // must also be non-empty for this index to be valid.
    EXPECT_EQ(small[std::strlen(small) - 1], '\n');
}

TEST(Notation, CoordinateForm) {
    // Captures stdout because print_move_coord writes there directly, with no separator between
    // moves.
    testing::internal::CaptureStdout();
    print_move_coord(make_move_word(E7, E8, PAWN, QUEEN));
    print_move_coord(0);
    // The promotion letter is not printed, so e7e8=Q shows as "e7e8". Move word 0 prints as
    // "a8a8".
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "e7e8a8a8");
}

}  // namespace
