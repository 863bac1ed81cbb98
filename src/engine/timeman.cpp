#include "engine/timeman.h"

#include <chrono>

int64_t read_clock() {
    using namespace std::chrono;
    // A monotonic clock: a wall-clock step (NTP, a changed time zone) must not
    // stretch or cut a running search.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
