// SPDX-License-Identifier: GPL-3.0-or-later
// The long perft check: every published count, and every Chess960 count of
// tests/data, up to the given node limit (default 200 million). Run with `make perft-deep` or `ctest -L deep`.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/startup.h"
#include "moves/perft.h"
#include "support/positions.h"

int main(int argc, char** argv) {
    const uint64_t limit = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200000000ULL;
    init_engine_tables();
    int failures = 0;
    for (const PerftCase& c : perft_cases()) {
        Position p;
        if (!settspos(p, c.fen)) return 2;
        const Position before = p;
        for (size_t depth = 1; depth <= c.counts.size() && c.counts[depth - 1] <= limit; ++depth) {
            const uint64_t count = perft(p, static_cast<int>(depth), 0);
            const bool ok = count == c.counts[depth - 1] && std::memcmp(&p, &before, sizeof p) == 0;
            std::printf("%-20s depth %zu: %" PRIu64 " %s\n", c.name, depth, count, ok ? "ok" : "WRONG");
            std::fflush(stdout);
            if (!ok) ++failures;
        }
    }
    // Chess960: the counts another engine gave.
    if (chess960_cases().empty()) {
        std::printf("no Chess960 counts (tests/data/chess960_perft.txt)\n");
        ++failures;
    }
    for (const Chess960Case& c : chess960_cases()) {
        Position p;
        p.chess960 = 1;
        if (!settspos(p, c.fen.c_str())) return 2;
        const Position before = p;
        for (size_t depth = 1; depth <= c.counts.size() && c.counts[depth - 1] <= limit; ++depth) {
            const uint64_t count = perft(p, static_cast<int>(depth), 0);
            const bool ok = count == c.counts[depth - 1] && std::memcmp(&p, &before, sizeof p) == 0;
            std::printf("Chess960 %-44s depth %zu: %" PRIu64 " %s\n", c.name.c_str(), depth, count, ok ? "ok" : "WRONG");
            std::fflush(stdout);
            if (!ok) ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
