// SPDX-License-Identifier: GPL-3.0-or-later
// Positions used across the tests: the widely published perft positions with
// their counts, and a varied set for walkers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PerftCase {
    const char* name;
    const char* fen;
    std::vector<uint64_t> counts;  // counts[d - 1] is perft d
};

const std::vector<PerftCase>& perft_cases();

// Chess960 positions and their counts (set up with Position::chess960 on),
// read from tests/data/chess960_perft.txt, whose counts come from another
// engine. Empty when the file cannot be read.
struct Chess960Case {
    std::string name, fen;
    std::vector<uint64_t> counts;  // counts[d - 1] is perft d
};
const std::vector<Chess960Case>& chess960_cases();

// FENs of varied positions: openings, middlegames, endgames, promotions,
// en passant, castling in and out of check.
const std::vector<const char*>& varied_fens();

// The colour-flipped twin of a FEN: board mirrored top to bottom, colours,
// side to move and castling rights swapped, en-passant rank mirrored.
std::string flip_fen(const std::string& fen);
