// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/bench.h"

#include <cinttypes>

#include "app/log.h"
#include "board/make_move.h"
#include "engine/game_state.h"
#include "engine/timeman.h"
#include "moves/notation.h"
#include "search/iterate.h"
#include "search/ordering.h"
#include "search/tt.h"

const char* const bench_positions[] = {
    // Openings.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkb1r/pppp1ppp/5n2/4p3/2B1P3/8/PPPP1PPP/RNBQK1NR w KQkq - 2 3",
    "r1bqkbnr/pp1ppppp/2n5/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 1 5",
    "rnbqk2r/ppp1ppbp/3p1np1/8/2PPP3/2N5/PP3PPP/R1BQKBNR w KQkq - 0 5",
    // Middlegames.
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2kr3r/ppp2ppp/2n1bn2/2bqp3/8/2NP1NP1/PPPBPPBP/R2Q1RK1 b - - 0 9",
    "r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 0 10",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/R4RK1 w - - 0 12",
    "2r2rk1/pp1bqpp1/2n1p2p/3pP3/3P4/P1PB1N2/5PPP/R2Q1RK1 w - - 0 16",
    "r1bqr1k1/pp3pbp/2pp1np1/4n3/2PNP3/2N1BP2/PP1Q2PP/R3KB1R w KQ - 0 11",
    "rnb2rk1/pp2qppp/2pb4/3p4/3P4/2NBPN2/PP3PPP/R2QK2R w KQ - 0 9",
    // Tactics.
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10",
    "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 9",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 12",
    "r4rk1/ppp2ppp/2n5/2bqp1B1/8/2P5/PP1NQPPP/R4RK1 b - - 0 13",
    // Endgames.
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
    "8/5pk1/6p1/7p/7P/6P1/5PK1/8 w - - 0 1",
    "8/8/8/3k4/8/8/2K4R/8 w - - 0 1",
    "6k1/5p2/6p1/8/7P/8/r4PK1/4R3 w - - 0 40",
    "8/3b4/2k5/8/3PK3/4B3/8/8 w - - 0 50",
    "4k3/1P6/8/8/8/8/6p1/4K3 b - - 0 1",
    "8/pp3k2/2p5/3p4/3P4/2P1K3/PP6/8 w - - 0 30",
    "3r2k1/5pp1/7p/8/8/6P1/5P1P/2R3K1 w - - 0 35",
};
const int bench_position_count = sizeof bench_positions / sizeof bench_positions[0];

uint64_t run_bench(int depth) {
    Position position;
    static UndoRecord history[MAX_UNDO];
    position.history = history;
    game.book_enabled = 0;
    game.pondering = 0;
    game.soft_time_limit = INT32_MAX;
    game.hard_time_limit = INT32_MAX;
    game.max_depth = depth;
    game.hash_size = BENCH_HASH_BYTES;
    allocate_trans_table();

    uint64_t total = 0;
    int64_t searching_ms = 0;  // the searches alone, without clearing the tables
    for (int i = 0; i < bench_position_count; ++i) {
        if (settspos(position, bench_positions[i]) == nullptr) continue;
        clear_hash_tables();
        game.stop_search = 0;
        engine_log_quiet = true;  // the thinking lines go to the log only
        const int64_t start = read_clock();
        iterative_deepening(position, 0);
        searching_ms += read_clock() - start;
        engine_log_quiet = false;
        const uint64_t nodes = last_search_stats.nodes + last_search_stats.qnodes;
        total += nodes;
        char san[SAN_SIZE] = "(none)";
        if (root_pv.count > 0) move_to_san(san, root_pv.moves[0].move, position);
        print_stdoutf("position %2d: best %-8s nodes %12" PRIu64 "\n", i + 1, san, nodes);
    }
    const int64_t ms = searching_ms + 1;
    print_stdoutf("\nNodes searched: %" PRIu64 "\nNodes/second: %" PRIu64 "\n", total,
                  total * 1000 / static_cast<uint64_t>(ms));
    return total;
}
