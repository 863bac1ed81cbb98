// SPDX-License-Identifier: GPL-3.0-or-later
// The modern search style through the driver: known answers at fixed depth,
// legal lines, the limits it obeys (node limit, stop flag, pondering), and its
// helper threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "board/attack.h"
#include "moves/movegen.h"
#include "search/modern/modern_node.h"
#include "search/modern/modern_see.h"
#include "search/search.h"
#include "search/style.h"
#include "search/threads.h"
#include "support/search_fixture.h"

namespace {

std::string move_to_coord_text(Move m) {
    char text[6] = {};
    move_to_coord(text, m);
    return text;
}

class ModernSearch : public SearchFixture {
  protected:
    void SetUp() override {
        SearchFixture::SetUp();
        set_search_style(SearchStyle::modern);
    }
    void TearDown() override {
        set_search_style(SearchStyle::classic);
        set_search_threads(1);
        SearchFixture::TearDown();
    }

    // The move the search chose, as SAN.
    std::string chosen() {
        char san[SAN_SIZE] = "(none)";
        if (root_pv.count > 0) move_to_san(san, root_pv.moves[0].move, position_);
        return san;
    }
};

struct KnownAnswer {
    const char* name;
    const char* fen;
    const char* best;
    int depth;
};

const KnownAnswer known_answers[] = {
    {"mate in 1", "6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1", "Rd8#", 2},
    {"mate in 2", "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "Nf6+", 4},
    // A queen sacrifice: the pruning of the side a queen up hides it until depth 14.
    {"WAC.001", "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", "Qg6", 14},
    {"WAC.003", "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1", "Rg3", 6},
    {"WAC.004", "r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - - 0 1", "Qxh7+", 6},
    {"WAC.006", "7k/p7/1R5K/6r1/6p1/6P1/8/8 w - - 0 1", "Rb7", 8},
    {"WAC.007", "rnbqkb1r/pppp1ppp/8/4P3/6n1/7P/PPPNPPP1/R1BQKBNR b KQkq - 0 1", "Ne3", 9},
    {"WAC.009", "3q1rk1/p4pp1/2pb3p/3p4/6Pr/1PNQ4/P1PB1PP1/4RRK1 b - - 0 1", "Bh2+", 6},
    {"WAC.011", "r1b1kb1r/3q1ppp/pBp1pn2/8/Np3P2/5B2/PPP3PP/R2Q1RK1 w kq - 0 1", "Bxc6", 8},
    {"WAC.013", "5rk1/pp4p1/2n1p2p/2Npq3/2p5/6P1/P3P1BP/R4Q1K w - - 0 1", "Qxf8+", 6},
    // The null move must not hide a zugzwang from the side that needs a tempo.
    // Rf1 only draws (by stalemate) and the evaluation prefers other rook
    // moves until the search sees them lose: from depth 19.
    {"zugzwang", "8/8/p1p5/1p5p/1P5p/8/PPP2K1p/4R1rk w - - 0 1", "Rf1", 20},
};

TEST_F(ModernSearch, FindsTheKnownAnswersAtFixedDepth) {
    for (const KnownAnswer& c : known_answers) {
        SCOPED_TRACE(c.name);
        clear_hash_tables();
        Position& p = setup(c.fen);
        const Move best = parse_move(c.best, p).move;
        ASSERT_NE(best, 0u) << c.best;
        run(c.depth);
        ASSERT_GT(root_pv.count, 0);
        EXPECT_EQ(root_pv.moves[0].move, best) << "played " << chosen() << " instead of " << c.best;
    }
}

// Mates found with their distance: a mate in n moves scores 50000 - (2n - 1).
// The pruning may hide the shortest mate behind a longer one: the lone
// queen's mate in 3 comes out as a mate in 4.
TEST_F(ModernSearch, FindsMatesWithTheirDistance) {
    const struct {
        const char* fen;
        int moves;  // the shortest mate
        int found;  // the mate the search reports
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1", 1, 1},
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 2, 2},
        {"2k5/8/8/2K5/8/8/8/7Q w - - 0 1", 3, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        clear_hash_tables();
        setup(c.fen);
        run(2 * c.moves + 4);
        ASSERT_GT(root_pv.count, 0);
        EXPECT_EQ(root_pv.moves[0].score, MATE_SCORE - (2 * c.found - 1)) << chosen();
    }
}

// A game of the modern search against itself: every move it chooses is legal,
// and so is every line it reports (the fixture fails on "line no good!").
TEST_F(ModernSearch, PlaysLegalMovesThroughAGame) {
    Position& p = setup("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8");
    for (int ply = 0; ply < 40; ++ply) {
        SCOPED_TRACE(ply);
        const int result = run(5);
        if (result != RESULT_NONE && root_pv.count == 0) break;  // the game was over before the move
        ASSERT_GT(root_pv.count, 0);
        MoveEntry list[MAX_MOVES];
        MoveEntry* const end = generate_legal_moves(list, p);
        const Move move = root_pv.moves[0].move;
        ASSERT_TRUE(std::any_of(list, end, [&](const MoveEntry& e) { return e.move == move; })) << chosen();
        make_move(p, move);
        if (result != RESULT_NONE) break;
    }
}

// The same answers with a helper thread beside the main one.
TEST_F(ModernSearch, ThreadedSearchFindsTheSameAnswers) {
    ASSERT_TRUE(set_search_threads(2));
    for (const KnownAnswer& c : {known_answers[1], known_answers[3], known_answers[7]}) {
        SCOPED_TRACE(c.name);
        clear_hash_tables();
        Position& p = setup(c.fen);
        const Move best = parse_move(c.best, p).move;
        run(c.depth);
        ASSERT_GT(root_pv.count, 0);
        EXPECT_EQ(root_pv.moves[0].move, best) << "played " << chosen() << " instead of " << c.best;
    }
    EXPECT_EQ(helper_thread_count(), 1);
}

TEST_F(ModernSearch, ObeysTheNodeLimitAndTheStopFlag) {
    setup("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8");
    game.node_limit = 20000;
    run(16);
    const uint64_t nodes = last_search_stats.nodes + last_search_stats.qnodes;
    EXPECT_GE(nodes, 20000u);
    EXPECT_LT(nodes, 20000u + 200u);  // the limit is looked at every 64 nodes
    EXPECT_NE(root_pv.moves[0].move, 0u);
    game.node_limit = 0;

    // Stopped before it starts: the best of the first scores.
    game.stop_search = 1;
    EXPECT_EQ(run(40), RESULT_NONE);
    ASSERT_EQ(root_pv.count, 1);
    EXPECT_NE(root_pv.moves[0].move, 0u);
    game.stop_search = 0;
}

// With no time at all the search stops at its first look at the clock, but
// not while it ponders: then only the depth ends it.
TEST_F(ModernSearch, TheClockWaitsWhilePondering) {
    setup("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8");
    game.soft_time_limit = 0;
    run(7);
    EXPECT_EQ(game.stop_search.load(), 1);
    EXPECT_LT(main_worker.completed_depth, 7);
    game.stop_search = 0;

    game.pondering = 1;
    run(7);
    EXPECT_EQ(game.stop_search.load(), 0);
    EXPECT_EQ(main_worker.completed_depth, 7);
}

// The check test made before a move agrees with making it, over every move of
// a few busy positions and of the positions one ply from them (castling
// excluded).
TEST(ModernChecks, GivesCheckAgreesWithMakingTheMove) {
    int checks = 0;
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                            "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                            "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
                            // Discovered checks: the knight and the pawn in front of
                            // the rook and the bishop, an en-passant capture opening a file.
                            "4k3/8/8/8/8/8/4N3/4R1K1 w - - 0 1", "7k/8/8/4pP2/8/2P5/1B6/4R1K1 w - e6 0 2",
                            "4k3/8/8/3pP3/8/8/8/4RK2 w - d6 0 2"}) {
        Position root;
        UndoRecord history[8];
        root.history = history;
        ASSERT_NE(settspos(root, fen), nullptr);
        MoveEntry first[MAX_MOVES];
        MoveEntry* const first_end = generate_legal_moves(first, root);
        for (const MoveEntry* a = first; a != first_end; ++a) {
            if (!is_castling(a->move)) {
                const bool predicted = modern_gives_check(root, a->move);
                make_move(root, a->move);
                const bool actual = side_to_move_in_check(root) != 0;
                Unmake(root);
                ASSERT_EQ(predicted, actual) << fen << ": " << move_to_coord_text(a->move);
                checks += actual;
            }
            make_move(root, a->move);
            MoveEntry second[MAX_MOVES];
            MoveEntry* const second_end = generate_legal_moves(second, root);
            for (const MoveEntry* b = second; b != second_end; ++b) {
                if (is_castling(b->move)) continue;
                const bool predicted = modern_gives_check(root, b->move);
                make_move(root, b->move);
                const bool actual = side_to_move_in_check(root) != 0;
                Unmake(root);
                ASSERT_EQ(predicted, actual) << fen << " after " << move_to_coord_text(a->move) << ": "
                                             << move_to_coord_text(b->move);
                checks += actual;
            }
            Unmake(root);
        }
    }
    EXPECT_GT(checks, 100);  // the positions have checks of every kind to judge
}

