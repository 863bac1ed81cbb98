// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "engine/bench.h"
#include "eval/modern/modern_eval.h"
#include "moves/movegen.h"
#include "support/positions.h"

namespace {

using namespace modern_layout;

// Sets the Chess960 flag before the FEN is read. A FEN that fails to parse is reported as a
// non-fatal failure naming that FEN, and the position is still returned, so the calling test keeps
// running.
Position setup(const std::string& fen, bool chess960 = false) {
    Position p;
    p.chess960 = chess960;
    EXPECT_NE(settspos(p, fen.c_str()), nullptr) << fen;
    return p;
}

// A fresh cache per test (it is large, so not on the stack).
std::unique_ptr<ModernEvalCache> fresh_cache() { return std::make_unique<ModernEvalCache>(); }

// Positions with the terms in play: open files, passed pawns, outposts, pieces
// en prise, opposite bishops, pawnless endings, kings on the rim.
const std::vector<std::string>& term_fens() {
    // Built once on first use and returned by reference. The mirror test, the random playouts and
    // the trace test all draw on this list.
    static const std::vector<std::string> fens = {
        "r1bq1rk1/pp3ppp/2n1pn2/3p4/1bPP4/2NBPN2/PP3PPP/R2QK2R w KQ - 0 8",
        "2r2rk1/1b2qppp/p3pn2/1p1pN3/3P4/P1N1P3/1PQ2PPP/2R2RK1 b - - 0 16",
        "r4rk1/pp3ppp/8/3Pp3/2P1n3/4PN2/P1R2PPP/3R2K1 w - - 0 20",
        "6k1/1p3pp1/p6p/3N4/2P5/1P4P1/P4P1P/6K1 w - - 0 30",
        "8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - - 0 45",
        "4k3/2P5/8/8/8/1b6/5K2/8 w - - 0 60",
        "6k1/8/3B4/8/2b5/6P1/4PK2/8 w - - 0 50",
        "8/8/3k4/8/8/3K4/4R3/6b1 b - - 0 70",
        "R7/6k1/8/8/8/8/1r3PK1/8 w - - 0 40",
        "1k6/ppp5/8/8/8/8/5Q2/K7 w - - 0 1",
        "r1b1k2r/ppq2ppp/2n1pn2/3p4/1b1P4/2NBPN2/PPQ2PPP/R1B1K2R w KQkq - 0 1",
        "3q1rk1/4bppp/p2p1n2/1p1Pp3/4P3/1P3N1P/P1Q2PP1/R1B3K1 w - - 0 22",
        "7k/1R6/8/8/8/8/6q1/K7 w - - 0 1",
        "8/8/8/8/8/5k2/8/4K2N w - - 0 1",
        "8/8/8/8/8/5k2/5p2/4K2N w - - 0 1",
    };
    return fens;
}

// Positions of random games from the varied set and the Chess960 starts.
std::vector<Position> playout_positions(uint32_t seed, int games, int plies) {
    // The fixed seed makes the same games come out on every run, so a failure can be reproduced
    // from the seed alone.
    std::mt19937 random(seed);
    std::vector<Position> out;
    std::vector<std::pair<std::string, bool>> starts;
    // One pool of starts, each paired with its Chess960 flag, so Chess960 castling is played under
    // the right rules.
    for (const char* fen : varied_fens()) starts.emplace_back(fen, false);
    for (const std::string& fen : term_fens()) starts.emplace_back(fen, false);
    for (const Chess960Case& c : chess960_cases()) starts.emplace_back(c.fen, true);
    for (int game = 0; game < games; ++game) {
        // Each game picks its start uniformly from the pool, by taking the random value modulo the
        // pool size.
        const auto& start = starts[random() % starts.size()];
        Position p = setup(start.first, start.second);
        for (int ply = 0; ply < plies; ++ply) {
            MoveEntry list[MAX_MOVES];
            MoveEntry* end = generate_legal_moves(list, p);
            // No legal move means mate or stalemate, so the game ends early and adds fewer than
            // plies positions.
            if (end == list) break;
            make_move(p, list[random() % (end - list)].move);
            // The start itself is not recorded, only the position after each move, so a call
            // yields at most games times plies positions (120 by 80 gives 9600).
            out.push_back(p);
        }
    }
    return out;
}

ModernTrace trace_of(const char* fen) {
    ModernTrace trace;
    modern_trace(setup(fen), trace);
    return trace;
}

// The mover's score by the trace and the built-in weights.
int32_t traced_score(const Position& p) {
    ModernTrace trace;
    modern_trace(p, trace);
    // The trace scores from White's side, so the result is negated when Black is to move. This
    // gives the mover's view, which the trace test compares with modern_evaluate.
    const int32_t white = modern_trace_score(trace, modern_weights_default);
    return p.side_to_move == WHITE ? white : -white;
}

TEST(ModernEval, ColourMirroredTwinsScoreTheSame) {
    std::vector<std::string> fens(varied_fens().begin(), varied_fens().end());
    fens.insert(fens.end(), term_fens().begin(), term_fens().end());
    for (int i = 0; i < bench_position_count; ++i) fens.emplace_back(bench_positions[i]);
    auto cache = fresh_cache();
    for (const std::string& fen : fens) {
        // flip_fen swaps the colours, so the twin is the same position seen from the other side. A
        // score taken from the mover's view must not change.
        const std::string twin_fen = flip_fen(fen);
        SCOPED_TRACE(fen + " / " + twin_fen);
        const Position p = setup(fen), twin = setup(twin_fen);
        // One cache serves both twins, so this also checks that an entry left by one colour's
        // pawns does not leak into the other's score.
        EXPECT_EQ(modern_evaluate(p, *cache), modern_evaluate(twin, *cache));
        // Every coefficient changes sign, whatever the weights.
        ModernTrace a, b;
        modern_trace(p, a);
        modern_trace(twin, b);
        // Phase and endgame scale come from the pieces alone, so they must match. Each coefficient
        // counts White minus Black, so mirroring must flip its sign.
        EXPECT_EQ(a.phase, b.phase);
        EXPECT_EQ(a.scale, b.scale);
        for (int i = 0; i < MODERN_WEIGHT_COUNT; ++i)
            EXPECT_EQ(a.coeff[i], -b.coeff[i]) << modern_weight_name(i);
    }
}

TEST(ModernEval, PhaseCountsMinorsRooksAndQueensAndIsCapped) {
    const struct {
        const char* fen;
        int phase;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 24},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/1NB1K3 w - - 0 1", 2},
        {"r3k3/8/8/8/8/8/8/4K2Q w - - 0 1", 6},
        {"qqqqkqqq/8/8/8/8/8/8/QQQQKQQQ w - - 0 1", 24},
    };
    // At the start, four minors at 1, four rooks at 2 and two queens at 4 give 24. Knight plus
    // bishop gives 2, rook plus queen gives 6. The fourteen queens would give 56, which shows the
    // cap at 24.
    for (const auto& c : cases) EXPECT_EQ(modern_phase(setup(c.fen)), c.phase) << c.fen;
}

