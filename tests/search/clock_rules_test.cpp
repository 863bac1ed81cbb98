// SPDX-License-Identifier: GPL-3.0-or-later
// The search's time rules on a clock the test controls: every node searched
// advances it by one millisecond, so the same search meets the same readings
// at the same nodes in every run, on any machine.
//
// - The node search checks the clock every CLOCK_CHECK_INTERVAL nodes and stops
//   at the soft limit, or at the hard limit while the latest root search has
//   failed low, once the first iteration is complete.
// - The driver starts no new iteration once the soft limit has passed, nor once
//   half of it has passed after an iteration from the sixth on (unless the
//   whole time is to be spent).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "search/search.h"
#include "search/stats.h"
#include "search/threads.h"
#include "support/clock.h"
#include "support/search_fixture.h"

namespace {

// One reading of the clock during a search.
struct Reading {
    int64_t time;     // the nodes searched so far
    bool check;       // taken by the node search's clock check
    bool failed_low;  // while the latest root search had failed low
};

std::vector<Reading> readings;

int64_t node_clock() {
    const SearchStats& stats = last_search_stats;
    const int64_t now = static_cast<int64_t>(stats.nodes + stats.qnodes);
    // The clock check resets its node count just before it reads the clock;
    // the thinking lines and the driver read it at other moments.
    readings.push_back({now, stats.nodes_since_check == 0, stats.failed_low != 0});
    return now;
}

// The nodes printed with each completed iteration: nodes[k] after iteration k.
std::vector<int64_t> iteration_nodes(const std::string& output) {
    std::vector<int64_t> nodes(1, 0);
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        int k = 0, score = 0;
        unsigned long centiseconds = 0, count = 0;
        if (line.size() > 3 && line[2] == '.' &&
            std::sscanf(line.c_str(), "%d. %d %lu %lu", &k, &score, &centiseconds, &count) == 4 &&
            k == static_cast<int>(nodes.size()))
            nodes.push_back(static_cast<int64_t>(count));
    }
    return nodes;
}

class ClockRules : public SearchFixture {
  protected:
    void TearDown() override {
        game.soft_time_limit = 1 << 30;
        game.hard_time_limit = 1 << 30;
        game.whole_move_time = 0;
        game.answer_deadline = INT32_MAX;
        set_search_threads(1);
        SearchFixture::TearDown();
    }

    // Searches the position from a fresh state with the limits; the readings
    // of the clock are left in `readings`.
    void search_with_limits(const char* fen, int depth, int timed, int32_t soft, int32_t hard) {
        clear_hash_tables();
        setup(fen);
        game.soft_time_limit = soft;
        game.hard_time_limit = hard;
        game.stop_search = 0;
        readings.clear();
        run(depth, timed);
    }

    int64_t nodes_searched() const {
        return static_cast<int64_t>(last_search_stats.nodes + last_search_stats.qnodes);
    }

    ScopedClock clock_{node_clock};
};

// Kiwipete: iteration 5 fails low at the root, and its second search takes
// more than two clock checks.
constexpr const char* FAILS_LOW = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

