// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/timeman.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "app/log.h"
#include "engine/game_state.h"

namespace {

std::atomic<ClockSource> clock_source{nullptr};

}  // namespace

void set_clock_source(ClockSource source) { clock_source.store(source, std::memory_order_relaxed); }

int64_t read_clock() {
    if (const ClockSource source = clock_source.load(std::memory_order_relaxed)) return source();
    using namespace std::chrono;
    // A monotonic clock: a wall-clock step (NTP, a changed time zone) must not
    // stretch or cut a running search.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// Milliseconds as seconds: "2", or "0.5", "1.25", "-0.1" with a fraction.
void format_seconds(char* text, size_t size, int32_t ms) {
    const int64_t magnitude = ms < 0 ? -static_cast<int64_t>(ms) : ms;
    const char* sign = ms < 0 ? "-" : "";
    const int64_t whole = magnitude / 1000;
    int64_t fraction = magnitude % 1000;
    if (fraction == 0) {
        std::snprintf(text, size, "%s%lld", sign, static_cast<long long>(whole));
        return;
    }
    int digits = 3;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    std::snprintf(text, size, "%s%lld.%0*lld", sign, static_cast<long long>(whole), digits,
                  static_cast<long long>(fraction));
}

}  // namespace

bool parse_seconds_as_ms(const char* text, int32_t& ms) {
    const char* c = text;
    const bool negative = *c == '-';
    if (*c == '-' || *c == '+') ++c;
    int64_t value = 0;
    bool digits = false;
    for (; *c >= '0' && *c <= '9'; ++c) {
        digits = true;
        if (value <= INT32_MAX) value = value * 10 + (*c - '0');
    }
    value *= 1000;
    if (*c == '.') {
        int64_t scale = 100;
        for (++c; *c >= '0' && *c <= '9'; ++c) {
            digits = true;
            value += (*c - '0') * scale;
            scale /= 10;
        }
    }
    if (!digits) return false;
    ms = static_cast<int32_t>(std::clamp<int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX));
    return true;
}

int32_t answer_deadline_for(int32_t hard_limit, int32_t time_left, int32_t fixed_move_time) {
    return fixed_move_time > 0 ? hard_limit : std::max(hard_limit, time_left / 2);
}

void set_time_limits() {
    const int32_t fixed = game.fixed_move_time.load();
    const int32_t time_left = game.engine_time_left.load();
    const int32_t increment_ms = game.level_increment_ms.load();
    int64_t soft, hard;
    if (fixed > 0) {
        soft = hard = fixed;
    } else {
        soft = static_cast<int64_t>(increment_ms) + time_left / 25;
        hard = static_cast<int64_t>(increment_ms) + time_left / 10;
        // With little time left the increment alone can exceed the clock.
        const int64_t available = std::max<int64_t>(
            0, static_cast<int64_t>(time_left) - game.time_margin.load() - time_left / TIME_MARGIN_DIVISOR);
        hard = std::min(hard, available);
        soft = std::min(soft, hard);
    }
    auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    game.soft_time_limit = clamp32(soft);
    game.hard_time_limit = clamp32(hard);
    game.answer_deadline = answer_deadline_for(game.hard_time_limit.load(), time_left, fixed);
    char increment[32];
    format_seconds(increment, sizeof increment, increment_ms);
    EngineLogf(0, "time left=%d, inc=%s\n", time_left, increment);
    EngineLogf(0, "soft time limit: %d\n", game.soft_time_limit.load());
    EngineLogf(0, "hard time limit: %d\n", game.hard_time_limit.load());
}