// A weight set with one half zeroed.
std::vector<EvalPair> half_of_weights(bool middlegame) {
    std::vector<EvalPair> w(modern_weights_default, modern_weights_default + MODERN_WEIGHT_COUNT);
    // Passing true zeroes each endgame half and keeps only the middlegame half. Passing false does
    // the reverse.
    for (EvalPair& pair : w) (middlegame ? pair.eg : pair.mg) = 0;
    return w;
}

TEST(ModernEval, BlendAtTheEndsIsTheMiddlegameOrTheEndgameSum) {
    // At the two ends of the phase range, blending returns one sum unchanged. Halfway, (1200 -
    // 600) / 2 gives 300. A scale of 64 halves the endgame sum, with the same truncation as -777 /
    // 2.
    EXPECT_EQ(modern_blend(1234, -777, PHASE_MAX, ENDGAME_SCALE_FULL), 1234);
    EXPECT_EQ(modern_blend(1234, -777, 0, ENDGAME_SCALE_FULL), -777);
    EXPECT_EQ(modern_blend(1200, -600, PHASE_MAX / 2, ENDGAME_SCALE_FULL), 300);
    EXPECT_EQ(modern_blend(1234, -777, 0, 64), -777 / 2);

    const std::vector<EvalPair> mg_only = half_of_weights(true), eg_only = half_of_weights(false);
    auto cache = fresh_cache();
    // Full material (phase 24): the middlegame sum alone.
    const Position opening = setup("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 5");
    // Asserted first, because the comparisons below only mean something if the phase is really at
    // its maximum.
    ASSERT_EQ(modern_phase(opening), PHASE_MAX);
    EXPECT_EQ(modern_evaluate(opening, *cache), modern_evaluate_with(opening, mg_only.data()));
    // At full phase the endgame half adds nothing. This score is 0 only because tempo and every
    // other term are themselves weights.
    EXPECT_EQ(modern_evaluate_with(opening, eg_only.data()), 0);
    // Guards against both sides scoring 0 for some unrelated reason.
    EXPECT_NE(modern_evaluate_with(opening, mg_only.data()), 0);
    // Kings and pawns (phase 0): the endgame sum alone.
    const Position ending = setup("8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - - 0 45");
    ASSERT_EQ(modern_phase(ending), 0);
    // At phase 0 only the endgame halves count, so the built-in weights and the endgame-only set
    // must agree.
    EXPECT_EQ(modern_evaluate(ending, *cache), modern_evaluate_with(ending, eg_only.data()));
    EXPECT_EQ(modern_evaluate_with(ending, mg_only.data()), 0);
    EXPECT_NE(modern_evaluate_with(ending, eg_only.data()), 0);
}

