// SPDX-License-Identifier: GPL-3.0-or-later
// Evaluation speed: evaluates a fixed set of positions over and over and
// reports evaluations per second, for the classic evaluation and then for the
// modern style's (each with the memory a searching thread keeps). The sum of
// the scores is printed so that the work cannot be optimised away, and doubles
// as a check that an evaluation has not changed between two builds.
//
// Usage: eval_bench [calls]   (default 5,000,000 for each evaluation)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/startup.h"
#include "board/position.h"
#include "eval/eval.h"
#include "eval/modern/modern_eval.h"

namespace {

const char* const bench_fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkb1r/pppp1ppp/5n2/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqk2r/ppp1bppp/3p1n2/4p3/3PP3/2N1BN2/PPP2PPP/R2QKB1R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 9",
    "2kr3r/ppp2ppp/2n1b3/2b1p3/4P3/2NP1N2/PPP2PPP/R1B2RK1 b - - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 0 10",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 1",
    "4rrk1/pp3ppp/8/8/8/8/PP3PPP/4RRK1 w - - 0 1",
    "2r3k1/1R3ppp/8/8/8/8/5PPP/6K1 b - - 0 1",
    "6k1/5ppp/8/3N4/8/8/5PPP/6K1 w - - 0 1",
    "8/5pk1/6p1/4N3/3P4/6P1/6PK/8 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/pp3k2/2p5/8/2P5/8/PP3K2/8 b - - 0 1",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
    "2k5/B1p5/1p6/8/8/6P1/5PKP/8 w - - 0 1",
    "1q4k1/8/8/8/8/8/8/Q5K1 w - - 0 1",
    "6rk/6pp/8/8/8/8/6PP/6KR w - - 0 1",
};
constexpr int POSITION_COUNT = sizeof bench_fens / sizeof bench_fens[0];

// Times `rounds` passes over the positions and prints the figures under a title.
template <class Evaluate>
void time_evaluation(const char* title, const Position* positions, long long rounds, Evaluate evaluate_one) {
    int64_t sum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long long round = 0; round < rounds; ++round)
        for (int i = 0; i < POSITION_COUNT; ++i) sum += evaluate_one(positions[i]);
    const auto stop = std::chrono::steady_clock::now();

    const long long done = rounds * POSITION_COUNT;
    const double seconds = std::chrono::duration<double>(stop - start).count();
    std::printf("%s\n", title);
    std::printf("Positions: %d\n", POSITION_COUNT);
    std::printf("Evaluations: %lld\n", done);
    std::printf("Score sum: %lld\n", static_cast<long long>(sum));
    std::printf("Seconds: %.3f\n", seconds);
    std::printf("Evaluations/second: %.0f\n", seconds > 0 ? done / seconds : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    long long calls = 5000000;
    if (argc > 1) calls = std::atoll(argv[1]);
    if (calls < POSITION_COUNT) calls = POSITION_COUNT;

    init_engine_tables();
    static Position positions[POSITION_COUNT];
    static PawnCache pawn_cache;  // as a searching thread keeps one
    for (int i = 0; i < POSITION_COUNT; ++i) {
        if (!settspos(positions[i], bench_fens[i])) {
            std::fprintf(stderr, "bad bench position: %s\n", bench_fens[i]);
            return 1;
        }
    }

    static ModernEvalCache modern_cache;
    const long long rounds = calls / POSITION_COUNT;
    time_evaluation("Classic evaluation", positions, rounds,
                    [](const Position& p) { return evaluate(p, pawn_cache); });
    time_evaluation("Modern evaluation", positions, rounds,
                    [](const Position& p) { return modern_evaluate(p, modern_cache); });
    return 0;
}
