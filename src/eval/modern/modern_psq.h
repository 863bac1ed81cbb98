// SPDX-License-Identifier: GPL-3.0-or-later
// The modern evaluation's material and piece-square values with the built-in
// weights, by piece code and square, ready for make_move to keep the sums
// psq_mg and psq_eg of a Position (White's values positive, Black's negative).
#pragma once

#include <cstdint>

#include "eval/modern/modern_terms.h"
#include "eval/modern/modern_weights.h"

// The half-board square White reads for a square: row * 4 + file, files e-h
// folded onto d-a. Black reads the square mirrored top to bottom (s ^ 56).
constexpr int psq_half_square(int white_square) {
    const int file = white_square % 8;
    return white_square / 8 * 4 + (file < 4 ? file : 7 - file);
}

// The weight of a piece type's square (type: pawn 1 ... king 6) for a side.
constexpr int psq_weight_index(int type, int square, bool white) {
    return modern_layout::PSQ + (type - 1) * PSQ_SQUARES + psq_half_square(white ? square : square ^ 56);
}

namespace modern_psq_detail {
struct PsqTable {
    EvalPair by_code[13][64];
};
constexpr PsqTable make_psq_table(const EvalPair* weights) {
    PsqTable t{};
    for (int code = -6; code <= 6; ++code) {
        if (code == 0) continue;
        const int type = code < 0 ? -code : code;
        const int sign = code < 0 ? -1 : 1;
        for (int s = 0; s < 64; ++s) {
            const EvalPair square = weights[psq_weight_index(type, s, code > 0)];
            const EvalPair material = type == 6 ? EvalPair{0, 0} : weights[modern_layout::MATERIAL + type - 1];
            t.by_code[code + 6][s] = {sign * (square.mg + material.mg), sign * (square.eg + material.eg)};
        }
    }
    return t;
}
inline constexpr PsqTable psq_table = make_psq_table(modern_weights_default);
}  // namespace modern_psq_detail

// Material plus square value of a piece code on a square (0 for the empty code).
inline const EvalPair& modern_psq(int code, int square) {
    return modern_psq_detail::psq_table.by_code[code + 6][square];
}