TEST(ModernEval, EndgameScaleFromThePieces) {
    const struct {
        const char* fen;
        int scale;
        int phase;
    } cases[] = {
        {"8/8/4k3/8/2N5/8/4K3/8 w - - 0 1", 0, 0},            // a knight alone: drawn
        {"8/8/4k3/8/2n5/8/4K3/1B6 w - - 0 1", 0, 0},          // minor against minor: drawn
        {"8/8/4k3/8/8/7p/4K3/1B6 w - - 0 1", 0, 1},          // the bishop cannot win
        {"8/8/3k4/8/8/3K4/4R3/6b1 b - - 0 70", 16, 3},         // rook against bishop
        {"6k1/8/3B4/8/2b5/6P1/4PK2/8 w - - 0 50", 64, 2},      // opposite bishops
        {"5k2/8/8/3B4/2b5/6P1/4PK2/8 w - - 0 50", 128, 2},     // bishops of one colour
        {"8/8/3k4/8/8/3K4/4R3/8 b - - 0 70", 128, 2},          // a rook wins
    };
    for (const auto& c : cases) {
        const ModernTrace trace = trace_of(c.fen);
        // The scale is read straight from the trace, so each drawish material case checks its own
        // factor, from 0 for a dead draw to 128 for a won rook ending.
        EXPECT_EQ(trace.scale, c.scale) << c.fen;
        EXPECT_EQ(trace.phase, c.phase) << c.fen;
    }
    auto cache = fresh_cache();
    // With scale 0 and phase 0, blending gives 0 whatever the endgame sum is, so the drawn ending
    // evaluates to exactly 0.
    EXPECT_EQ(modern_evaluate(setup("8/8/4k3/8/2N5/8/4K3/8 w - - 0 1"), *cache), 0);
}

