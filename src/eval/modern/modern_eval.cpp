// SPDX-License-Identifier: GPL-3.0-or-later
// The modern evaluation. Every term is written once, as counts handed to a
// sink: the scoring sink adds weight times count, the tracing sink adds the
// count to the weight's coefficient. So the score and the trace cannot drift
// apart.
#include "eval/modern/modern_eval.h"

#include <cstdio>

#include "board/attack.h"
#include "eval/modern/modern_psq.h"

namespace {

using namespace modern_layout;

struct ScoreSink {
    const EvalPair* weights;
    int32_t mg = 0, eg = 0;
    void add(int index, int count) {
        mg += weights[index].mg * count;
        eg += weights[index].eg * count;
    }
};

struct TraceSink {
    int16_t* coeff;
    void add(int index, int count) { coeff[index] = static_cast<int16_t>(coeff[index] + count); }
};

constexpr Bitboard FILE_A = 0x0101010101010101ULL;
constexpr Bitboard FILE_H = FILE_A << 7;
constexpr Bitboard LIGHT_SQUARES = 0xAA55AA55AA55AA55ULL;  // a8 is light

constexpr int sign_of(int side) { return side == WHITE ? 1 : -1; }

// Rank counted from the side's own first rank (0) to its last (7).
constexpr int relative_rank(int side, int square) { return side == WHITE ? 7 - square / 8 : square / 8; }

inline int distance(int a, int b) {
    const int rows = a / 8 - b / 8, files = a % 8 - b % 8;
    const int r = rows < 0 ? -rows : rows, f = files < 0 ? -files : files;
    return r > f ? r : f;
}

// The squares a side's pawns attack.
inline Bitboard pawn_attack_set(Bitboard pawns, int side) {
    return side == WHITE ? ((pawns & ~FILE_A) >> 9) | ((pawns & ~FILE_H) >> 7)
                         : ((pawns & ~FILE_A) << 7) | ((pawns & ~FILE_H) << 9);
}

inline Bitboard ahead_on_file(int side, int square) { return ray_mask[square][side == WHITE ? NORTH : SOUTH]; }
inline Bitboard ahead_beside(int side, int square) {
    return side == WHITE ? adjacent_north[square] : adjacent_south[square];
}
inline Bitboard neighbour_files(int square) {
    const int file = square % 8;
    return (file > 0 ? file_mask[file - 1] : 0) | (file < 7 ? file_mask[file + 1] : 0);
}
// The pawns of the other colour that would attack this square: the own pawns defending it.
inline Bitboard defenders_of(int side, int square) {
    return side == WHITE ? pawn_attacks_black[square] : pawn_attacks_white[square];
}

// The board by side (index 1 White, 0 Black).
struct Sides {
    Bitboard pawns[2], knights[2], bishops[2], rooks[2], queens[2], pieces[2];
    int king[2];
};

inline Sides sides_of(const Position& p) {
    return {{p.black_pawns, p.white_pawns},     {p.black_knights, p.white_knights},
            {p.black_bishops, p.white_bishops}, {p.black_rooks, p.white_rooks},
            {p.black_queens, p.white_queens},   {p.black_pieces, p.white_pieces},
            {p.black_king_square, p.white_king_square}};
}

// Material and square values from the board.
template <class Sink>
void material_and_squares(const Position& p, Sink& sink) {
    for (Bitboard rest = p.occupied; rest;) {
        const int s = pop_lowest(rest);
        const int code = p.board[s];
        const int type = code < 0 ? -code : code;
        const int sign = code < 0 ? -1 : 1;
        if (type != 6) sink.add(MATERIAL + type - 1, sign);
        sink.add(psq_weight_index(type, s, code > 0), sign);
    }
}

// The terms of the pawns alone; returns both sides' passed pawns.
template <class Sink>
Bitboard pawn_terms(Bitboard white_pawns, Bitboard black_pawns, Sink& sink) {
    const Bitboard pawns[2] = {black_pawns, white_pawns};
    Bitboard passed = 0;
    for (int side = BLACK; side <= WHITE; ++side) {
        const int sign = sign_of(side);
        const Bitboard own = pawns[side], enemy = pawns[1 - side];
        const Bitboard enemy_attacks = pawn_attack_set(enemy, 1 - side);
        for (Bitboard rest = own; rest;) {
            const int s = pop_lowest(rest);
            const int rank = relative_rank(side, s);
            const Bitboard front = ahead_on_file(side, s), beside_ahead = ahead_beside(side, s);
            const Bitboard beside = neighbour_files(s);
            if ((enemy & (front | beside_ahead)) == 0) {
                passed |= square_mask[s];
                sink.add(PASSED + rank, sign);
            }
            if (own & front) sink.add(DOUBLED, sign);
            if ((own & beside) == 0) {
                sink.add(ISOLATED, sign);
            } else {
                const int stop = side == WHITE ? s - 8 : s + 8;
                // No own pawn beside or behind can come up to support it, and
                // an enemy pawn guards the square it would step to.
                if ((own & beside & ~beside_ahead) == 0 && (enemy_attacks & square_mask[stop]))
                    sink.add(BACKWARD, sign);
            }
            if (own & defenders_of(side, s)) sink.add(CONNECTED + rank, sign);
            if (own & beside & rank_mask[s / 8]) sink.add(PHALANX + rank, sign);
        }
    }
    return passed;
}

// Rows strictly ahead of a row from a side's point of view.
inline Bitboard rows_ahead(int side, int row) {
    if (side == WHITE) return row == 0 ? 0 : ~Bitboard{0} >> (64 - 8 * row);
    return row == 7 ? 0 : ~Bitboard{0} << (8 * (row + 1));
}

// The nearest pawn of a set ahead of the king on one file: its distance in
// rows from the king, 0 when there is none (capped at 7).
inline int rows_to_nearest(int side, Bitboard pawns_ahead_on_file, int king_row) {
    if (pawns_ahead_on_file == 0) return 0;
    const int s = side == WHITE ? 63 - std::countl_zero(pawns_ahead_on_file) : std::countr_zero(pawns_ahead_on_file);
    const int rows = s / 8 - king_row;
    return rows < 0 ? -rows : rows;
}

// Everything but material, squares and the pawn-only terms.
template <class Sink>
void piece_terms(const Position& p, Bitboard passed, Sink& sink) {
    const Sides b = sides_of(p);
    const Bitboard occupied = p.occupied;
    const Bitboard all_pawns = b.pawns[0] | b.pawns[1];
    Bitboard attacks[2], by_minor[2], by_rook[2];
    for (int side = BLACK; side <= WHITE; ++side) {
        const int sign = sign_of(side), enemy = 1 - side;
        const Bitboard pawn_attacks = pawn_attack_set(b.pawns[side], side);
        const Bitboard area = ~b.pieces[side] & ~pawn_attack_set(b.pawns[enemy], enemy);
        const Bitboard zone = king_attacks[b.king[enemy]] | square_mask[b.king[enemy]];
        const int seventh_row = side == WHITE ? 1 : 6, last_row = side == WHITE ? 0 : 7;
        const bool seventh_matters =
            b.king[enemy] / 8 == last_row || (b.pawns[enemy] & rank_mask[seventh_row]) != 0;
        Bitboard all = pawn_attacks | king_attacks[b.king[side]], minor = 0, rook = 0;
        int units = 0;

        // A minor piece: mobility, attack units, outpost.
        auto minor_piece = [&](int s, Bitboard a, int mobility, int outpost) {
            sink.add(mobility + popcount(a & area), sign);
            units += 2 * popcount(a & zone);
            minor |= a;
            const int rank = relative_rank(side, s);
            if (rank >= 3 && rank <= 5 && (b.pawns[side] & defenders_of(side, s)) &&
                (b.pawns[enemy] & ahead_beside(side, s)) == 0)
                sink.add(outpost, sign);
        };
        // A rook or queen: mobility, attack units, open file, seventh rank.
        auto heavy_piece = [&](int s, Bitboard a, int mobility, int weight, int open, int seventh) {
            sink.add(mobility + popcount(a & area), sign);
            units += weight * popcount(a & zone);
            const Bitboard file = file_mask[s % 8];
            if ((all_pawns & file) == 0)
                sink.add(open, sign);
            else if ((b.pawns[side] & file) == 0)
                sink.add(open + 1, sign);  // half-open
            if (s / 8 == seventh_row && seventh_matters) sink.add(seventh, sign);
        };
        static_assert(ROOK_HALF_OPEN == ROOK_OPEN + 1 && QUEEN_HALF_OPEN == QUEEN_OPEN + 1);
        for (Bitboard rest = b.knights[side]; rest;) {
            const int s = pop_lowest(rest);
            minor_piece(s, knight_attacks[s], KNIGHT_MOBILITY, KNIGHT_OUTPOST);
        }
        for (Bitboard rest = b.bishops[side]; rest;) {
            const int s = pop_lowest(rest);
            minor_piece(s, bishop_lookup(s, occupied), BISHOP_MOBILITY, BISHOP_OUTPOST);
        }
        if ((b.bishops[side] & LIGHT_SQUARES) && (b.bishops[side] & ~LIGHT_SQUARES)) sink.add(BISHOP_PAIR, sign);
        for (Bitboard rest = b.rooks[side]; rest;) {
            const int s = pop_lowest(rest);
            const Bitboard a = rook_lookup(s, occupied);
            rook |= a;
            heavy_piece(s, a, ROOK_MOBILITY, 3, ROOK_OPEN, ROOK_SEVENTH);
        }
        for (Bitboard rest = b.queens[side]; rest;) {
            const int s = pop_lowest(rest);
            const Bitboard a = bishop_lookup(s, occupied) | rook_lookup(s, occupied);
            all |= a;
            heavy_piece(s, a, QUEEN_MOBILITY, 5, QUEEN_OPEN, QUEEN_SEVENTH);
        }
        sink.add(KING_ATTACK + (units < KING_ATTACK_SIZE ? units : KING_ATTACK_SIZE - 1), sign);
        attacks[side] = all | minor | rook;
        by_minor[side] = minor;
        by_rook[side] = rook;

        // The own king's shelter and the enemy pawns storming it.
        const int king = b.king[side], king_row = king / 8, king_file = king % 8;
        const int middle = king_file < 1 ? 1 : king_file > 6 ? 6 : king_file;
        const Bitboard ahead = rows_ahead(side, king_row);
        for (int file = middle - 1; file <= middle + 1; ++file) {
            const Bitboard on_file = file_mask[file] & ahead;
            sink.add(SHELTER + (file == king_file ? 0 : 8) + rows_to_nearest(side, b.pawns[side] & on_file, king_row),
                     sign);
            sink.add(STORM + rows_to_nearest(side, b.pawns[enemy] & on_file, king_row), sign);
        }

        // Passed pawns: the way ahead, a blocker, the kings' distances.
        for (Bitboard rest = passed & b.pawns[side]; rest;) {
            const int s = pop_lowest(rest);
            const int rank = relative_rank(side, s);
            const int stop = side == WHITE ? s - 8 : s + 8;
            if ((occupied & ahead_on_file(side, s)) == 0) sink.add(PASSED_FREE + rank, sign);
            if (b.pieces[enemy] & square_mask[stop]) sink.add(PASSED_BLOCKED + rank, sign);
            sink.add(PASSED_OWN_KING + rank, sign * distance(b.king[side], stop));
            sink.add(PASSED_ENEMY_KING + rank, sign * distance(b.king[enemy], stop));
        }
    }

    // Threats, by the side that makes them.
    for (int side = BLACK; side <= WHITE; ++side) {
        const int sign = sign_of(side), enemy = 1 - side;
        const Bitboard pawn_attacks = pawn_attack_set(b.pawns[side], side);
        sink.add(THREAT_BY_PAWN + 0, sign * popcount(b.bishops[enemy] & pawn_attacks));
        sink.add(THREAT_BY_PAWN + 1, sign * popcount(b.knights[enemy] & pawn_attacks));
        sink.add(THREAT_BY_PAWN + 2, sign * popcount(b.rooks[enemy] & pawn_attacks));
        sink.add(THREAT_BY_PAWN + 3, sign * popcount(b.queens[enemy] & pawn_attacks));
        sink.add(THREAT_BY_MINOR + 0, sign * popcount(b.rooks[enemy] & by_minor[side]));
        sink.add(THREAT_BY_MINOR + 1, sign * popcount(b.queens[enemy] & by_minor[side]));
        sink.add(THREAT_BY_ROOK, sign * popcount(b.queens[enemy] & by_rook[side]));
        const Bitboard targets = b.pieces[enemy] & ~b.pawns[enemy] & ~square_mask[b.king[enemy]];
        sink.add(HANGING, sign * popcount(targets & attacks[side] & ~attacks[enemy]));
    }
    sink.add(TEMPO, p.side_to_move == WHITE ? 1 : -1);
}

struct PhaseScale {
    int phase, scale;
};

PhaseScale phase_and_scale(const Position& p) {
    const Sides b = sides_of(p);
    int npm[2], strength[2];
    for (int side = BLACK; side <= WHITE; ++side) {
        npm[side] = 3 * popcount(b.knights[side] | b.bishops[side]) + 5 * popcount(b.rooks[side]) +
                    9 * popcount(b.queens[side]);
        strength[side] = npm[side] + popcount(b.pawns[side]);
    }
    if ((b.pawns[0] | b.pawns[1]) == 0 && npm[0] <= 3 && npm[1] <= 3) return {0, 0};
    const int phase = modern_phase(p);
    if (strength[WHITE] != strength[BLACK]) {
        const int strong = strength[WHITE] > strength[BLACK] ? WHITE : BLACK;
        if (b.pawns[strong] == 0) {
            if (npm[strong] <= 3) return {phase, 0};
            if (npm[strong] - npm[1 - strong] <= 3) return {phase, 16};
        }
    }
    if (npm[WHITE] == 3 && npm[BLACK] == 3 && popcount(b.bishops[WHITE]) == 1 && popcount(b.bishops[BLACK]) == 1 &&
        ((b.bishops[WHITE] & LIGHT_SQUARES) != 0) != ((b.bishops[BLACK] & LIGHT_SQUARES) != 0))
        return {phase, 64};
    return {phase, ENDGAME_SCALE_FULL};
}

inline int32_t for_side_to_move(const Position& p, int32_t white_score) {
    return p.side_to_move == WHITE ? white_score : -white_score;
}

// The fast evaluation: sums from the Position, pawn terms from the cache.
[[gnu::always_inline]] inline int32_t evaluate_cached(const Position& p, ModernEvalCache& cache) {
    const PhaseScale ps = phase_and_scale(p);
    if (ps.phase == 0 && ps.scale == 0) return 0;
    ModernPawnEntry& entry = cache.slots[modern_pawn_slot(p.white_pawns, p.black_pawns)];
    if (entry.white_pawns != p.white_pawns || entry.black_pawns != p.black_pawns) {
        ScoreSink pawns{modern_weights_default};
        const Bitboard passed = pawn_terms(p.white_pawns, p.black_pawns, pawns);
        entry = {p.white_pawns, p.black_pawns, passed, pawns.mg, pawns.eg};
    }
    ScoreSink sink{modern_weights_default, p.psq_mg + entry.mg, p.psq_eg + entry.eg};
    piece_terms(p, entry.passed, sink);
    return for_side_to_move(p, modern_blend(sink.mg, sink.eg, ps.phase, ps.scale));
}

[[gnu::target("popcnt"), gnu::flatten]] int32_t evaluate_with_popcnt(const Position& p, ModernEvalCache& cache) {
    return evaluate_cached(p, cache);
}

[[gnu::flatten]] int32_t evaluate_portable(const Position& p, ModernEvalCache& cache) {
    return evaluate_cached(p, cache);
}

// Every term from the board into a sink.
template <class Sink>
void all_terms(const Position& p, Sink& sink) {
    material_and_squares(p, sink);
    const Bitboard passed = pawn_terms(p.white_pawns, p.black_pawns, sink);
    piece_terms(p, passed, sink);
}

}  // namespace

