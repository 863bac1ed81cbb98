// SPDX-License-Identifier: GPL-3.0-or-later
// The tools' own random numbers (splitmix64): a few lines, the same sequence
// on every platform, so that a seed names the same run everywhere.
#pragma once

#include <cstdint>

struct TuneRandom {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A number below n (0 for n = 0).
    uint64_t below(uint64_t n) { return n == 0 ? 0 : next() % n; }
};