// A few counts that show each term's definition.
TEST(ModernEval, TermsCountWhatTheyName) {
    const struct {
        const char* fen;
        int index;
        int coeff;
        const char* why;
    } cases[] = {
        {"4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", PASSED + 4, 1, "a passed pawn on the fifth rank"},
        {"4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", PASSED_FREE + 4, 1, "nothing in its way"},
        {"4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", PASSED_ENEMY_KING + 4, 2, "e8 is two squares from d6"},
        {"4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", PASSED_OWN_KING + 4, 5, "e1 is five from d6"},
        {"4k3/8/3n4/3P4/8/8/8/4K3 w - - 0 1", PASSED_BLOCKED + 4, 1, "a knight on its stop square"},
        {"4k3/8/3n4/3P4/8/8/8/4K3 w - - 0 1", PASSED_FREE + 4, 0, "the knight is in the way"},
        {"4k3/2p5/8/3P4/8/8/8/4K3 w - - 0 1", PASSED + 4, 0, "c7 guards d6"},
        {"4k3/8/8/3P4/8/8/6p1/4K3 w - - 0 1", PASSED + 6, -1, "g2 is Black's passed pawn on its seventh rank"},
        {"4k3/8/8/8/3P4/3P4/8/4K3 w - - 0 1", DOUBLED, 1, "one pawn behind another"},
        {"4k3/8/8/8/3P4/3P4/8/4K3 w - - 0 1", ISOLATED, 2, "no pawns beside"},
        {"4k3/8/8/2p5/8/3P4/4P3/4K3 w - - 0 1", CONNECTED + 2, 1, "e2 defends d3"},
        {"4k3/8/8/8/8/3PP3/8/4K3 w - - 0 1", PHALANX + 2, 2, "side by side, each counted"},
        {"4k3/8/8/3p4/1P6/2P5/8/4K3 w - - 0 1", BACKWARD, 1, "nothing can support c3, d5 guards c4"},
        {"4k3/8/8/3p4/1P6/2P5/3P4/4K3 w - - 0 1", BACKWARD, 0, "d2 can come up beside c3"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", ROOK_OPEN, 1, "no pawn on the a-file"},
        {"4k3/p7/8/8/8/8/8/R3K3 w - - 0 1", ROOK_HALF_OPEN, 1, "only an enemy pawn on it"},
        {"4k3/R7/8/8/8/8/8/4K3 w - - 0 1", ROOK_SEVENTH, 1, "the enemy king on its last rank"},
        {"4k3/8/8/3N4/2P5/8/8/4K3 w - - 0 1", KNIGHT_OUTPOST, 1, "defended, no black pawn can attack it"},
        {"4k3/4p3/8/3N4/2P5/8/8/4K3 w - - 0 1", KNIGHT_OUTPOST, 0, "e7 can come to e6"},
        {"4k3/8/8/8/3n4/4P3/8/4K3 w - - 0 1", THREAT_BY_PAWN + 1, 1, "e3 attacks the knight"},
        {"4k3/8/8/8/3r4/8/4N3/4K3 w - - 0 1", THREAT_BY_MINOR + 0, 1, "the knight attacks the rook"},
        {"4k3/8/8/8/3r4/8/4N3/4K3 w - - 0 1", HANGING, 1, "nothing defends d4"},
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", BISHOP_PAIR, 1, "bishops on both colours"},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", TEMPO, -1, "Black to move"},
        {"6k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1", SHELTER + 8 + 1, 0, "White and Black alike"},
        {"6k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1", SHELTER + 1, 0, "g2 and g7 cancel"},
        {"6k1/5pp1/7p/8/8/8/5PPP/6K1 w - - 0 1", SHELTER + 8 + 1, 1, "h2 one ahead, h6 two ahead"},
        {"6k1/5ppp/8/8/8/6p1/5P1P/6K1 w - - 0 1", STORM + 2, 1, "g3 two rows ahead of White's king"},
    };
    // Ranked terms are offset by rank index, so a pawn on d5 is index 4. The king counts are
    // Chebyshev distances to the stop square d6: e8 is two away, e1 is five. A Black term counts
    // negative, as in the g2 case.
    for (const auto& c : cases) {
        const ModernTrace trace = trace_of(c.fen);
        EXPECT_EQ(trace.coeff[c.index], c.coeff) << c.fen << ": " << modern_weight_name(c.index) << ", " << c.why;
    }
}