int modern_phase(const Position& p) {
    const int phase = popcount(p.white_knights | p.black_knights | p.white_bishops | p.black_bishops) +
                      2 * popcount(p.white_rooks | p.black_rooks) + 4 * popcount(p.white_queens | p.black_queens);
    return phase < PHASE_MAX ? phase : PHASE_MAX;
}

int32_t modern_blend(int64_t mg, int64_t eg, int phase, int scale) {
    const int64_t blended = mg * phase * ENDGAME_SCALE_FULL + eg * (PHASE_MAX - phase) * scale;
    return static_cast<int32_t>(blended / (PHASE_MAX * ENDGAME_SCALE_FULL));
}

int32_t modern_evaluate(const Position& position, ModernEvalCache& cache) {
    return cpu_has_popcnt ? evaluate_with_popcnt(position, cache) : evaluate_portable(position, cache);
}

int32_t modern_evaluate_with(const Position& position, const EvalPair* weights) {
    const PhaseScale ps = phase_and_scale(position);
    if (ps.phase == 0 && ps.scale == 0) return 0;
    ScoreSink sink{weights};
    all_terms(position, sink);
    return for_side_to_move(position, modern_blend(sink.mg, sink.eg, ps.phase, ps.scale));
}

void modern_trace(const Position& position, ModernTrace& trace) {
    for (int16_t& c : trace.coeff) c = 0;
    const PhaseScale ps = phase_and_scale(position);
    trace.phase = ps.phase;
    trace.scale = ps.scale;
    TraceSink sink{trace.coeff};
    all_terms(position, sink);
}