// The exchange test against hand-counted exchanges.
TEST(ModernSee, ExchangesAgainstThresholds) {
    const struct {
        const char* fen;
        const char* move;
        int32_t gain;  // what the move wins with best play on its square
    } cases[] = {
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "exd5", 100},                  // an undefended pawn
        {"4k3/8/2p5/3p4/4P3/8/8/4K3 w - - 0 1", "exd5", 0},                  // pawn for pawn
        {"4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", "Qxd5", 100 - 1000},         // the queen is lost for a pawn
        {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "Rxd5", 100},                // the rook behind joins
        {"3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", "Rxd5", 100 - 600},  // the last rook is Black's
        {"4k3/8/8/8/8/5p2/8/4K1N1 w - - 0 1", "Nh3", 0},                     // a quiet move to a safe square
        {"4k3/8/8/8/6p1/8/8/4K1N1 w - - 0 1", "Nf3", -400},                  // a quiet move into a pawn's reach
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "O-O-O", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        Position p;
        UndoRecord history[4];
        p.history = history;
        ASSERT_NE(settspos(p, c.fen), nullptr);
        const Move m = parse_move(c.move, p).move;
        ASSERT_NE(m, 0u);
        EXPECT_TRUE(modern_see_at_least(p, m, c.gain));
        EXPECT_FALSE(modern_see_at_least(p, m, c.gain + 1));
    }
}

}  // namespace
