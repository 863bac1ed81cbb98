// SPDX-License-Identifier: GPL-3.0-or-later
// The modern time rule: the budget of a move from the clock, the soft limit
// from how the iterations went, and a whole search on a clock the test
// controls (every 16 nodes are one millisecond), which never passes the hard
// limit.
#include <gtest/gtest.h>

#include <algorithm>

#include "search/modern/modern_time.h"
#include "search/stats.h"
#include "search/style.h"
#include "support/clock.h"
#include "support/search_fixture.h"

namespace {

TEST(ModernTime, BudgetFromTheClock) {
    const struct {
        const char* name;
        ModernClock clock;
        int32_t optimum, maximum;
    } cases[] = {
        // available = time left - margin - time left / 32
        {"fixed time per move", {60000, 1000, 0, 2500, 100}, 2500, 2500},
        {"sudden death: 50 moves assumed", {60000, 0, 0, 0, 100}, 58025 / 50, 58025 / 50 * 5},
        {"increment: three quarters of it on top", {60000, 1000, 0, 0, 100}, 58025 / 50 + 750, (58025 / 50 + 750) * 5},
        {"40 moves to go", {60000, 0, 40, 0, 100}, 58025 / 40, 58025 / 40 * 5},
        {"more than 50 to go counts as 50", {60000, 0, 60, 0, 100}, 58025 / 50, 58025 / 50 * 5},
        {"2 to go: at most half the time", {60000, 0, 2, 0, 100}, 29012, 58025 / 2},
        {"the last move before the control may use it all", {60000, 0, 1, 0, 100}, 58025, 58025},
        {"a larger overhead", {10000, 0, 0, 0, 1000}, (10000 - 1000 - 312) / 50, (10000 - 1000 - 312) / 50 * 5},
        {"an increment larger than the clock", {400, 2000, 0, 0, 100}, (400 - 100 - 12) / 2, (400 - 100 - 12) / 2},
        {"no time left", {0, 0, 0, 0, 100}, 0, 0},
        {"a clock below the margin", {50, 100, 0, 0, 100}, 0, 0},
    };
    for (const auto& c : cases) {
        const ModernTimeBudget budget = modern_time_budget(c.clock);
        EXPECT_EQ(budget.optimum, c.optimum) << c.name;
        EXPECT_EQ(budget.maximum, c.maximum) << c.name;
    }
}

// Over a sweep of clocks, the hard limit always leaves the margin on the clock
// and the base share never exceeds it.
TEST(ModernTime, TheHardLimitLeavesTheMargin) {
    for (int32_t left : {0, 1, 99, 100, 101, 150, 500, 1000, 2000, 10000, 60000, 600000, 100000000})
        for (int32_t increment : {0, 10, 100, 1000, 5000})
            for (int32_t to_go : {0, 1, 2, 3, 40, 1000})
                for (int32_t margin : {0, 100, 1000}) {
                    const ModernTimeBudget b = modern_time_budget({left, increment, to_go, 0, margin});
                    const int32_t available = std::max(0, left - margin - left / 32);
                    ASSERT_LE(b.maximum, available) << left << "+" << increment << " to go " << to_go;
                    ASSERT_GE(b.optimum, 0);
                    ASSERT_LE(b.optimum, b.maximum) << left << "+" << increment << " to go " << to_go;
                }
}

TEST(ModernTime, SoftLimitFollowsTheIterations) {
    const ModernTimeBudget budget{1000, 5000};
    const int32_t base = modern_soft_limit(budget, {2, 0, 0});
    EXPECT_EQ(base, 1000);  // a move that has stood two iterations, nothing else: the base share
    // A move that keeps standing needs less and less time, down to half.
    EXPECT_LT(modern_soft_limit(budget, {5, 0, 0}), base);
    EXPECT_EQ(modern_soft_limit(budget, {20, 0, 0}), 500);
    // A new move, changes of the best move and a falling score stretch it.
    EXPECT_GT(modern_soft_limit(budget, {1, 0, 0}), base);
    EXPECT_GT(modern_soft_limit(budget, {2, 10, 0}), base);
    EXPECT_GT(modern_soft_limit(budget, {2, 0, 50}), base);
    EXPECT_EQ(modern_soft_limit(budget, {2, 0, -80}), base);  // a rising score changes nothing
    // Never beyond the hard limit.
    EXPECT_EQ(modern_soft_limit(budget, {1, 100, 500}), 5000);
}

int64_t node_clock() {
    const SearchStats& stats = last_search_stats;
    return static_cast<int64_t>(stats.nodes + stats.qnodes) / 16;
}

class ModernClockRules : public SearchFixture {
  protected:
    void SetUp() override {
        SearchFixture::SetUp();
        set_search_style(SearchStyle::modern);
        game.fixed_move_time = 0;
        game.level_increment_ms = 0;
        game.level_moves = 0;
        game.moves_to_go = 0;
        game.time_margin = TIME_MARGIN_BASE;
    }
    void TearDown() override {
        set_search_style(SearchStyle::classic);
        game.moves_to_go = 0;
        SearchFixture::TearDown();
    }
};

// On the clock the search stops by itself, before the depth asked for, and
// within one look at the clock (1024 nodes, 64 milliseconds here) of the hard
// limit at the latest.
TEST_F(ModernClockRules, TheSearchNeverPassesTheHardLimit) {
    ScopedClock clock(node_clock);
    const struct {
        int32_t time_left, moves_to_go;
    } cases[] = {{20000, 0}, {3000, 0}, {60000, 40}, {5000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time_left << " ms, " << c.moves_to_go << " to go");
        clear_hash_tables();
        setup("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8");
        game.engine_time_left = c.time_left;
        game.moves_to_go = c.moves_to_go;
        const ModernTimeBudget budget = modern_time_budget({c.time_left, 0, c.moves_to_go, 0, TIME_MARGIN_BASE});
        run(MAX_PLY - 1, 1);
        EXPECT_LT(main_worker.completed_depth, MAX_PLY - 1);
        const int64_t used = node_clock() - last_search_stats.start_time;
        EXPECT_LE(used, budget.maximum + 1024 / 16);
        EXPECT_NE(root_pv.moves[0].move, 0u);
        game.stop_search = 0;
    }
}

// A first iteration longer than the hard limit (Kiwipete's, here some 300
// milliseconds of the test's clock) is completed when the time left allows
// it, and cut at the deadline, half the time left, when it does not; either
// way the answer is a legal move.
TEST_F(ModernClockRules, TheFirstIterationRunsToTheDeadline) {
    ScopedClock clock(node_clock);
    const struct {
        int32_t time_left;
        bool completes;
    } cases[] = {{2000, true}, {100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time_left);
        clear_hash_tables();
        setup("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
        game.engine_time_left = c.time_left;
        const ModernTimeBudget budget = modern_time_budget({c.time_left, 0, 0, 0, TIME_MARGIN_BASE});
        ASSERT_LT(budget.maximum, 300);
        run(MAX_PLY - 1, 1);
        const int64_t used = node_clock() - last_search_stats.start_time;
        EXPECT_EQ(main_worker.completed_depth >= 1, c.completes) << "after " << used;
        EXPECT_LE(used, std::max(budget.maximum, c.time_left / 2) + 1024 / 16);
        ASSERT_GT(root_pv.count, 0);
        PvLine line = root_pv;
        EXPECT_EQ(validate_pv(position_, line), 1);
        game.stop_search = 0;
    }
}

// More moves to go means a smaller share: the same search stops earlier.
TEST_F(ModernClockRules, MovesToGoAreRespected) {
    ScopedClock clock(node_clock);
    int64_t used[2];
    const int32_t to_go[2] = {2, 40};
    for (int i = 0; i < 2; ++i) {
        clear_hash_tables();
        setup("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8");
        game.engine_time_left = 20000;
        game.moves_to_go = to_go[i];
        run(MAX_PLY - 1, 1);
        used[i] = node_clock() - last_search_stats.start_time;
        game.stop_search = 0;
    }
    EXPECT_GT(used[0], used[1]);
    EXPECT_LE(used[1], modern_time_budget({20000, 0, 40, 0, TIME_MARGIN_BASE}).maximum + 1024 / 16);
}

}  // namespace
