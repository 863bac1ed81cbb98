#include <gtest/gtest.h>

#include "engine/game_state.h"
#include "engine/timeman.h"

namespace {

struct LimitCase {
    int32_t fixed;
    int32_t time_left;
    int32_t increment;
    int32_t soft;
    int32_t hard;
};

TEST(TimeLimits, FormulaAndCap) {
    const LimitCase cases[] = {
        // A 25th and a 10th of the time left, plus the increment.
        {0, 250, 0, 10, 25},
        {0, 60000, 2, 4400, 8000},
        {0, 300000, 0, 12000, 30000},
        // A fixed time per move wins whatever the clock says.
        {5000, 250, 2, 5000, 5000},
        // Nothing on the clock: both 0, the search stops at its first check.
        {0, 0, 0, 0, 0},
        // An increment larger than the clock is capped at the time left less the
        // margin (100 ms + 1/32 of the time left).
        {0, 250, 2, 143, 143},
        {0, 1000, 1, 869, 869},
        {0, 24, 0, 0, 0},
    };
    for (const LimitCase& c : cases) {
        game.fixed_move_time = c.fixed;
        game.engine_time_left = c.time_left;
        game.level_increment = c.increment;
        testing::internal::CaptureStdout();
        set_time_limits();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(game.soft_time_limit.load(), c.soft) << c.time_left << "+" << c.increment;
        EXPECT_EQ(game.hard_time_limit.load(), c.hard) << c.time_left << "+" << c.increment;
        char expected[200];
        std::snprintf(expected, sizeof expected, "time left=%d, inc=%d\nsoft time limit: %d\nhard time limit: %d\n",
                      c.time_left, c.increment, c.soft, c.hard);
        EXPECT_EQ(out, expected);
    }
    game.fixed_move_time = 0;
    game.engine_time_left = 0;
    game.level_increment = 0;
}

TEST(TimeLimits, ClockOnlyMovesForward) {
    const int64_t a = read_clock();
    const int64_t b = read_clock();
    EXPECT_LE(a, b);
}

}  // namespace
