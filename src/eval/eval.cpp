// SPDX-License-Identifier: GPL-3.0-or-later
// The evaluation driver, the king term and the opening development term.
#include "eval/eval.h"

namespace {

// Penalty for a side that has not castled, by its two castling rights: neither,
// only the long one, only the short one, both.
int32_t lost_rights_penalty(bool short_right, bool long_right) {
    if (short_right && long_right) return 0;
    if (short_right) return 20;
    if (long_right) return 25;
    return 35;
}

constexpr Bitboard bits(int a, int b) { return (Bitboard{1} << a) | (Bitboard{1} << b); }

int32_t cached_pawn_score(const Position& position, PawnCache& cache) {
    const Bitboard white = position.white_pawns, black = position.black_pawns;
    const int32_t material = position.white_material + position.black_material;
    const uint64_t mix = white * 0x9E3779B97F4A7C15ULL ^ black * 0xC2B2AE3D27D4EB4FULL ^
                         static_cast<uint64_t>(material) * 0x165667B19E3779F9ULL;
    PawnCacheEntry& entry = cache.slots[mix >> (64 - PAWN_CACHE_BITS)];
    if (entry.white_pawns != white || entry.black_pawns != black || entry.material != material)
        entry = {white, black, material, evaluate_pawns(position)};
    return entry.score;
}

}  // namespace

namespace {

// The whole evaluation, built four times below: with and without the
// population-count instruction, with a pawn memory and without one.
[[gnu::always_inline]] inline int32_t evaluate_position(const Position& position, PawnCache* cache) {
    // Each side has at most one minor piece and there are no pawns: nobody can mate.
    if ((position.white_pawns | position.black_pawns) == 0 && position.white_material < 600 &&
        position.black_material < 600)
        return 0;

    const int32_t pawns = cache != nullptr ? cached_pawn_score(position, *cache) : evaluate_pawns(position);
    int32_t score = pawns + evaluate_bishops(position) + evaluate_knights(position) +
                    evaluate_queens(position) + evaluate_rooks(position) + evaluate_king(position);
    const int32_t stage = position.game_stage;
    if (stage == 0) score += evaluate_development(position);
    // The shelter matters less as the pieces that could attack the king come off.
    if (stage <= 1)
        score += king_shelter(position) * (position.white_material + position.black_material) / FULL_MATERIAL;
    return position.side_to_move == WHITE ? score : -score;
}

// Processors with the population-count instruction (nearly every x86-64 in use)
// run a copy in which the mobility and pawn counts compile to that instruction;
// the others run the portable copy. Both copies inline every term.
[[gnu::target("popcnt"), gnu::flatten]] int32_t evaluate_with_popcnt(const Position& position) {
    return evaluate_position(position, nullptr);
}

[[gnu::flatten]] int32_t evaluate_portable(const Position& position) { return evaluate_position(position, nullptr); }

[[gnu::target("popcnt"), gnu::flatten]] int32_t evaluate_with_popcnt(const Position& position, PawnCache& cache) {
    return evaluate_position(position, &cache);
}

[[gnu::flatten]] int32_t evaluate_portable(const Position& position, PawnCache& cache) {
    return evaluate_position(position, &cache);
}

}  // namespace

int32_t evaluate(const Position& position) {
    return cpu_has_popcnt ? evaluate_with_popcnt(position) : evaluate_portable(position);
}

int32_t evaluate(const Position& position, PawnCache& cache) {
    return cpu_has_popcnt ? evaluate_with_popcnt(position, cache) : evaluate_portable(position, cache);
}

int32_t evaluate_king(const Position& position) {
    int32_t score = 0;
    if (position.game_stage >= 2)
        score = king_end_table[position.white_king_square] - king_end_table[position.black_king_square];
    if (!position.white_castled)
        score -= lost_rights_penalty(position.castling & WHITE_SHORT, position.castling & WHITE_LONG);
    if (!position.black_castled)
        score += lost_rights_penalty(position.castling & BLACK_SHORT, position.castling & BLACK_LONG);
    return score;
}

int32_t evaluate_development(const Position& position) {
    // A minor piece in front of an unmoved or once-moved centre pawn blocks it.
    const Bitboard white_minors = position.white_knights | position.white_bishops;
    const Bitboard black_minors = position.black_knights | position.black_bishops;
    int32_t score = 0;
    if ((white_minors & bits(E3, E4)) && (position.white_pawns & bits(E2, E3))) score -= 40;
    if ((white_minors & bits(D3, D4)) && (position.white_pawns & bits(D2, D3))) score -= 40;
    if ((black_minors & bits(E6, E5)) && (position.black_pawns & bits(E7, E6))) score += 40;
    if ((black_minors & bits(D6, D5)) && (position.black_pawns & bits(D7, D6))) score += 40;
    return score;
}
