// SPDX-License-Identifier: GPL-3.0-or-later
// The search on several threads, in the library: the main thread's answer is
// sound whatever the helpers do, every way of ending a search ends theirs, the
// node figures and the node limit count every thread, and one thread after
// several is the one-thread search again.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/protocol.h"
#include "moves/movegen.h"
#include "search/report.h"
#include "search/search.h"
#include "search/threads.h"
#include "support/search_fixture.h"

namespace {

class ThreadedSearch : public SearchFixture {
  protected:
    void TearDown() override {
        set_search_threads(1);
        set_search_reporter(xboard_reporter);
        game.node_limit = 0;
        game.check_interval = DEFAULT_CHECK_INTERVAL;
    }

    // The line is legal from the root, move by move.
    void expect_legal_line(const char* fen) {
        ASSERT_GT(root_pv.count, 0) << fen;
        PvLine line = root_pv;
        EXPECT_EQ(validate_pv(position_, line), 1) << fen;
    }
};

TEST_F(ThreadedSearch, CountsOutsideTheRangeAreRefused) {
    for (int refused : {0, -1, MAX_SEARCH_THREADS + 1}) {
        EXPECT_FALSE(set_search_threads(refused));
        EXPECT_EQ(search_threads(), 1);
    }
    EXPECT_TRUE(set_search_threads(MAX_SEARCH_THREADS));
    EXPECT_EQ(search_threads(), MAX_SEARCH_THREADS);
    EXPECT_TRUE(set_search_threads(1));
}

TEST_F(ThreadedSearch, FixedDepthGivesALegalLineAndMates) {
    // With helpers, the main thread may stop at the first mate score it meets,
    // and the helpers' table entries can hand it a longer mate than the
    // shortest (timing decides which). A mate must be found all the same, and
    // never one shorter than the shortest there is.
    const struct {
        const char* fen;
        int32_t shortest_mate;  // the score of the shortest mate; 0: no mate
    } cases[] = {
        {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8", 0},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 0},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 0},
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", MATE_SCORE - 3},
        {"2k5/8/8/2K5/8/8/8/7Q w - - 0 1", MATE_SCORE - 5},
    };
    for (int threads : {2, 4}) {
        ASSERT_TRUE(set_search_threads(threads));
        for (const auto& c : cases) {
            clear_hash_tables();
            setup(c.fen);
            const uint64_t key = position_.hash_key;
            EXPECT_EQ(run(7), RESULT_NONE) << c.fen;
            EXPECT_EQ(position_.hash_key, key) << "the root is restored";
            expect_legal_line(c.fen);
            if (c.shortest_mate != 0) {
                EXPECT_GE(root_pv.moves[0].score, MATE_BOUND) << threads << " threads: " << c.fen;
                EXPECT_LE(root_pv.moves[0].score, c.shortest_mate) << threads << " threads: " << c.fen;
            } else {
                EXPECT_NE(output_.find(" 7. "), std::string::npos) << c.fen;  // every iteration done
            }
            EXPECT_EQ(helper_thread_count(), threads - 1);
        }
    }
}

// A search without a depth or clock limit ends when stop_search is set, on
// whichever thread; the helpers end with it, and the next search runs.
TEST_F(ThreadedSearch, StopEndsEveryThread) {
    ASSERT_TRUE(set_search_threads(4));
    for (int attempt = 0; attempt < 2; ++attempt) {
        setup("r1b2rk1/2q1bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/R4RK1 w - - 0 12");
        game.pondering = 1;  // an analysis: no clock, no draw shortcuts
        std::thread stopper([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            game.stop_search = 1;
        });
        EXPECT_EQ(run(MAX_PLY), RESULT_NONE);
        stopper.join();
        game.pondering = 0;
        game.stop_search = 0;
        expect_legal_line("after stop");
        EXPECT_NE(output_.find("nodes  ==> interior: "), std::string::npos);
    }
}

// The node count of every completed iteration's report, and the main thread's
// own count when it was made (the reports come on the main thread).
struct IterationNodes {
    uint64_t reported;
    uint64_t own;
};
std::vector<IterationNodes> iteration_nodes;

void record_iteration(const ThinkingReport& report) {
    if (report.kind == ThinkingKind::iteration_done)
        iteration_nodes.push_back({report.nodes, main_worker.stats.nodes + main_worker.stats.qnodes});
}
void ignore_progress(const ProgressReport&) {}
void ignore_move(Position&, Move, Move) {}
void ignore_result(int, bool) {}
const SearchReporter recording_reporter = {record_iteration, ignore_progress, ignore_move, ignore_result};

// The reports count the helpers' nodes with the main thread's; with one thread
// they are the main thread's own count.
TEST_F(ThreadedSearch, ReportsCountTheNodesOfEveryThread) {
    set_search_reporter(recording_reporter);
    const char* fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";
    for (int threads : {1, 2}) {
        ASSERT_TRUE(set_search_threads(threads));
        iteration_nodes.clear();
        clear_hash_tables();
        setup(fen);
        run(7);
        ASSERT_EQ(iteration_nodes.size(), 7u) << threads;
        for (const IterationNodes& figures : iteration_nodes) {
            if (threads == 1) {
                EXPECT_EQ(figures.reported, figures.own);
            } else {
                EXPECT_GE(figures.reported, figures.own);
            }
        }
        // By the last iteration the helper has searched as long as the main
        // thread has.
        if (threads > 1) {
            EXPECT_GT(iteration_nodes.back().reported, iteration_nodes.back().own);
        }
    }
}

// A node limit holds for the nodes of all threads together: the search stops
// once they reach it, not when the main thread alone has searched that many.
TEST_F(ThreadedSearch, NodeLimitCountsEveryThread) {
    constexpr uint64_t limit = 200000;
    for (int threads : {1, 2, 4}) {
        ASSERT_TRUE(set_search_threads(threads));
        game.node_limit = limit;
        game.check_interval = limit / 64;
        game.stop_search = 0;  // set by the limit of the search before
        clear_hash_tables();
        setup("r1b2rk1/2q1bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/R4RK1 w - - 0 12");
        EXPECT_EQ(run(MAX_PLY - 1), RESULT_NONE);
        // The summed counters of the search, helpers included.
        const uint64_t searched = last_search_stats.nodes + last_search_stats.qnodes;
        EXPECT_GE(searched, limit) << threads << " threads";
        // Each check of the main thread comes within a 64th of the limit of
        // its own nodes, the helpers searching meanwhile: far below twice the
        // limit, which a limit on the main thread's nodes alone would reach.
        EXPECT_LT(searched, limit + limit / 2) << threads << " threads";
        expect_legal_line("after the node limit");
    }
}

// A search that ends before its depth (here by a node limit) plays a helper's
// line when the helper has completed a deeper iteration whose score is at least
// that of the main thread's line. The rule, on the helper's real result: a
// deeper line scoring as well is offered, one no deeper or scoring worse is not,
// and what is offered is legal from the root.
TEST_F(ThreadedSearch, AHelperLineIsTakenOnlyWhenDeeperAndNoWorse) {
    ASSERT_TRUE(set_search_threads(2));
    game.node_limit = 400000;
    game.check_interval = 400000 / 64;
    game.stop_search = 0;
    clear_hash_tables();
    setup("r1b2rk1/2q1bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/R4RK1 w - - 0 12");
    EXPECT_EQ(run(MAX_PLY - 1), RESULT_NONE);
    expect_legal_line("after the node limit");

    // A main thread that has completed nothing and scores as low as can be.
    auto main = std::make_unique<SearchWorker>();
    main->completed_depth = 0;
    main->root_pv.count = 1;
    main->root_pv.moves[0] = {root_pv.moves[0].move, -INFINITE_SCORE};
    const SearchWorker* helper = deeper_helper_result(*main);
    ASSERT_NE(helper, nullptr);
    ASSERT_GT(helper->completed_depth, 0);
    PvLine line = helper->completed_line;
    EXPECT_EQ(validate_pv(position_, line), 1);
    const int32_t score = helper->completed_line.moves[0].score;

    main->root_pv.moves[0].score = score;
    EXPECT_EQ(deeper_helper_result(*main), helper) << "as good and deeper";
    main->root_pv.moves[0].score = score + 1;
    EXPECT_EQ(deeper_helper_result(*main), nullptr) << "deeper but worse";
    main->root_pv.moves[0].score = score;
    main->completed_depth = helper->completed_depth;
    EXPECT_EQ(deeper_helper_result(*main), nullptr) << "as good but no deeper";
}

// After searches on several threads, one thread searches exactly as before:
// the same nodes, line and output figures.
TEST_F(ThreadedSearch, OneThreadAgainIsTheOneThreadSearch) {
    const char* fen = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
    auto one_thread_search = [&] {
        clear_hash_tables();
        setup(fen);
        run(6);
        return std::make_pair(last_search_stats.nodes + last_search_stats.qnodes, root_pv.moves[0].move);
    };
    const auto before = one_thread_search();
    ASSERT_TRUE(set_search_threads(4));
    clear_hash_tables();
    setup(fen);
    run(6);
    ASSERT_TRUE(set_search_threads(1));
    const auto after = one_thread_search();
    EXPECT_EQ(helper_thread_count(), 0);
    EXPECT_EQ(after, before);
}

}  // namespace
