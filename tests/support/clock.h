// SPDX-License-Identifier: GPL-3.0-or-later
// A clock the test controls: while a ScopedClock lives, the engine's
// read_clock() returns what its source says instead of the real time.
#pragma once

#include "engine/timeman.h"

class ScopedClock {
  public:
    explicit ScopedClock(ClockSource source) { set_clock_source(source); }
    ~ScopedClock() { set_clock_source(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};