TEST_F(ClockRules, TheHardLimitHoldsWhileTheRootFailsLow) {
    const int32_t unlimited = 1 << 30;
    search_with_limits(FAILS_LOW, 6, 0, unlimited, unlimited);
    // The iteration that failed low, and when it ended.
    const size_t fail_low = output_.find("\n--- (");
    ASSERT_NE(fail_low, std::string::npos) << "no fail-low at the root any more:\n" << output_;
    const std::vector<int64_t> ends = iteration_nodes(output_);
    const size_t iteration = iteration_nodes(output_.substr(0, fail_low)).size();
    ASSERT_LT(iteration, ends.size());
    std::vector<int64_t> failing_low;  // the checks of that iteration while it failed low
    int64_t after = -1;                // the first check after that iteration
    for (const Reading& r : readings) {
        if (r.check && r.failed_low && r.time < ends[iteration]) failing_low.push_back(r.time);
        if (r.check && r.time > ends[iteration] && after < 0) after = r.time;
    }
    ASSERT_GE(failing_low.size(), 2u) << "the fail-low no longer spans two clock checks";
    ASSERT_GT(after, 0) << "no clock check after the iteration that failed low";

    const struct {
        const char* name;
        int32_t soft, hard;
        int64_t stops_at;  // the check at which the search stops
    } cases[] = {
        // Past the soft limit while failing low: the search goes on until the
        // fail-low is resolved, and stops at the next check.
        {"soft limit passed while failing low", static_cast<int32_t>(failing_low[0]), unlimited, after},
        // The hard limit stops a search that is still failing low.
        {"hard limit reached while failing low", static_cast<int32_t>(failing_low[0]),
         static_cast<int32_t>(failing_low[1]), failing_low[1]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        search_with_limits(FAILS_LOW, 6, 0, c.soft, c.hard);
        EXPECT_EQ(game.stop_search.load(), 1);
        int64_t last_check = -1;
        for (const Reading& r : readings)
            if (r.check) last_check = r.time;
        EXPECT_EQ(last_check, c.stops_at) << "soft " << c.soft << ", hard " << c.hard;
        // The best move found so far is kept.
        EXPECT_GT(root_pv.count, 0);
    }
}

// The bench's first middlegame: iterations 5, 6 and 7 end far apart.
constexpr const char* MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";

TEST_F(ClockRules, NoNewIterationPastHalfTheSoftLimit) {
    const int32_t unlimited = 1 << 30;
    search_with_limits(MIDDLEGAME, 8, 1, unlimited, unlimited);
    const std::vector<int64_t> t = iteration_nodes(output_);  // t[k]: the time iteration k ended
    ASSERT_EQ(t.size(), 9u) << output_;
    ASSERT_GT(t[7], 2 * t[6]) << "iteration 7 no longer takes longer than the first six";
    ASSERT_LT(2 * t[5], t[6]) << "iteration 6 no longer takes longer than the first five";

    const struct {
        const char* name;
        int64_t soft;
        bool stops_after_iteration;  // the driver ends the search after `iteration`
        int iteration;
    } cases[] = {
        // After iteration 7 more than half the limit has passed, and the limit
        // itself is not reached within it: no iteration 8.
        {"half passed after iteration 7", t[7] + 1, true, 7},
        // Exactly half after iteration 6 is not past it: iteration 7 starts.
        {"exactly half after iteration 6", 2 * t[6], false, 6},
        // Before the sixth iteration the rule does not apply: iteration 6 starts.
        {"half passed after iteration 5", 2 * t[5] - 2, false, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        search_with_limits(MIDDLEGAME, 8, 1, static_cast<int32_t>(c.soft), unlimited);
        if (c.stops_after_iteration) {
            EXPECT_EQ(game.stop_search.load(), 0) << "the clock check stopped it, not the driver";
            EXPECT_EQ(nodes_searched(), t[c.iteration]);
            EXPECT_EQ(iteration_nodes(output_).size(), static_cast<size_t>(c.iteration + 1));
        } else {
            EXPECT_GT(nodes_searched(), t[c.iteration]) << "no iteration after " << c.iteration;
        }
    }
    // Without the clock (the test-suite runner) the rule does not apply.
    search_with_limits(MIDDLEGAME, 8, 0, static_cast<int32_t>(t[7] + 1), unlimited);
    EXPECT_GT(nodes_searched(), t[7]);
}

// Limits of 0, as a clock with less on it than the margin gives: the answer is
// the first iteration's, at once, also when several threads are set (their
// helpers are not woken for it).
TEST_F(ClockRules, NoTimeLeftAnswersAfterTheFirstIteration) {
    const int32_t unlimited = 1 << 30;
    search_with_limits(MIDDLEGAME, 8, 1, unlimited, unlimited);
    const std::vector<int64_t> t = iteration_nodes(output_);
    ASSERT_GE(t.size(), 3u) << output_;
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        ASSERT_TRUE(set_search_threads(threads));
        search_with_limits(MIDDLEGAME, 8, 1, 0, 0);
        EXPECT_EQ(iteration_nodes(output_).size(), 2u) << "not the first iteration alone:\n" << output_;
        EXPECT_EQ(nodes_searched(), t[1]);
        EXPECT_GT(root_pv.count, 0);
    }
}

// With limits of 0 a first iteration that takes long (Kiwipete's scores every
// root move with a quiescence search of thousands of nodes) runs on only to
// the answer's deadline: past it the move would come later than the time
// left. Stopped there, the answer is a legal move, the best of those whose
// first score was complete; a deadline after the iteration leaves it whole.
TEST_F(ClockRules, TheDeadlineCutsALongFirstIteration) {
    const int32_t unlimited = 1 << 30;
    search_with_limits(FAILS_LOW, 1, 0, unlimited, unlimited);
    const int64_t long_first = nodes_searched();
    const Move whole_answer = root_pv.moves[0].move;
    ASSERT_GT(long_first, 8 * static_cast<int64_t>(CLOCK_CHECK_INTERVAL));
    for (const int64_t deadline : {long_first / 8, long_first / 2, long_first * 2}) {
        SCOPED_TRACE(deadline);
        game.answer_deadline = static_cast<int32_t>(deadline);
        search_with_limits(FAILS_LOW, 8, 1, 0, 0);
        const int64_t earliest = std::min(deadline, long_first);
        EXPECT_GE(nodes_searched(), earliest);
        EXPECT_LE(nodes_searched(), earliest + CLOCK_CHECK_INTERVAL + 2 + MAX_PLY);
        ASSERT_GT(root_pv.count, 0);
        PvLine line = root_pv;
        EXPECT_EQ(validate_pv(position_, line), 1);
        if (deadline > long_first) {
            EXPECT_EQ(root_pv.moves[0].move, whole_answer);
        }
    }
}

// Wherever the limit falls, the search stops at the first reading of the clock
// that has reached it, and the readings come at most CLOCK_CHECK_INTERVAL nodes
// apart; a limit inside the first iteration waits for that iteration's end. A
// fixed time to be spent whole (UCI's "movetime") goes on past the point where
// the driver would otherwise give up the next iteration.
TEST_F(ClockRules, TheLimitHoldsWithinOneCheckInterval) {
    const int32_t unlimited = 1 << 30;
    search_with_limits(MIDDLEGAME, 8, 1, unlimited, unlimited);
    const std::vector<int64_t> t = iteration_nodes(output_);
    ASSERT_EQ(t.size(), 9u) << output_;
    // Kiwipete's first iteration takes many clock checks.
    search_with_limits(FAILS_LOW, 1, 0, unlimited, unlimited);
    const int64_t long_first = nodes_searched();
    ASSERT_GT(long_first, 4 * static_cast<int64_t>(CLOCK_CHECK_INTERVAL));
    struct Case {
        const char* fen;
        int64_t first_iteration;  // the nodes of the first iteration
        int64_t limit;
        int timed;
        int32_t whole_move_time;
    };
    std::vector<Case> cases;
    for (int k = 1; k <= 8; ++k) cases.push_back({MIDDLEGAME, t[1], (t[k - 1] + t[k]) / 2, 0, 0});
    cases.push_back({FAILS_LOW, long_first, long_first / 2, 0, 0});
    // Without the whole time, this search ends after iteration 7 (see above).
    cases.push_back({MIDDLEGAME, t[1], t[7] + 1, 1, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fen << ": limit " << c.limit << ", timed " << c.timed);
        game.whole_move_time = c.whole_move_time;
        search_with_limits(c.fen, 8, c.timed, static_cast<int32_t>(c.limit), static_cast<int32_t>(c.limit));
        const int64_t earliest = std::max(c.limit, c.first_iteration);
        EXPECT_GE(nodes_searched(), earliest);
        // A stopped search may still enter a few nodes on its way back to the
        // root (the re-search of a move whose reduced search the stop cut).
        EXPECT_LE(nodes_searched(), earliest + CLOCK_CHECK_INTERVAL + 2 + MAX_PLY);
        EXPECT_EQ(game.stop_search.load(), 1);
        EXPECT_GT(root_pv.count, 0);
    }
}

}  // namespace
