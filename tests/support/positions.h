// SPDX-License-Identifier: GPL-3.0-or-later
// Positions used across the tests: the widely published perft positions with
// their counts, and a varied set for walkers.
#pragma once

#include <cstdint>
#include <vector>

struct PerftCase {
    const char* name;
    const char* fen;
    std::vector<uint64_t> counts;  // counts[d - 1] is perft d
};

const std::vector<PerftCase>& perft_cases();

// FENs of varied positions: openings, middlegames, endgames, promotions,
// en passant, castling in and out of check.
const std::vector<const char*>& varied_fens();