int32_t modern_trace_score(const ModernTrace& trace, const EvalPair* weights) {
    int64_t mg = 0, eg = 0;
    for (int i = 0; i < MODERN_WEIGHT_COUNT; ++i) {
        mg += static_cast<int64_t>(trace.coeff[i]) * weights[i].mg;
        eg += static_cast<int64_t>(trace.coeff[i]) * weights[i].eg;
    }
    return modern_blend(mg, eg, trace.phase, trace.scale);
}

void modern_psq_from_scratch(const Position& position, int32_t& mg, int32_t& eg) {
    ScoreSink sink{modern_weights_default};
    material_and_squares(position, sink);
    mg = sink.mg;
    eg = sink.eg;
}

namespace {

struct WeightNames {
    char text[MODERN_WEIGHT_COUNT][32];
};

WeightNames make_weight_names() {
    WeightNames names{};
    static const char* const types[] = {"pawn", "bishop", "knight", "rook", "queen", "king"};
    struct Section {
        int start, size;
        const char* name;
        const char* const* labels;  // entry labels instead of numbers, or null
    };
    static const char* const minor_victims[] = {"rook", "queen"};
    static const char* const pawn_victims[] = {"bishop", "knight", "rook", "queen"};
    static const char* const shelter[] = {"[0][0]", "[0][1]", "[0][2]", "[0][3]", "[0][4]", "[0][5]",
                                          "[0][6]", "[0][7]", "[1][0]", "[1][1]", "[1][2]", "[1][3]",
                                          "[1][4]", "[1][5]", "[1][6]", "[1][7]"};
    const Section sections[] = {
        {MATERIAL, 5, "material", types},
        {BISHOP_MOBILITY, BISHOP_MOBILITY_SIZE, "bishop_mobility", nullptr},
        {KNIGHT_MOBILITY, KNIGHT_MOBILITY_SIZE, "knight_mobility", nullptr},
        {ROOK_MOBILITY, ROOK_MOBILITY_SIZE, "rook_mobility", nullptr},
        {QUEEN_MOBILITY, QUEEN_MOBILITY_SIZE, "queen_mobility", nullptr},
        {KING_ATTACK, KING_ATTACK_SIZE, "king_attack", nullptr},
        {SHELTER, 16, "shelter", shelter},
        {STORM, 8, "storm", nullptr},
        {PASSED, 8, "passed", nullptr},
        {PASSED_FREE, 8, "passed_free", nullptr},
        {PASSED_BLOCKED, 8, "passed_blocked", nullptr},
        {PASSED_OWN_KING, 8, "passed_own_king", nullptr},
        {PASSED_ENEMY_KING, 8, "passed_enemy_king", nullptr},
        {ISOLATED, 1, "isolated", nullptr},
        {DOUBLED, 1, "doubled", nullptr},
        {BACKWARD, 1, "backward", nullptr},
        {CONNECTED, 8, "connected", nullptr},
        {PHALANX, 8, "phalanx", nullptr},
        {BISHOP_PAIR, 1, "bishop_pair", nullptr},
        {ROOK_OPEN, 1, "rook_open", nullptr},
        {ROOK_HALF_OPEN, 1, "rook_half_open", nullptr},
        {QUEEN_OPEN, 1, "queen_open", nullptr},
        {QUEEN_HALF_OPEN, 1, "queen_half_open", nullptr},
        {ROOK_SEVENTH, 1, "rook_seventh", nullptr},
        {QUEEN_SEVENTH, 1, "queen_seventh", nullptr},
        {KNIGHT_OUTPOST, 1, "knight_outpost", nullptr},
        {BISHOP_OUTPOST, 1, "bishop_outpost", nullptr},
        {THREAT_BY_PAWN, 4, "threat_by_pawn", pawn_victims},
        {THREAT_BY_MINOR, 2, "threat_by_minor", minor_victims},
        {THREAT_BY_ROOK, 1, "threat_by_rook[queen]", nullptr},
        {HANGING, 1, "hanging", nullptr},
        {TEMPO, 1, "tempo", nullptr},
    };
    for (const Section& section : sections) {
        for (int i = 0; i < section.size; ++i) {
            char* out = names.text[section.start + i];
            if (section.labels == shelter)
                std::snprintf(out, sizeof names.text[0], "%s%s", section.name, shelter[i]);
            else if (section.labels)
                std::snprintf(out, sizeof names.text[0], "%s[%s]", section.name, section.labels[i]);
            else if (section.size == 1)
                std::snprintf(out, sizeof names.text[0], "%s", section.name);
            else
                std::snprintf(out, sizeof names.text[0], "%s[%d]", section.name, i);
        }
    }
    for (int type = 0; type < 6; ++type)
        for (int i = 0; i < PSQ_SQUARES; ++i)
            std::snprintf(names.text[PSQ + type * PSQ_SQUARES + i], sizeof names.text[0], "psq_%s[%d]", types[type], i);
    return names;
}

}  // namespace

const char* modern_weight_name(int index) {
    static const WeightNames names = make_weight_names();
    return index >= 0 && index < MODERN_WEIGHT_COUNT ? names.text[index] : "?";
}
