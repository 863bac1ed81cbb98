// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/zobrist.h"

#include "board/position.h"

// Holds the Zobrist keys and the additive lagged-Fibonacci generator that draws them.
// init_hash_keys fills zobrist through random64, which joins two random32 steps. compute_hash_key
// XORs the key of every piece on the board with the keys for the side, the castling rights and the
// en-passant square. The generator seeds itself from generator_seed on its first step, so the keys
// depend only on the order of the draws. random32 keeps using the same state, so any draw made
// before init_hash_keys would shift every key.
ZobristKeys zobrist;

namespace {
constexpr uint32_t generator_seed[55] = {
    1410651636, 3012776752, 3497475623, 2892145026, 1571949714, 3253082284, 3489895018, 387949491,
    2597396737, 1981903553, 3160251843, 129444464,  1851443344, 4156445905, 224604922,  1455067070,
    3953493484, 1460937157, 2528362617, 317430674,  3229354360, 117491133,  832845075,  1961600170,
    1321557429, 747750121,  545747446,  810476036,  503334515,  4088144633, 2824216555, 3738252341,
    3493754131, 3672533954, 29494241,   1180928407, 4213624418, 33062851,   3221315737, 1145213552,
    2957984897, 4078668503, 2262661702, 65478801,   2527208841, 1960622036, 315685891,  1196037864,
    804614524,  1421733266, 2017105031, 3882325900, 810735053,  384606609,  2393861397};
}  // namespace

RandomState random_state = {{}, 0, 0, false};

// Each step adds y[j] into y[k], wrapping mod 2^32, returns that sum, then moves both indices down
// one, wrapping from 0 to 54. Since they start at 23 and 54, k stays 31 places ahead of j mod 55.
uint32_t random32_step(RandomState& state) {
    if (!state.seeded) {
        for (int i = 0; i < 55; ++i) state.y[i] = generator_seed[i];
        state.j = 23;
        state.k = 54;
        state.seeded = true;
    }
    state.y[state.k] += state.y[state.j];
    const uint32_t result = state.y[state.k];
    if (--state.j < 0) state.j = 54;
    if (--state.k < 0) state.k = 54;
    return result;
}

uint32_t random32() { return random32_step(random_state); }

uint64_t random64() {
    const uint64_t high = random32();
    const uint64_t low = random32();
    return (high << 32) | low;
}

void init_hash_keys() {
    // Per square: the twelve pieces in key-table order, then the en-passant key.
    for (int s = 0; s < 64; ++s) {
        for (int piece = 0; piece < 12; ++piece) zobrist.piece_keys[piece][s] = random64();
        zobrist.ep_keys[s] = random64();
    }
    for (int rights = 0; rights < 16; ++rights) zobrist.castle_keys[rights] = random64();
    zobrist.side_keys[0] = random64();
    zobrist.side_keys[1] = random64();
    // The key for no en-passant square is drawn last, after the side keys; moving any draw changes
    // every key drawn after it.
    zobrist.ep_keys[64] = random64();
}

void compute_hash_key(Position& position) {
    uint64_t key = 0;
    for (int s = 0; s < 64; ++s)
        if (position.board[s] != 0) key ^= piece_key(position.board[s], s);
    // side_to_move and castling index the tables directly, so they must lie in 0..1 and 0..15. An
    // ep_square of 64 still XORs ep_keys[64] into the key.
    key ^= zobrist.side_keys[position.side_to_move];
    key ^= zobrist.castle_keys[position.castling];
    key ^= zobrist.ep_keys[position.ep_square];
    position.hash_key = key;
}
