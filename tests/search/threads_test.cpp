// SPDX-License-Identifier: GPL-3.0-or-later
// The search on several threads, in the library: the main thread's answer is
// sound whatever the helpers do, every way of ending a search ends theirs, the
// node figures and the node limit count every thread, and one thread after
// several is the one-thread search again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/protocol.h"
#include "moves/movegen.h"
#include "moves/notation.h"
#include "search/report.h"
#include "search/search.h"
#include "search/style.h"
#include "search/threads.h"
#include "support/clock.h"
#include "support/search_fixture.h"

namespace {

class ThreadedSearch : public SearchFixture {
  protected:
    void TearDown() override {
        set_search_threads(1);
        set_search_reporter(xboard_reporter);
        SearchFixture::TearDown();
    }

    // The line is legal from the root, move by move.
    void expect_legal_line(const char* fen) {
        ASSERT_GT(root_pv.count, 0) << fen;
        PvLine line = root_pv;
        EXPECT_EQ(validate_pv(position_, line), 1) << fen;
    }
};

// The helpers exist as soon as the count is set, and a lower count ends them
// there and then: a search never makes or ends a thread.
TEST_F(ThreadedSearch, TheCountMakesTheHelpers) {
    for (int threads : {4, 2, 1}) {
        ASSERT_TRUE(set_search_threads(threads));
        EXPECT_EQ(helper_thread_count(), threads - 1);
    }
}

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

// A search with no time at all (limits of 0) wakes no helper and plays the
// main thread's first iteration; what the helpers found in an earlier search
// (here deep mating lines in another position) plays no part.
TEST_F(ThreadedSearch, NoTimeLeftPlaysTheMainThreadsFirstIteration) {
    ASSERT_TRUE(set_search_threads(4));
    setup("2k5/8/8/2K5/8/8/8/7Q w - - 0 1");
    run(7);
    ASSERT_GE(root_pv.moves[0].score, MATE_BOUND);
    game.soft_time_limit = 0;
    game.hard_time_limit = 0;
    const char* fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";
    setup(fen);
    run(MAX_PLY - 1, 1);
    expect_legal_line(fen);
    EXPECT_NE(output_.find(" 1. "), std::string::npos) << output_;
    EXPECT_EQ(output_.find(" 2. "), std::string::npos) << output_;
    EXPECT_LT(root_pv.moves[0].score, MATE_BOUND);
}

// The node count of every completed iteration's report, and the main thread's
// own count when it was made (the reports come on the main thread).
struct IterationNodes {
    uint64_t reported;
    uint64_t own;
};
std::vector<IterationNodes> iteration_nodes;

// With helpers, the main thread waits in its report of iteration 6 until a
// helper has counted a node: however the threads are scheduled, the helpers
// have then searched before the last iteration's report.
int wait_for_helpers_at = 0;

void record_iteration(const ThinkingReport& report) {
    if (report.kind != ThinkingKind::iteration_done) return;
    iteration_nodes.push_back({report.nodes, main_worker.stats.nodes + main_worker.stats.qnodes});
    if (report.depth == wait_for_helpers_at)
        while (helper_nodes() == 0) std::this_thread::yield();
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
        wait_for_helpers_at = threads > 1 ? 6 : 0;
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
        // The last iteration's report counts the helper's nodes beside the
        // main thread's (it has searched by then: see record_iteration).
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

// The main thread held in its report of iteration 2, as a scheduler that does
// not run it would hold it, while its helpers search on: the limits hold all
// the same, because the helpers check them too. The limit is reached only
// during the hold (the clock jumps past it, or a node budget is set from the
// nodes searched so far), and the hold ends when a helper has raised the stop
// (or, for a failure, after a long time).
std::atomic<int64_t> held_clock_now{0};
int64_t held_clock() { return held_clock_now.load(); }
std::atomic<int64_t> clock_at_hold{0};        // the reading the clock jumps to at the hold (0: none)
std::atomic<uint64_t> nodes_after_hold{0};    // the node budget set at the hold: this many more (0: none)
std::atomic<uint64_t> node_limit_at_hold{0};  // the node limit so set
std::atomic<bool> stop_seen_while_held{false};

void hold_until_a_helper_stops(const ThinkingReport& report) {
    if (report.kind != ThinkingKind::iteration_done || report.depth != 2) return;
    if (clock_at_hold.load() != 0) held_clock_now = clock_at_hold.load();
    if (nodes_after_hold.load() != 0) {
        node_limit_at_hold = nodes_of_every_thread() + nodes_after_hold.load();
        game.node_limit = node_limit_at_hold.load();
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (game.stop_search.load() == 0 && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    stop_seen_while_held = game.stop_search.load() != 0;
}
const SearchReporter stop_awaiting_reporter = {hold_until_a_helper_stops, ignore_progress, ignore_move, ignore_result};

TEST_F(ThreadedSearch, HelpersKeepTheLimitsWhileTheMainThreadWaits) {
    ScopedClock clock(held_clock);
    set_search_reporter(stop_awaiting_reporter);
    constexpr int threads = 4;
    ASSERT_TRUE(set_search_threads(threads));
    const struct {
        const char* name;
        SearchStyle style;
        uint64_t nodes_after_hold;
        int64_t clock_at_hold;  // the time limits are 500
    } cases[] = {
        {"node limit", SearchStyle::classic, 200000, 0},
        {"clock", SearchStyle::classic, 0, 501},
        // (The modern search takes its node budget when it starts.)
        {"modern, clock", SearchStyle::modern, 0, 501},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_search_style(c.style);
        game.fixed_move_time = 500;  // the modern search's limits
        held_clock_now = 0;
        clock_at_hold = c.clock_at_hold;
        nodes_after_hold = c.nodes_after_hold;
        node_limit_at_hold = 0;
        stop_seen_while_held = false;
        // No limit to reach before the hold: a node budget far away (so that
        // the checks count the nodes), or none.
        game.node_limit = c.nodes_after_hold != 0 ? UINT64_MAX / 2 : 0;
        game.soft_time_limit = 500;
        game.hard_time_limit = 500;
        game.stop_search = 0;
        clear_hash_tables();
        setup("r1b2rk1/2q1bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/R4RK1 w - - 0 12");
        EXPECT_EQ(run(MAX_PLY - 1, 1), RESULT_NONE);
        EXPECT_TRUE(stop_seen_while_held.load()) << "no helper stopped the search";
        if (c.nodes_after_hold != 0) {
            // Each thread checks within CLOCK_CHECK_INTERVAL of its own nodes,
            // and once stopped goes at most one line deeper.
            const uint64_t searched = last_search_stats.nodes + last_search_stats.qnodes;
            EXPECT_GE(searched, node_limit_at_hold.load());
            EXPECT_LE(searched, node_limit_at_hold.load() + threads * (CLOCK_CHECK_INTERVAL + 2 + MAX_PLY));
        }
        expect_legal_line(c.name);
    }
    set_search_style(SearchStyle::classic);
    game.fixed_move_time = 0;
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

// The driver plays a helper's deeper line. In the position a pawn fork wins
// a piece, which the first iteration cannot see (it scores about 2 pawns, the
// deeper ones more than 4). The main thread is held in its report of
// iteration 1 until the helper, kept ahead of it, has searched twice the nodes
// that depth 7 takes on one thread; then the search is stopped. The main
// thread has completed depth 1 only, the helper a deeper iteration: the line
// played and the last report are the helper's.
struct HeldIteration {
    int depth = 0;                       // the report that holds the main thread
    uint64_t helper_nodes_wanted = 0;
    uint64_t helper_nodes_seen = 0;      // when the main thread went on
    std::vector<ThinkingReport> reports;  // iteration reports, copied
};
HeldIteration held;

void hold_main_thread(const ThinkingReport& report) {
    if (report.kind != ThinkingKind::iteration_done) return;
    held.reports.push_back(report);
    if (report.depth != held.depth) return;
    // Progress, not time: the helper searches while the main thread waits.
    // The bound only keeps a broken search from hanging the test.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (helper_nodes() < held.helper_nodes_wanted && std::chrono::steady_clock::now() < give_up)
        std::this_thread::yield();
    held.helper_nodes_seen = helper_nodes();
    game.stop_search = 1;
}
const SearchReporter holding_reporter = {hold_main_thread, ignore_progress, ignore_move, ignore_result};

TEST_F(ThreadedSearch, TheDriverPlaysTheHelpersDeeperLine) {
    const char* fen = "r5k1/ppp2ppp/3n1n2/8/3PP3/8/PP3PPP/R1B2BK1 w - - 0 1";
    ASSERT_TRUE(set_search_threads(2));
    set_search_reporter(holding_reporter);
    held = HeldIteration{1, 100000, 0, {}};
    clear_hash_tables();
    setup(fen);
    EXPECT_EQ(run(MAX_PLY - 1), RESULT_NONE);
    game.stop_search = 0;
    ASSERT_GE(held.helper_nodes_seen, held.helper_nodes_wanted) << "the helper did not get on";
    ASSERT_GE(held.reports.size(), 2u);
    const ThinkingReport& first = held.reports.front();
    const ThinkingReport& last = held.reports.back();
    EXPECT_EQ(first.depth, 1);
    EXPECT_LT(first.score, 300);
    EXPECT_GT(last.depth, 1) << "the helper's iteration is reported";
    EXPECT_GE(last.score, 400);
    EXPECT_EQ(root_pv.moves[0].score, last.score) << "the line played is the one reported";
    EXPECT_GE(root_pv.count, 2) << "the first iteration's line has one move";
    expect_legal_line(fen);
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
