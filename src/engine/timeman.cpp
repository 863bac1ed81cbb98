#include "engine/timeman.h"

#include <algorithm>
#include <atomic>
#include <chrono>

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

void set_time_limits() {
    const int32_t fixed = game.fixed_move_time.load();
    const int32_t time_left = game.engine_time_left.load();
    const int32_t increment = game.level_increment.load();
    int64_t soft, hard;
    if (fixed > 0) {
        soft = hard = fixed;
    } else {
        const int64_t increment_ms = static_cast<int64_t>(increment) * 1000;
        soft = increment_ms + time_left / 25;
        hard = increment_ms + time_left / 10;
        // With little time left the increment alone can exceed the clock.
        const int64_t available = std::max<int64_t>(
            0, static_cast<int64_t>(time_left) - TIME_MARGIN_BASE - time_left / TIME_MARGIN_DIVISOR);
        hard = std::min(hard, available);
        soft = std::min(soft, hard);
    }
    auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    game.soft_time_limit = clamp32(soft);
    game.hard_time_limit = clamp32(hard);
    EngineLogf(0, "time left=%d, inc=%d\n", time_left, increment);
    EngineLogf(0, "soft time limit: %d\n", game.soft_time_limit.load());
    EngineLogf(0, "hard time limit: %d\n", game.hard_time_limit.load());
}