TEST(ModernEval, IncrementalSumsFollowEveryKindOfMove) {
    std::mt19937 random(31);
    // Each counter must rise above zero by the end, so the incremental sums are shown to survive
    // every special kind of move.
    int kinds[5] = {};  // captures, promotions, castling, en passant, Chess960 castling
    std::vector<std::pair<std::string, bool>> starts;
    for (const char* fen : varied_fens()) starts.emplace_back(fen, false);
    for (const Chess960Case& c : chess960_cases()) starts.emplace_back(c.fen, true);
    for (int game = 0; game < 300; ++game) {
        // Starts are taken in turn rather than at random, so all of them are used across the 300
        // games.
        const auto& start = starts[game % starts.size()];
        Position p = setup(start.first, start.second);
        SCOPED_TRACE(start.first);
        std::vector<std::pair<int32_t, int32_t>> sums;
        int made = 0;
        for (int ply = 0; ply < 60; ++ply) {
            MoveEntry list[MAX_MOVES];
            MoveEntry* end = generate_legal_moves(list, p);
            if (end == list) break;
            // Special moves are rare in random play: take one when there is one, mostly.
            Move move = list[random() % (end - list)].move;
            // The random test runs only for special moves, because of the short-circuit. Each
            // special move replaces the choice three times in four, and the last one that passes
            // wins.
            for (MoveEntry* e = list; e != end; ++e)
                if ((is_castling(e->move) || is_en_passant(e->move) || move_promotion(e->move)) && random() % 4 != 0)
                    move = e->move;
            kinds[0] += is_capture(move);
            kinds[1] += move_promotion(move) != 0;
            // Standard and Chess960 castling are counted apart, using the position's flag, because
            // they move pieces differently.
            kinds[2] += is_castling(move) && !p.chess960;
            kinds[3] += is_en_passant(move);
            kinds[4] += is_castling(move) && p.chess960;
            // Saved before the move, so the entry at index k holds the sums of the position before
            // move k + 1. Unmaking in reverse order can then check each restored position.
            sums.emplace_back(p.psq_mg, p.psq_eg);
            make_move(p, move);
            ++made;
            int32_t mg = 0, eg = 0;
            modern_psq_from_scratch(p, mg, eg);
            // ASSERT stops the game at the first mismatch, so the unmake loop never runs on sums
            // that are already wrong. The move is printed in hex to identify it.
            ASSERT_EQ(p.psq_mg, mg) << std::hex << move;
            ASSERT_EQ(p.psq_eg, eg) << std::hex << move;
        }
        for (; made > 0; --made) {
            // Unmaking the last move made restores the position recorded at index made - 1.
            // Restoring the sums exactly is part of what is checked.
            Unmake(p);
            ASSERT_EQ(p.psq_mg, sums[made - 1].first);
            ASSERT_EQ(p.psq_eg, sums[made - 1].second);
        }
    }
    for (int kind = 0; kind < 5; ++kind) EXPECT_GT(kinds[kind], 0) << "kind " << kind << " never played";

    // Pieces put on and taken off by hand.
    Position p = setup("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // Board edits outside make_move must also keep the incremental sums in step. These three edits
    // are checked against a fresh computation.
    remove_piece(p, A1);
    put_piece(p, -5, D4);
    put_piece(p, 1, E2);
    int32_t mg = 0, eg = 0;
    modern_psq_from_scratch(p, mg, eg);
    EXPECT_EQ(p.psq_mg, mg);
    EXPECT_EQ(p.psq_eg, eg);
}

TEST(ModernEval, TraceReproducesTheEvaluation) {
    // Random games from seed 7 add middlegame and endgame variety to the bench and term positions.
    std::vector<Position> positions = playout_positions(7, 120, 80);
    for (int i = 0; i < bench_position_count; ++i) positions.push_back(setup(bench_positions[i]));
    for (const std::string& fen : term_fens()) positions.push_back(setup(fen));
    auto cache = fresh_cache();
    // Another weight set: the trace is linear in any weights.
    std::mt19937 random(5);
    std::vector<EvalPair> other(modern_weights_default, modern_weights_default + MODERN_WEIGHT_COUNT);
    // random() % 41 lies in 0 to 40, so each weight moves by -20 to +20. The result is a different
    // weight set that is still close to the default.
    auto nudge = [&random](int32_t value) { return value + static_cast<int32_t>(random() % 41) - 20; };
    for (EvalPair& w : other) w = {nudge(w.mg), nudge(w.eg)};
    for (const Position& p : positions) {
        const int32_t score = modern_evaluate(p, *cache);
        // Three routes must agree: the cached evaluation, the trace with the built-in weights, and
        // evaluation with weights passed explicitly.
        ASSERT_EQ(traced_score(p), score);
        ASSERT_EQ(modern_evaluate_with(p, modern_weights_default), score);
        ModernTrace trace;
        modern_trace(p, trace);
        const int32_t white = modern_trace_score(trace, other.data());
        // The same trace, scored with the nudged weights, must match direct evaluation with them.
        // This shows the score is linear in the weights, not tied to the built-in set.
        ASSERT_EQ(modern_evaluate_with(p, other.data()), p.side_to_move == WHITE ? white : -white);
    }
}

TEST(ModernEval, CacheGivesTheScoreOfNoCache) {
    auto cache = fresh_cache();
    // The second round reads entries filled in the first, so stored pawn data must give the same
    // score as a fresh computation.
    const std::vector<Position> positions = playout_positions(11, 150, 80);
    // Twice through, the second time from a full cache.
    for (int round = 0; round < 2; ++round)
        for (const Position& p : positions)
            ASSERT_EQ(modern_evaluate(p, *cache), modern_evaluate_with(p, modern_weights_default));

    // Two pawn structures that share a slot: each must replace the other.
    const Position first = setup("4k3/pp3ppp/8/8/8/8/PP3PPP/4K3 w - - 0 1");
    // Both structures keep the same black pawns, so a collision in this slot depends only on the
    // white set chosen below.
    const uint32_t slot = modern_pawn_slot(first.white_pawns, first.black_pawns);
    Position second = setup("4k3/pp3ppp/8/8/8/8/8/4K3 w - - 0 1");
    bool found = false;
    // White pawns on ranks 4 to 6, up to eight of them, until one set lands in the slot.
    for (uint32_t n = 1; n < (1u << 24) && !found; ++n) {
        const Bitboard white = Bitboard{n} << 16;
        if (popcount(white) > 8 || modern_pawn_slot(white, first.black_pawns) != slot) continue;
        // pop_lowest takes one square at a time until the set is empty, putting a white pawn on
        // each.
        for (Bitboard rest = white; rest;) put_piece(second, 1, pop_lowest(rest));
        found = true;
    }
    ASSERT_TRUE(found);
    // The two structures must score differently, or a stale entry could not be told apart from a
    // correct one.
    ASSERT_NE(modern_evaluate_with(first, modern_weights_default),
              modern_evaluate_with(second, modern_weights_default));
    // Alternating the two positions makes each lookup find the other's entry in the shared slot.
    // Each lookup must then notice the mismatch and recompute.
    const Position* const order[] = {&first, &second, &first, &second};
    for (const Position* q : order)
        EXPECT_EQ(modern_evaluate(*q, *cache), modern_evaluate_with(*q, modern_weights_default));
}

TEST(ModernEval, WeightNamesFollowTheLayout) {
    EXPECT_STREQ(modern_weight_name(MATERIAL + 2), "material[knight]");
    // Block 5 of the piece-square weights names the king. The index within a block is printed as
    // given.
    EXPECT_STREQ(modern_weight_name(PSQ + 5 * PSQ_SQUARES + 31), "psq_king[31]");
    EXPECT_STREQ(modern_weight_name(KNIGHT_MOBILITY + 3), "knight_mobility[3]");
    // Index 9 prints as [1][1], so the inner dimension has 8 entries. This matches the SHELTER + 8
    // + 1 offsets in the term table.
    EXPECT_STREQ(modern_weight_name(SHELTER + 9), "shelter[1][1]");
    EXPECT_STREQ(modern_weight_name(THREAT_BY_MINOR + 1), "threat_by_minor[queen]");
    EXPECT_STREQ(modern_weight_name(TEMPO), "tempo");
    // An index past the last weight gets a placeholder name rather than one read beyond the table.
    EXPECT_STREQ(modern_weight_name(MODERN_WEIGHT_COUNT), "?");
    // Every weight has a name of its own.
    for (int i = 0; i < MODERN_WEIGHT_COUNT; ++i)
        for (int j = i + 1; j < MODERN_WEIGHT_COUNT; ++j)
            ASSERT_STRNE(modern_weight_name(i), modern_weight_name(j)) << i << " " << j;
}

}  // namespace
