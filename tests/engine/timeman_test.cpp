// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/game_state.h"
#include "engine/timeman.h"
#include "support/clock.h"

namespace {

struct LimitCase {
    int32_t fixed;
    int32_t time_left;
    int32_t increment_ms;
    int32_t soft;
    int32_t hard;
    const char* logged_increment;  // seconds, as the log shows them
    int32_t deadline;              // the answer's, first iteration or not: half the time left, at least hard
};

TEST(TimeLimits, FormulaAndCap) {
    const LimitCase cases[] = {
        // A 25th and a 10th of the time left, plus the increment.
        {0, 250, 0, 10, 25, "0", 125},
        {0, 60000, 2000, 4400, 8000, "2", 30000},
        {0, 300000, 0, 12000, 30000, "0", 150000},
        // A fraction of a second counts in full.
        {0, 60000, 500, 2900, 6500, "0.5", 30000},
        {0, 60000, 1250, 3650, 7250, "1.25", 30000},
        {0, 60000, 100, 2500, 6100, "0.1", 30000},
        // A fixed time per move wins whatever the clock says.
        {5000, 250, 2000, 5000, 5000, "2", 5000},
        // Nothing on the clock: both 0, the search stops at its first check.
        {0, 0, 0, 0, 0, "0", 0},
        // An increment larger than the clock is capped at the time left less the
        // margin (100 ms + 1/32 of the time left).
        {0, 250, 2000, 143, 143, "2", 143},
        {0, 1000, 1000, 869, 869, "1", 869},
        {0, 1000, 1500, 869, 869, "1.5", 869},
        {0, 24, 0, 0, 0, "0", 12},
    };
    for (const LimitCase& c : cases) {
        game.fixed_move_time = c.fixed;
        game.engine_time_left = c.time_left;
        game.level_increment_ms = c.increment_ms;
        testing::internal::CaptureStdout();
        set_time_limits();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(game.soft_time_limit.load(), c.soft) << c.time_left << "+" << c.increment_ms;
        EXPECT_EQ(game.hard_time_limit.load(), c.hard) << c.time_left << "+" << c.increment_ms;
        EXPECT_EQ(game.answer_deadline.load(), c.deadline) << c.time_left << "+" << c.increment_ms;
        char expected[200];
        std::snprintf(expected, sizeof expected, "time left=%d, inc=%s\nsoft time limit: %d\nhard time limit: %d\n",
                      c.time_left, c.logged_increment, c.soft, c.hard);
        EXPECT_EQ(out, expected);
    }
    game.fixed_move_time = 0;
    game.engine_time_left = 0;
    game.level_increment_ms = 0;
    game.answer_deadline = INT32_MAX;
}

TEST(TimeLimits, IncrementWordsAsMilliseconds) {
    struct Case {
        const char* text;
        bool read;
        int32_t ms;
    };
    const Case cases[] = {
        {"2", true, 2000},      {"0.5", true, 500},        {"1.25", true, 1250}, {".5", true, 500},
        {"3.", true, 3000},     {"0.1234", true, 123},     {"-1", true, -1000},  {"+2", true, 2000},
        {"7abc", true, 7000},   {"99999999999", true, INT32_MAX},
        {"", false, 42},        {"abc", false, 42},        {"-", false, 42},     {".", false, 42},
    };
    for (const Case& c : cases) {
        int32_t ms = 42;
        EXPECT_EQ(parse_seconds_as_ms(c.text, ms), c.read) << c.text;
        EXPECT_EQ(ms, c.ms) << c.text;
    }
}

int64_t fixed_clock() { return 123456789; }

TEST(Clock, CountsMillisecondsAndCanBeReplacedInTests) {
    // Real readings are the monotonic clock in milliseconds: a reading lies
    // between two readings of that clock taken around it, whatever the
    // machine does meanwhile (a clock in microseconds or seconds would not).
    using namespace std::chrono;
    const int64_t low = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    const int64_t reading = read_clock();
    const int64_t high = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    EXPECT_GE(reading, low);
    EXPECT_LE(reading, high);
    const int64_t after = read_clock();
    EXPECT_GE(after, reading);
    {
        ScopedClock clock(fixed_clock);
        EXPECT_EQ(read_clock(), 123456789);
    }
    // Without the source the real clock is back.
    EXPECT_GE(read_clock(), after);
    EXPECT_LT(read_clock() - after, 60000);
}

}  // namespace
