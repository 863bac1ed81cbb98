// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's clock and the time limits of a search.
//
// The search obeys a soft limit, and a hard limit while its latest root search
// has failed low; both are milliseconds from the start of the search.
#pragma once

#include <cstdint>

// Milliseconds of a monotonic clock; only differences between readings are used.
int64_t read_clock();

// Test seam: a function that read_clock() returns the value of instead of the
// monotonic clock, so that a test can run a search on a clock it controls. Null
// (the default) restores the monotonic clock. Play never sets it.
using ClockSource = int64_t (*)();
void set_clock_source(ClockSource source);

// Safety margin kept on the clock: the interface's latency, the interval
// between two clock checks of the search and the time to report the move.
// The fixed part is game.time_margin (UCI's "Move Overhead"), this by default.
constexpr int32_t TIME_MARGIN_BASE = 100;     // milliseconds
constexpr int32_t TIME_MARGIN_DIVISOR = 32;   // plus 1/32 of the time left

// Sets soft_time_limit and hard_time_limit from the game state and logs them:
// a fixed time per move when one is set; otherwise a 25th (soft) and a 10th
// (hard) of the time left plus the whole increment, never more than the time
// left minus the safety margin. The log shows the increment in seconds, with
// its fraction when it has one ("inc=2", "inc=0.5").
//
// Also sets answer_deadline (answer_deadline_for).
void set_time_limits();

// The time by which a search answers even when its first iteration is still
// running (the time limits are passed only to complete that iteration), in
// milliseconds from the start: half the time left, and never before the hard
// limit; the hard limit itself for a fixed time per move.
int32_t answer_deadline_for(int32_t hard_limit, int32_t time_left, int32_t fixed_move_time);

// Reads seconds written as a decimal number with an optional sign and fraction
// ("2", "0.5", "-1.25"), up to the first other character, as milliseconds
// (digits beyond the third decimal are dropped; the value is clamped to the
// 32-bit range). Returns false, leaving ms unchanged, when no digit is there.
bool parse_seconds_as_ms(const char* text, int32_t& ms);
