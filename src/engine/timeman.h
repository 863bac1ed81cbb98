// The engine's clock and its time limits.
#pragma once

#include <cstdint>

// Milliseconds of a monotonic clock; only differences between readings are used.
int64_t read_clock();
