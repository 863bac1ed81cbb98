// SPDX-License-Identifier: GPL-3.0-or-later
// Zobrist hash keys and the engine's one random-number generator.
//
// The keys are drawn at start-up from a fixed additive lagged-Fibonacci generator
// with a fixed seed, in a fixed order, so they are identical in every run: the
// opening book stores positions by these keys. random32() continues the same
// generator for the book's draws; nothing ever reseeds it.
#pragma once

#include <cstdint>

struct Position;

// Index of a coloured piece in piece_keys: pawn, rook, knight, bishop, queen, king,
// each white before black (not the order of the piece codes). By code + 6.
inline constexpr int zobrist_piece_rows[13] = {11, 9, 3, 5, 7, 1, -1, 0, 6, 4, 2, 8, 10};
constexpr int zobrist_piece_index(int code) { return zobrist_piece_rows[code + 6]; }

struct ZobristKeys {
    uint64_t piece_keys[12][64];
    uint64_t ep_keys[65];      // by ep_square, 64 = none
    uint64_t castle_keys[16];  // by castling rights
    uint64_t side_keys[2];     // by side_to_move, 0 Black, 1 White
};

extern ZobristKeys zobrist;

// Key of a piece code (non-zero) on a square.
inline uint64_t piece_key(int code, int square) { return zobrist.piece_keys[zobrist_piece_index(code)][square]; }

uint32_t random32();
uint64_t random64();  // first step is the high half, second the low half

// Draws every key in the fixed order (1702 generator steps). Called once at start-up.
void init_hash_keys();

// Sets position.hash_key from scratch.
void compute_hash_key(Position& position);

// Generator state, exposed so that tests can take a copy of the sequence.
struct RandomState {
    uint32_t y[55];
    int j, k;
    bool seeded;
};
extern RandomState random_state;
uint32_t random32_step(RandomState& state);
