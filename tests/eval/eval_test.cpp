// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/position.h"
#include "eval/eval.h"
#include "support/positions.h"

namespace {

enum Term { PAWNS, BISHOPS, KNIGHTS, QUEENS, ROOKS, KING, DEVELOPMENT, SHELTER, TOTAL };

const char* term_name(Term term) {
    static const char* const names[] = {"pawns", "bishops", "knights", "queens", "rooks",
                                        "king", "development", "shelter", "total"};
    return names[term];
}

int32_t score_of(Term term, const Position& p) {
    switch (term) {
        case PAWNS: return evaluate_pawns(p);
        case BISHOPS: return evaluate_bishops(p);
        case KNIGHTS: return evaluate_knights(p);
        case QUEENS: return evaluate_queens(p);
        case ROOKS: return evaluate_rooks(p);
        case KING: return evaluate_king(p);
        case DEVELOPMENT: return evaluate_development(p);
        case SHELTER: return king_shelter(p);
        case TOTAL: return evaluate(p);
    }
    return 0;
}

constexpr int KEEP = -1;

// Fields a test may force after the set-up: the stage (which lags behind the
// board in play) and whether each side has castled.
struct Overrides {
    int stage = KEEP;
    int white_castled = 0;
    int black_castled = 0;
};

Position setup(const std::string& fen, const Overrides& overrides = {}) {
    Position p;
    EXPECT_NE(settspos(p, fen.c_str()), nullptr) << fen;
    if (overrides.stage != KEEP) p.game_stage = overrides.stage;
    p.white_castled = overrides.white_castled;
    p.black_castled = overrides.black_castled;
    return p;
}

std::string other_side_to_move(const std::string& fen) {
    std::string out = fen;
    const size_t side = out.find(' ') + 1;
    out[side] = out[side] == 'w' ? 'b' : 'w';
    return out;
}

Overrides flipped(const Overrides& o) { return {o.stage, o.black_castled, o.white_castled}; }

struct TermCase {
    const char* fen;
    Term term;
    int32_t expected;  // White's point of view for a term, the mover's for the total
    Overrides overrides;
    const char* why;
};

// Each case is also checked on its colour-flipped twin: a term must give the
// negated value there, the total the same value for the (flipped) side to move.
void check_cases(const std::vector<TermCase>& cases) {
    for (const TermCase& c : cases) {
        const Position p = setup(c.fen, c.overrides);
        EXPECT_EQ(score_of(c.term, p), c.expected) << term_name(c.term) << " of " << c.fen << ": " << c.why;

        const std::string twin = flip_fen(c.fen);
        const Position q = setup(twin, flipped(c.overrides));
        const int32_t twin_expected = c.term == TOTAL ? c.expected : -c.expected;
        EXPECT_EQ(score_of(c.term, q), twin_expected)
            << term_name(c.term) << " of the twin " << twin << ": " << c.why;
    }
}

TEST(Evaluate, StartingPositionIsLevelInEveryTerm) {
    for (const char* fen : {START_FEN, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"}) {
        const Position p = setup(fen);
        for (Term term : {PAWNS, BISHOPS, KNIGHTS, QUEENS, ROOKS, KING, DEVELOPMENT, SHELTER, TOTAL})
            EXPECT_EQ(score_of(term, p), 0) << term_name(term) << " of " << fen;
    }
}

TEST(Evaluate, DriverAndMaterial) {
    check_cases({
        {"4k3/8/8/8/8/8/8/3NK3 w - - 0 1", TOTAL, 0, {}, "king and knight against king"},
        {"4k3/8/8/8/8/8/8/3NK3 b - - 0 1", TOTAL, 0, {}, "the same, Black to move"},
        {"4kn2/8/8/8/8/8/8/2B1K3 w - - 0 1", TOTAL, 0, {}, "bishop against knight"},
        // 600 is not below 600: rook on a pawnless file 610, the kings and the
        // missing rights cancel.
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", TOTAL, 610, {}, "king and rook against king"},
        {"4k3/8/8/8/8/8/8/R3K3 b - - 0 1", TOTAL, -610, {}, "the same, Black to move"},
        // Two knights: 800, so the draw rule does not apply. Knights on b1 and
        // g1 in the endgame, 10 and 9 from e8: (400 - 10 - 10) + (400 - 10 - 9).
        {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", TOTAL, 761, {}, "two knights are scored"},
        // A pawn keeps the game alive: knight a8 (-5 table, 4 from e8) against
        // a black pawn on h2, which looks up h7: 100 + 30 + 30 * 7200 / 7600 (28),
        // isolated (-15), unopposed (75).
        {"N3k3/8/8/8/8/8/7p/4K3 w - - 0 1", TOTAL, 391 - 218, {}, "a pawn disables the draw rule"},
        // Knight g1 to e3: knight term +24, blocked e-pawn -40 in the opening.
        {"rnbqkbnr/pppppppp/8/8/8/4N3/PPPPPPPP/RNBQKB1R w KQkq - 0 1", TOTAL, -16, {}, "development in stage 0"},
        {"rnbqkbnr/pppppppp/8/8/8/4N3/PPPPPPPP/RNBQKB1R b KQkq - 0 1", TOTAL, 16, {}, "the same, Black to move"},
        // Stage 1: no development term, and the back-rank penalties of knights
        // (b1, b8, g8) and bishops (cancelling) are gone: knights 380 + 395 - 380 - 381.
        {"rnbqkbnr/pppppppp/8/8/8/4N3/PPPPPPPP/RNBQKB1R w KQkq - 0 1", TOTAL, 14, {1, 0, 0},
         "no development term after the opening"},
        // Kings on g1 and e8: shelter +45 counted in full with all pieces on.
        {"rnbqkbnr/pppppppp/8/8/8/5N2/PPPPBPPP/RNBQ1RK1 w kq - 0 1", SHELTER, 45, {}, "shelter unscaled"},
    });
}

// The shelter enters the total scaled by the remaining piece material, the
// product truncated toward zero.
TEST(Evaluate, ShelterIsScaledByMaterial) {
    const struct {
        const char* fen;
        int32_t shelter;
        int32_t scaled;
        Overrides overrides;
    } cases[] = {
        // All pieces on the board: in full.
        {"rnbqkbnr/pppppppp/8/8/8/5N2/PPPPBPPP/RNBQ1RK1 w kq - 0 1", 45, 45, {}},
        // 3800 of 7600 left, the uncastled king on e1: -45 * 3800 / 7600 = -22.5 -> -22.
        {"2bq1bk1/pppppppp/8/8/8/8/PPPPPPPP/R1BQK3 w - - 0 1", -45, -22, {}},
        // The same as the lead stage lags behind a capture: still stage 1, so still added.
        {"2bq1bk1/pppppppp/8/8/8/8/PPPPPPPP/R1BQK3 w - - 0 1", -45, -22, {1, 0, 0}},
        // Stages 2 and 3 ignore it.
        {"2bq1bk1/pppppppp/8/8/8/8/PPPPPPPP/R1BQK3 w - - 0 1", -45, 0, {2, 0, 0}},
        {"2bq1bk1/pppppppp/8/8/8/8/PPPPPPPP/R1BQK3 w - - 0 1", -45, 0, {3, 0, 0}},
    };
    for (const auto& c : cases) {
        for (const bool twin : {false, true}) {
            const std::string fen = twin ? flip_fen(c.fen) : std::string(c.fen);
            const Position p = setup(fen, twin ? flipped(c.overrides) : c.overrides);
            const int sign = twin ? -1 : 1;
            EXPECT_EQ(king_shelter(p), sign * c.shelter) << fen;
            const int32_t others = evaluate_pawns(p) + evaluate_bishops(p) + evaluate_knights(p) +
                                   evaluate_queens(p) + evaluate_rooks(p) + evaluate_king(p) +
                                   (p.game_stage == 0 ? evaluate_development(p) : 0);
            const int32_t white_view = p.side_to_move == WHITE ? evaluate(p) : -evaluate(p);
            EXPECT_EQ(white_view - others, sign * c.scaled) << fen << " stage " << p.game_stage;
        }
    }
}

TEST(Evaluate, KingTerm) {
    check_cases({
        // Bare kings are in stage 3: the centralisation table applies.
        {"8/8/2k5/8/3K4/8/8/8 w - - 0 1", KING, 10, {}, "king on d4 against a king on c6 (0)"},
        {"8/8/2k5/8/8/8/8/K7 w - - 0 1", KING, -25, {}, "king in the corner"},
        {"8/8/2k5/8/3K4/8/8/8 w - - 0 1", KING, 10, {2, 1, 1}, "stage 2 too"},
        {"8/8/2k5/8/3K4/8/8/8 w - - 0 1", KING, 0, {1, 1, 1}, "no centralisation in the middlegame"},
        {"8/8/2k5/8/3K4/8/8/8 w - - 0 1", KING, 0, {0, 1, 1}, "nor in the opening"},
        // Stage 2 (1200 a side), both kings on e-squares of equal table value.
        {"r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", KING, -35, {}, "White lost both rights"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", KING, 0, {KEEP, 1, 0}, "castled: rights no longer matter"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", KING, -25, {}, "only the long right left"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", KING, -20, {}, "only the short right left"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", KING, 0, {}, "both rights"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1", KING, 20, {}, "Black has only the short right"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQq - 0 1", KING, 25, {}, "Black has only the long right"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQ - 0 1", KING, 35, {}, "Black lost both"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQ - 0 1", KING, 0, {KEEP, 0, 1}, "Black castled"},
    });
}

TEST(Evaluate, DevelopmentTerm) {
    check_cases({
        {"rnbqkbnr/pppppppp/8/8/8/4N3/PPPPPPPP/RNBQKB1R w KQkq - 0 1", DEVELOPMENT, -40, {}, "knight e3, pawn e2"},
        {"rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 1", DEVELOPMENT, 0, {}, "knight f3"},
        {"rnbqkbnr/pppppppp/8/8/4N3/4P3/PPPP1PPP/RNBQKB1R w KQkq - 0 1", DEVELOPMENT, -40, {}, "knight e4, pawn e3"},
        {"rnbqkbnr/pppppppp/8/8/4N3/8/PPPP1PPP/RNBQKB1R w KQkq - 0 1", DEVELOPMENT, 0, {}, "e-pawn gone"},
        {"rnbqkbnr/pppppppp/8/8/8/3BN3/PPPPPPPP/RNBQK2R w KQkq - 0 1", DEVELOPMENT, -80, {}, "both centre pawns"},
        // Two blockers in front of one pawn still count once.
        {"rnbqkbnr/pppppppp/8/8/4B3/4N3/PPPPPPPP/RNBQK2R w KQkq - 0 1", DEVELOPMENT, -40, {}, "once per file"},
        {"rnbqkb1r/pppppppp/4n3/8/8/3BN3/PPPPPPPP/RNBQK2R w KQkq - 0 1", DEVELOPMENT, -40, {}, "Black's +40"},
    });
}

TEST(Evaluate, PawnTerm) {
    check_cases({
        // Kings and pawns only (scale 7600): 100 + 30 + 30 + 75, isolated -15.
        {"k7/4P3/8/8/8/8/8/7K w - - 0 1", PAWNS, 220, {}, "e7 pawn, kings only"},
        // With a neighbour on d2: e7 235; d2 100 - 3 - 3 + 10.
        {"k7/4P3/8/8/8/8/3P4/7K w - - 0 1", PAWNS, 339, {}, "e7 and d2 support each other"},
        // All pieces on the board (scale 0): 100 + 30 + 75 - 15.
        {"rnbqkbnr/4P3/8/8/8/8/8/RNBQKBNR w - - 0 1", PAWNS, 190, {}, "e7 pawn, all pieces on"},
        // Scale 1000: 7 * 1000 / 7600 truncates to 0; 100 + 7 - 15 + 25.
        {"rnb1kbnr/8/8/P7/8/8/8/RNBQKBNR w - - 0 1", PAWNS, 117, {}, "a5 pawn, scale 1000"},
        // Each pawn's share is truncated on its own: 7 * 1000 / 7600 is 0 twice,
        // where the sum of both would give 1. a5 and b5: 100 + 7 + 25 each.
        {"rnb1kbnr/8/8/PP6/8/8/8/RNBQKBNR w - - 0 1", PAWNS, 264, {}, "truncated per pawn"},
        // Scale 3800: -3 * 3800 / 7600 = -1.5 truncates toward zero to -1; 100 - 3 - 1 - 15 + 10.
        {"1qbbk3/8/8/8/8/8/3P4/RQB1K3 w - - 0 1", PAWNS, 91, {}, "d2 pawn, negative entry truncated"},
        // Two extra queens: scale -2000, 10 * -2000 / 7600 = -2.6 -> -2; 100 + 10 - 2 - 15 + 25.
        {"rnbqkbnr/8/8/4P3/8/QQ6/8/RNBQKBNR w - - 0 1", PAWNS, 118, {}, "negative scale"},
        // c5 114, c4 110, c3 106; isolated 3 x -15; doubled -40 (two beyond the
        // first); unopposed 25 + 15 + 12.
        {"k7/8/8/2P5/2P5/2P5/8/K7 w - - 0 1", PAWNS, 297, {}, "tripled isolated c-pawns"},
        // Two doubled files: -20 each; a4 110 a3 106 h4 110 h3 106, all isolated,
        // unopposed 15 + 12 + 15 + 12.
        {"k7/8/8/8/P6P/P6P/8/K7 w - - 0 1", PAWNS, 386, {}, "doubled a- and h-pawns"},
        // e5 120 - 15 + 25 (d6 does not oppose it); black d6 mirrors d3:
        // -(100 + 5 + 5) + 15 - 12.
        {"k7/8/3p4/4P3/8/8/8/K7 w - - 0 1", PAWNS, 23, {}, "a pawn on the next file does not oppose"},
        // e7 blocks e5 and e5 blocks e7: no bonus for either; e7 looks up e2 (-3).
        {"k7/4p3/8/4P3/8/8/8/K7 w - - 0 1", PAWNS, (120 - 15) - (94 - 15), {}, "opposed pawns"},
        // Pawns that have passed each other are both unopposed: e5 130, e3 looks
        // up e6: 100 + 18 + 18 - 15 + 45.
        {"k7/8/8/4P3/8/4p3/8/K7 w - - 0 1", PAWNS, 130 - 166, {}, "passed each other"},
    });
}

TEST(Evaluate, KingShelter) {
    check_cases({
        // Black's king on g8 behind f7 g7 h7 contributes nothing below.
        {"6k1/5ppp/8/8/8/6P1/5P1P/6K1 w - - 0 1", SHELTER, -10, {}, "g3 pawn"},
        {"6k1/5ppp/8/8/8/8/5PBP/6K1 w - - 0 1", SHELTER, -38, {}, "g-pawn gone, bishop g2"},
        {"6k1/5ppp/8/8/8/8/5P1P/6K1 w - - 0 1", SHELTER, -45, {}, "g-pawn gone"},
        {"6k1/5ppp/8/6P1/8/8/5P1P/6K1 w - - 0 1", SHELTER, -35, {}, "g-pawn far advanced"},
        {"6k1/5ppp/8/8/6P1/6N1/5P1P/6K1 w - - 0 1", SHELTER, -18, {}, "g4 with a knight on g3"},
        {"6k1/5ppp/8/8/8/6P1/5PNP/6K1 w - - 0 1", SHELTER, -10, {}, "g3 with a knight on g2: no credit"},
        {"6k1/5ppp/8/8/5P2/6P1/7P/7K w - - 0 1", SHELTER, -22, {}, "f4 and g3"},
        {"6k1/5ppp/8/5P2/8/8/6PP/5K2 w - - 0 1", SHELTER, -17, {}, "f5"},
        {"6k1/5ppp/8/8/8/5P2/6P1/6K1 w - - 0 1", SHELTER, -50, {}, "f3, h-pawn gone"},
        {"6k1/5ppp/8/7P/8/8/5PP1/6K1 w - - 0 1", SHELTER, -35, {}, "h5"},
        {"6k1/5ppp/8/8/8/7P/5PP1/6K1 w - - 0 1", SHELTER, -10, {}, "h3"},
        {"6k1/5ppp/8/8/7P/8/5PP1/6K1 w - - 0 1", SHELTER, -25, {}, "h4"},
        {"6k1/5ppp/8/8/8/8/8/6K1 w - - 0 1", SHELTER, -112, {}, "no pawns at all: 22 + 45 + 45"},
        // Centre files: 30 a rank, 45 more while not castled.
        {"6k1/5ppp/8/8/8/8/8/4K3 w - - 0 1", SHELTER, -45, {}, "king e1 uncastled"},
        {"6k1/5ppp/8/8/8/8/4K3/8 w - - 0 1", SHELTER, -75, {}, "king e2 uncastled"},
        {"6k1/5ppp/8/8/8/8/8/4K3 w - - 0 1", SHELTER, 0, {KEEP, 1, 0}, "king e1 after castling"},
        {"6k1/5ppp/8/8/8/3K4/8/8 w - - 0 1", SHELTER, -60, {KEEP, 1, 0}, "king d3 after castling"},
        // Queen side.
        {"2k5/p1p5/1p6/8/8/8/5PPP/6K1 w - - 0 1", SHELTER, 10, {}, "black king c8, a7 b6 c7"},
        {"1k6/8/8/8/8/8/5PPP/6K1 w - - 0 1", SHELTER, 135, {}, "black king b8, no pawns"},
        {"1k6/8/8/p7/1p6/8/5PPP/6K1 w - - 0 1", SHELTER, 25 + 35 + 45, {}, "a5, b4 further up"},
        {"6k1/5ppp/8/8/8/P1P5/1P6/1K6 w - - 0 1", SHELTER, -20, {}, "white king b1, a3 b2 c3"},
    });
}

TEST(Evaluate, KnightTerm) {
    check_cases({
        // Stage 3 (only a knight): 400 + 15 + 30 (outpost) + 15 (d4) - 3 (to e8).
        {"4k3/8/8/4N3/3P4/8/8/4K3 w - - 0 1", KNIGHTS, 457, {}, "supported outpost on e5"},
        {"4k3/5p2/8/4N3/3P4/8/8/4K3 w - - 0 1", KNIGHTS, 427, {}, "f7 can still chase it"},
        {"4k3/8/8/4Np2/3P4/8/8/4K3 w - - 0 1", KNIGHTS, 457, {}, "a pawn beside it cannot"},
        {"4k3/8/8/4N3/5P2/8/8/4K3 w - - 0 1", KNIGHTS, 457, {}, "supported from f4"},
        {"4k3/8/8/4N3/4P3/8/8/4K3 w - - 0 1", KNIGHTS, 442, {}, "a pawn straight behind does not support"},
        // a5: -5 table, 7 from e8, no outpost points off the b-g files.
        {"4k3/8/8/N7/1P6/8/8/4K3 w - - 0 1", KNIGHTS, 388, {}, "knight on a5"},
        // e3: table 0, 5 from e8, rank 3 earns nothing.
        {"4k3/8/8/8/8/4N3/3P1P2/4K3 w - - 0 1", KNIGHTS, 395, {}, "knight on e3"},
        // The table is not symmetric: b4 0 (7 from e8), g4 5 (6 from e8); both outposts.
        {"4k3/8/8/8/1N6/8/8/4K3 w - - 0 1", KNIGHTS, 400 + 0 + 30 - 7, {}, "knight on b4"},
        {"4k3/8/8/8/6N1/8/8/4K3 w - - 0 1", KNIGHTS, 400 + 5 + 30 - 6, {}, "knight on g4"},
        // Rank 7 still counts; rank 8 does not.
        {"4k3/1N6/8/8/8/8/8/4K3 w - - 0 1", KNIGHTS, 400 + 0 + 30 - 4, {}, "knight on b7"},
        {"1N2k3/8/8/8/8/8/8/4K3 w - - 0 1", KNIGHTS, 400 - 5 - 3, {}, "knight on b8"},
        // The back-rank penalty only in the opening.
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", KNIGHTS, 400 - 10 - 10, {}, "knight b1, endgame"},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", KNIGHTS, 400 - 10 - 10 - 10, {0, 0, 0}, "knight b1, opening"},
    });
}

TEST(Evaluate, BishopTerm) {
    check_cases({
        // a7 sees b8 and b6: 400 - 150 + 2 x 2.
        {"4k3/B1p5/1p6/8/8/8/8/4K3 w - - 0 1", BISHOPS, 254, {}, "bishop trapped on a7"},
        {"1B2k3/2p5/1p6/8/8/8/8/4K3 w - - 0 1", BISHOPS, 250 + 2 * 2, {}, "bishop trapped on b8 (a7, c7)"},
        {"4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", BISHOPS, 400 + 2 * 2, {}, "c7 missing: not trapped"},
        {"4k3/5p1B/6p1/8/8/8/8/4K3 w - - 0 1", BISHOPS, 250 + 2 * 2, {}, "bishop trapped on h7"},
        {"4k1B1/5p2/6p1/8/8/8/8/4K3 w - - 0 1", BISHOPS, 250 + 2 * 2, {}, "bishop trapped on g8"},
        // c1 and f1 see 7 squares each: 800 + 30 + 28.
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", BISHOPS, 858, {}, "the pair"},
        // Three bishops still earn the pair bonus once: e4 adds 13 squares.
        {"4k3/8/8/8/4B3/8/8/2B1KB2 w - - 0 1", BISHOPS, 1284, {}, "three bishops"},
        // Own pieces block mobility, enemy pieces count: d2 pawn shuts c1's e3 line.
        {"4k3/8/8/8/8/8/3P4/2B1K3 w - - 0 1", BISHOPS, 400 + 2 * 2, {}, "blocked by its own pawn"},
        {"4k3/8/8/8/8/8/3p4/2B1K3 w - - 0 1", BISHOPS, 400 + 2 * 3, {}, "an enemy piece is a target"},
        // Back rank in the opening.
        {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", BISHOPS, 400 - 8 + 2 * 7, {0, 0, 0}, "bishop c1, opening"},
    });
}

TEST(Evaluate, RookTerm) {
    check_cases({
        {"4k3/8/8/8/3R4/8/8/3RK3 w - - 0 1", ROOKS, 1230, {}, "doubled on an open file"},
        {"4k3/8/8/8/3R4/8/3P4/3RK3 w - - 0 1", ROOKS, 1200, {}, "a pawn between them"},
        {"4k3/8/8/8/3Q4/8/8/3RK3 w - - 0 1", ROOKS, 615, {}, "a queen backs the rook"},
        {"4k3/8/8/8/8/8/8/R2RK3 w - - 0 1", ROOKS, 1220, {}, "side by side on the first rank: nothing"},
        {"4k3/3p4/8/8/8/8/8/3RK3 w - - 0 1", ROOKS, 600, {}, "a black pawn closes the file too"},
        {"6k1/R1R5/8/8/8/8/8/4K3 w - - 0 1", ROOKS, 1300, {}, "two rooks on the seventh"},
        {"8/R1R5/6k1/8/8/8/8/4K3 w - - 0 1", ROOKS, 1220, {}, "the king is not on the eighth"},
        {"6k1/R1p1R3/8/8/8/8/8/4K3 w - - 0 1", ROOKS, 1220, {}, "a pawn between them on the seventh"},
        {"6k1/R2Q4/8/8/8/8/8/4K3 w - - 0 1", ROOKS, 650, {}, "rook and queen on the seventh"},
        {"4k3/8/8/8/8/8/6PP/6KR w - - 0 1", ROOKS, 525, {}, "rook h1 shut in by the king on g1"},
        {"4k3/8/8/8/8/7P/6P1/5K1R w - - 0 1", ROOKS, 525, {}, "king f1, pawns g2 h3"},
        {"4k3/8/8/8/8/8/6PP/4K2R w - - 0 1", ROOKS, 600, {}, "king on e1: free"},
        {"4k3/8/8/8/8/8/7P/6KR w - - 0 1", ROOKS, 600, {}, "no g-pawn: free"},
        {"4k3/8/8/8/8/8/PP6/RK6 w - - 0 1", ROOKS, 525, {}, "rook a1, king b1"},
        {"4k3/8/8/8/8/1P6/P7/1RK5 w - - 0 1", ROOKS, 525, {}, "rook b1, king c1, a2 b3"},
    });
}

TEST(Evaluate, QueenTerm) {
    check_cases({
        {"1k6/8/8/8/3Q4/8/7K/8 w - - 0 1", QUEENS, 1054, {}, "27 squares from d4"},
        // h1 behind its own king on g1: the h-file and the long diagonal up to a8.
        {"1k6/8/8/8/8/8/8/6KQ w - - 0 1", QUEENS, 1000 + 2 * 14, {}, "cornered behind its king"},
        {"k2q4/8/8/8/3Q4/8/7K/8 w - - 0 1", QUEENS, 2 * (27 - 17), {}, "queens face each other"},
    });
}

// Positions of every kind, each compared with its colour-flipped twin and with
// itself with the other side to move, in every stage and castled state.
TEST(Evaluate, ColourFlipAndSideToMoveSymmetry) {
    const char* const fens[] = {
        START_FEN,
        "rnbqkb1r/pppp1ppp/5n2/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
        "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
        "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2",
        "rnbqk2r/ppp1bppp/3p1n2/4p3/3PP3/2N1BN2/PPP2PPP/R2QKB1R w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9",
        "2kr3r/ppp2ppp/2n1b3/2b1p3/4P3/2NP1N2/PPP2PPP/R1B2RK1 b - - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "6k1/5ppp/8/3N4/8/8/5PPP/6K1 w - - 0 1",
        "2r3k1/1R3ppp/8/8/8/8/5PPP/6K1 b - - 0 1",
        "6k1/R1R2ppp/8/8/8/8/5PPP/6K1 w - - 0 1",
        "2k5/B1p5/1p6/8/8/6P1/5PKP/8 w - - 0 1",
        "7k/5p1B/6p1/8/8/8/5PPP/6K1 b - - 0 1",
        "4k3/8/8/3NN3/2P2P2/8/8/4K3 w - - 0 1",
        "8/5pk1/6p1/4N3/3P4/6P1/6PK/8 w - - 0 1",
        "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "8/pp3k2/2p5/8/2P5/8/PP3K2/8 b - - 0 1",
        "4k3/8/8/8/8/8/PPPP4/4K3 w - - 0 1",
        "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 1",
        "4rrk1/pp3ppp/8/8/8/8/PP3PPP/4RRK1 w - - 0 1",
        "6rk/6pp/8/8/8/8/6PP/6KR w - - 0 1",
        "r1k5/pp6/8/8/8/8/PP6/RK6 b - - 0 1",
        "1q4k1/8/8/8/8/8/8/Q5K1 w - - 0 1",
        "r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 0 10",
        "4k3/8/6N1/8/1n6/8/8/4K3 w - - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kq - 0 1",
    };
    const Overrides variants[] = {
        {KEEP, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1},
    };
    int nonzero = 0;
    for (const char* fen : fens) {
        const std::string twin = flip_fen(fen);
        for (const Overrides& o : variants) {
            const Position p = setup(fen, o);
            const Position q = setup(twin, flipped(o));
            const Position r = setup(other_side_to_move(fen), o);
            EXPECT_EQ(evaluate(p), evaluate(q)) << fen << " / " << twin << " stage " << p.game_stage;
            EXPECT_EQ(evaluate(r), -evaluate(p)) << fen << " stage " << p.game_stage;
            for (Term term : {PAWNS, BISHOPS, KNIGHTS, QUEENS, ROOKS, KING, DEVELOPMENT, SHELTER})
                EXPECT_EQ(score_of(term, q), -score_of(term, p)) << term_name(term) << " of " << fen;
            if (evaluate(p) != 0) ++nonzero;
        }
    }
    // The set is meant to be lopsided; a score of zero everywhere would pass
    // every symmetry trivially.
    EXPECT_GT(nonzero, 150);
}

TEST(Evaluate, FlipFenHelper) {
    EXPECT_EQ(flip_fen("r3k2r/p7/8/8/4P3/8/8/R3K2R w Kq e3 0 1"), "r3k2r/8/8/4p3/8/8/P7/R3K2R b kQ e6 0 1");
    EXPECT_EQ(flip_fen("4k3/8/8/8/8/8/8/4K3 b - -"), "4k3/8/8/8/8/8/8/4K3 w - -");
}

}  // namespace

// evaluate keeps recent pawn terms; a position with the same pawns but other
// material (so another square scale), or the other pawns, must not get a stale one.
TEST(Evaluate, RememberedPawnTermsFollowPawnsAndMaterial) {
    const char* const fens[] = {
        "r3k2r/pp6/4P3/8/8/8/5PPP/R3K2R w - - 0 1",  // square scale 5200 of 7600
        "4k3/pp6/4P3/8/8/8/5PPP/4K3 w - - 0 1",      // the same pawns, full scale
        "4k3/pp6/8/3P4/8/8/5PPP/4K3 w - - 0 1",      // one pawn elsewhere
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
    };
    for (int round = 0; round < 2; ++round) {
        for (const char* fen : fens) {
            const Position p = setup(fen);
            const int32_t terms = evaluate_pawns(p) + evaluate_bishops(p) + evaluate_knights(p) +
                                  evaluate_queens(p) + evaluate_rooks(p) + evaluate_king(p) +
                                  (p.game_stage == 0 ? evaluate_development(p) : 0) +
                                  (p.game_stage <= 1 ? king_shelter(p) * (p.white_material + p.black_material) /
                                                           FULL_MATERIAL
                                                     : 0);
            const bool bare = (p.white_pawns | p.black_pawns) == 0;
            EXPECT_EQ(evaluate(p), bare ? 0 : terms) << fen << " round " << round;
        }
    }
}
