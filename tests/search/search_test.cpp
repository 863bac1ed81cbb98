// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <sstream>

#include "board/attack.h"
#include "engine/uci.h"
#include "eval/eval.h"
#include "moves/movegen.h"
#include "search/search.h"
#include "support/search_fixture.h"

namespace {

// Exhaustive check, independent of the search: does the side to move force mate
// within n of its own moves?
bool mates_within(Position& p, int n);

bool every_reply_loses(Position& p, int n) {
    MoveEntry list[MAX_MOVES];
    MoveEntry* end = generate_legal_moves(list, p);
    if (end == list) return side_to_move_in_check(p);
    if (n == 0) return false;
    for (MoveEntry* e = list; e != end; ++e) {
        make_move(p, e->move);
        const bool lost = mates_within(p, n);
        Unmake(p);
        if (!lost) return false;
    }
    return true;
}

bool mates_within(Position& p, int n) {
    if (n == 0) return false;
    MoveEntry list[MAX_MOVES];
    MoveEntry* end = generate_legal_moves(list, p);
    for (MoveEntry* e = list; e != end; ++e) {
        make_move(p, e->move);
        const bool mates = every_reply_loses(p, n - 1);
        Unmake(p);
        if (mates) return true;
    }
    return false;
}

using SearchTest = SearchFixture;

TEST_F(SearchTest, FindsMatesInOneTwoAndThree) {
    const struct {
        const char* fen;
        int moves;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1", 1},
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 2},
        {"2k5/8/8/2K5/8/8/8/7Q w - - 0 1", 3},
    };
    for (const auto& c : cases) {
        Position& p = setup(c.fen);
        ASSERT_TRUE(mates_within(p, c.moves)) << c.fen;
        ASSERT_FALSE(mates_within(p, c.moves - 1)) << c.fen;
        EXPECT_EQ(run(12), c.moves == 1 ? RESULT_CHECKMATE : RESULT_NONE) << c.fen;
        EXPECT_EQ(root_pv.moves[0].score, MATE_SCORE - (2 * c.moves - 1)) << c.fen;
        // The line, played out, ends in mate.
        ASSERT_EQ(root_pv.count, 2 * c.moves - 1) << c.fen;
        Position copy = p;
        for (int i = 0; i < root_pv.count; ++i) make_move(copy, root_pv.moves[i].move);
        MoveEntry list[MAX_MOVES];
        EXPECT_EQ(generate_legal_moves(list, copy), list) << c.fen;
        EXPECT_TRUE(side_to_move_in_check(copy)) << c.fen;
        // The search stops after the iteration that found the mate.
        EXPECT_EQ(output_.find("13. "), std::string::npos);
    }
}

// Published test positions with their known best moves: the Win at Chess
// suite's combinations (sacrifices, quiet moves, checks) and a zugzwang in
// which passing, as the null move does, would look best. Each is searched to
// a fixed depth at which the engine finds the move.
TEST_F(SearchTest, FindsThePublishedBestMoves) {
    const struct {
        const char* name;
        const char* fen;
        const char* best;
        int depth;
    } cases[] = {
        {"WAC.001", "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", "Qg6", 8},
        {"WAC.003", "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1", "Rg3", 3},
        {"WAC.004", "r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - - 0 1", "Qxh7+", 3},
        {"WAC.006", "7k/p7/1R5K/6r1/6p1/6P1/8/8 w - - 0 1", "Rb7", 5},
        {"WAC.007", "rnbqkb1r/pppp1ppp/8/4P3/6n1/7P/PPPNPPP1/R1BQKBNR b KQkq - 0 1", "Ne3", 5},
        {"WAC.009", "3q1rk1/p4pp1/2pb3p/3p4/6Pr/1PNQ4/P1PB1PP1/4RRK1 b - - 0 1", "Bh2+", 3},
        {"WAC.011", "r1b1kb1r/3q1ppp/pBp1pn2/8/Np3P2/5B2/PPP3PP/R2Q1RK1 w kq - 0 1", "Bxc6", 5},
        {"WAC.013", "5rk1/pp4p1/2n1p2p/2Npq3/2p5/6P1/P3P1BP/R4Q1K w - - 0 1", "Qxf8+", 4},
        {"zugzwang", "8/8/p1p5/1p5p/1P5p/8/PPP2K1p/4R1rk w - - 0 1", "Rf1", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_hash_tables();
        Position& p = setup(c.fen);
        const Move best = parse_move(c.best, p).move;
        ASSERT_NE(best, 0u) << c.best;
        run(c.depth);
        ASSERT_GT(root_pv.count, 0);
        char san[SAN_SIZE];
        move_to_san(san, root_pv.moves[0].move, p);
        EXPECT_EQ(root_pv.moves[0].move, best) << "played " << san << " instead of " << c.best;
    }
}

TEST_F(SearchTest, RootPositionsThatAreAlreadyOver) {
    const struct {
        const char* fen;
        int result;
    } cases[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", RESULT_CHECKMATE},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", RESULT_STALEMATE},
        {"4k3/8/8/8/8/2n5/8/4K3 w - - 0 1", RESULT_NO_MATERIAL},
    };
    for (const auto& c : cases) {
        setup(c.fen);
        EXPECT_EQ(run(5), c.result) << c.fen;
        EXPECT_EQ(root_pv.count, 0) << c.fen;
    }
    Position& p = setup("4k3/8/8/8/8/8/4P3/4K2R w - - 0 1");
    p.fifty_count = 100;
    EXPECT_EQ(run(5), RESULT_FIFTY_MOVES);
}

TEST_F(SearchTest, RepetitionEndsTheGameOnlyOnTheThirdOccurrence) {
    setup(START_FEN);
    play({"Nf3", "Nf6", "Ng1", "Ng8"});
    EXPECT_EQ(repetition_count(position_), 1);
    EXPECT_EQ(run(3), RESULT_NONE);
    play({"Nf3", "Nf6", "Ng1", "Ng8"});
    EXPECT_EQ(repetition_count(position_), 2);
    EXPECT_EQ(run(3), RESULT_REPETITION);
    EXPECT_EQ(root_pv.count, 0);
    // While pondering the position is searched all the same.
    game.pondering = 1;
    EXPECT_NE(run(3), RESULT_REPETITION);
    EXPECT_GT(root_pv.count, 0);
    game.pondering = 0;
}

TEST_F(SearchTest, SingleLegalMoveIsPlayedWithoutSearching) {
    setup("k7/8/8/8/8/8/q7/2K5 w - - 0 1");
    EXPECT_EQ(run(8), RESULT_NONE);
    ASSERT_EQ(root_pv.count, 1);
    EXPECT_EQ(root_pv.moves[0].move, make_move_word(C1, D1, KING));
    EXPECT_EQ(output_.find(" 1. "), std::string::npos);
}

TEST_F(SearchTest, ReportsTheResultOfItsOwnMove) {
    setup("6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1");
    EXPECT_EQ(run(4), RESULT_CHECKMATE);
    setup("k7/8/1K6/8/8/8/8/2Q5 w - - 0 1");  // every quiet queen move but mate stalemates
    const int result = run(4);
    EXPECT_EQ(result, RESULT_CHECKMATE);
}

// The same search from a fresh state gives the same tree.
TEST_F(SearchTest, IsDeterministic) {
    const char* fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";
    uint64_t nodes[2];
    Move moves[2];
    int count[2];
    for (int run_index = 0; run_index < 2; ++run_index) {
        clear_hash_tables();
        setup(fen);
        run(6);
        nodes[run_index] = last_search_stats.nodes + last_search_stats.qnodes;
        moves[run_index] = root_pv.moves[0].move;
        count[run_index] = root_pv.count;
    }
    EXPECT_EQ(nodes[0], nodes[1]);
    EXPECT_EQ(moves[0], moves[1]);
    EXPECT_EQ(count[0], count[1]);
    EXPECT_GT(nodes[0], 1000u);
}

// The history counters and the pawn memory belong to the worker that searched:
// the same thread, reading moves and scores outside a search afterwards, sees
// none of them (its quiet moves score 0, as on a thread that never searched),
// and the pawn memory a search filled gives the scores of no memory at all.
TEST_F(SearchTest, SearchMemoryStaysInTheWorker) {
    const char* fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";
    setup(fen);
    run(5);
    const SearchWorker& w = main_worker;
    EXPECT_TRUE(std::any_of(&w.history[0][0], &w.history[0][0] + 64 * 64, [](int32_t c) { return c > 0; }))
        << "the search raised no counter";
    MoveEntry list[MAX_MOVES];
    setup(fen);
    const MoveEntry* const end = generate_legal_moves(list, position_);
    int quiet = 0;
    for (const MoveEntry* e = list; e != end; ++e) {
        if (is_capture(e->move) || move_promotion(e->move) != 0) continue;
        ++quiet;
        EXPECT_EQ(e->score, 0) << "a counter reached the command side: move " << e->move;
    }
    EXPECT_GT(quiet, 20);

    PawnCache& memory = main_worker.pawn_cache;
    for (const char* other : {fen, "8/pp3k2/2p5/8/3P4/2P5/PP3K2/8 w - - 0 1", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"}) {
        setup(other);
        EXPECT_EQ(evaluate(position_, memory), evaluate(position_)) << other;
        EXPECT_EQ(evaluate(position_, memory), evaluate(position_)) << other << " (from the memory)";
    }
}

TEST_F(SearchTest, ThinkingLinesOnePerIteration) {
    setup("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    run(5);
    for (int k = 1; k <= 5; ++k) {
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%2d. ", k);
        const size_t at = output_.find(prefix);
        EXPECT_NE(at, std::string::npos) << prefix;
        EXPECT_EQ(output_.find(prefix, at + 1), std::string::npos) << prefix;
        std::snprintf(prefix, sizeof prefix, "%2d& ", k);
        EXPECT_NE(output_.find(prefix), std::string::npos) << prefix;
    }
    EXPECT_NE(output_.find("nodes  ==> interior: "), std::string::npos);
    // Ply, score, centiseconds, nodes, then two blanks and the line in SAN.
    const std::regex thinking(R"(^ ?\d+[.&] +(-?\d+|\+\+\+) +\d+ +\d+   ([^ ]+ )+$)");
    int lines = 0;
    std::istringstream in(output_);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 3 && (line[2] == '.' || line[2] == '&')) {
            ++lines;
            EXPECT_TRUE(std::regex_match(line, thinking)) << line;
        }
    EXPECT_GE(lines, 10);
}

TEST_F(SearchTest, StopSearchKeepsTheBestMoveSoFar) {
    setup(START_FEN);
    game.stop_search = 1;
    EXPECT_EQ(run(10), RESULT_NONE);
    ASSERT_EQ(root_pv.count, 1);  // the best move of the first scores
    EXPECT_NE(root_pv.moves[0].move, 0u);
    game.stop_search = 0;
}

TEST_F(SearchTest, ClockStopsASearchWithZeroLimits) {
    setup("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8");
    game.soft_time_limit = 0;
    game.hard_time_limit = 0;
    run(40, 0);  // the node search's check alone (the driver would end the search itself)
    EXPECT_EQ(game.stop_search.load(), 1);
    EXPECT_NE(root_pv.moves[0].move, 0u);
    game.stop_search = 0;
}

// The periodic check with the time already up, in a search that has completed
// its first iteration: while pondering the clock waits and is checked at the
// first node after the ponder hit; a node limit holds while pondering too; a
// helper stops on the node limit as the main thread does.
TEST_F(SearchTest, PeriodicCheckOfTheLimits) {
    game.soft_time_limit = 0;
    game.hard_time_limit = 0;
    SearchWorker& w = worker();
    w.completed_depth = 1;
    game.pondering = 1;
    for (uint32_t node = 0; node < 3 * DEFAULT_CHECK_INTERVAL; ++node) ASSERT_FALSE(out_of_time(w)) << node;
    game.pondering = 0;
    EXPECT_TRUE(out_of_time(w));
    EXPECT_EQ(game.stop_search.load(), 1);
    game.stop_search = 0;

    game.pondering = 1;
    game.node_limit = 500;
    game.check_interval = 10;
    SearchWorker& limited = worker();
    limited.stats.nodes = 500;
    bool stopped = false;
    for (int node = 0; node <= 11 && !stopped; ++node) stopped = out_of_time(limited);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(game.stop_search.load(), 1);
    game.stop_search = 0;
    game.pondering = 0;

    static SearchWorker helper;
    std::atomic<int32_t> helper_stop{0};
    init_search_worker(helper, 1, helper_stop);
    clear_search_stats(helper.stats);
    stopped = false;
    for (int node = 0; node <= 11 && !stopped; ++node) stopped = out_of_time(helper);
    EXPECT_TRUE(stopped);
    game.stop_search = 0;
    game.node_limit = 0;
    game.check_interval = DEFAULT_CHECK_INTERVAL;
}

TEST_F(SearchTest, NodeAtThePlyLimitIsSafe) {
    Position& p = setup("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8");
    SearchWorker& w = worker();
    PvLine pv;
    int32_t max_ply = 0;
    w.in_check[MAX_PLY - 1] = 0;
    w.ply_moves[MAX_PLY - 1] = w.ply_moves[0];
    const Position before = p;
    const int32_t score = search(w, p, pv, -INFINITE_SCORE, INFINITE_SCORE, 10 * ONE_PLY, MAX_PLY - 1, 0, 1, max_ply);
    // The per-ply arrays end there: the node gets its static score, searches
    // nothing and leaves no line.
    EXPECT_EQ(score, evaluate(p));
    EXPECT_NE(score, 0);  // the position is not level, so a 0 from a cut-off search would show
    EXPECT_EQ(pv.count, 0);
    EXPECT_EQ(w.stats.nodes + w.stats.qnodes, 0u);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
}

TEST(AspirationWindow, WidensAndOpens) {
    char line[96];
    // Iteration 2 after a score of 20: (-13, 53); a fail-low widens alpha by 100.
    int32_t alpha = -13, beta = 53;
    int lows = 0, highs = 0;
    ASSERT_TRUE(widen_window(alpha, beta, -13, lows, highs, line, sizeof line));
    EXPECT_STREQ(line, "--- (-13,53) -> (-113,-13)\n");
    // A second fail-low opens alpha fully.
    ASSERT_TRUE(widen_window(alpha, beta, -113, lows, highs, line, sizeof line));
    EXPECT_STREQ(line, "--- (-113,-13) -> (-50001,-113)\n");
    // Fail high, then fail low: beta opens fully and alpha drops by 100 (the
    // iteration's first fail-low); a further fail-high opens the whole window.
    alpha = 0, beta = 66, lows = 0, highs = 0;
    ASSERT_TRUE(widen_window(alpha, beta, 66, lows, highs, line, sizeof line));
    EXPECT_STREQ(line, "+++ (0,66) -> (66,166)\n");
    ASSERT_TRUE(widen_window(alpha, beta, 66, lows, highs, line, sizeof line));
    EXPECT_STREQ(line, "--- (66,166) -> (-34,50001)\n");
    ASSERT_TRUE(widen_window(alpha, beta, 50001, lows, highs, line, sizeof line));
    EXPECT_STREQ(line, "+++ (-34,50001) -> (-50001,50001)\n");
    // Inside the window nothing changes.
    alpha = -10, beta = 10, lows = 0, highs = 0;
    EXPECT_FALSE(widen_window(alpha, beta, 3, lows, highs, line, sizeof line));
    EXPECT_EQ(alpha, -10);
    EXPECT_EQ(beta, 10);
}

TEST(SortRootMoves, HighestFirstAndStable) {
    MoveEntry list[] = {{1, 5}, {2, 9}, {3, 5}, {4, -2}, {5, 9}};
    sort_root_moves(list, list + 5);
    const Move expected[] = {2, 5, 1, 3, 4};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i].move, expected[i]);
}

}  // namespace

// The quiescence copy that processors without BMI1 and BMI2 run against the
// one this processor runs: the same score, line and node count, and the
// position as it was, from quiet, tactical, checking and promoting positions
// and with full and narrow windows.
TEST_F(SearchTest, QuiescenceCopiesAgree) {
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
        "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",        // nothing to take
        "4k3/1P6/8/8/8/8/6p1/4K3 b - - 0 1",                              // promotions on both sides
        "4k3/8/8/2KpP2r/8/8/8/8 w - d6 0 1",                              // en passant along a pinned rank
        "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",  // mated
        "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 9",
    };
    const int32_t windows[][2] = {{-INFINITE_SCORE, INFINITE_SCORE}, {-50, 50}, {200, 201}, {-400, -399}};
    for (const char* fen : fens) {
        for (const auto& window : windows) {
            Position& p = setup(fen);
            const Position before = p;
            struct Result {
                int32_t score, max_ply;
                uint64_t qnodes;
                PvLine pv;
            } results[2];
            for (int copy = 0; copy < 2; ++copy) {
                SearchWorker& w = worker();
                w.in_check[0] = side_to_move_in_check(p);
                Result& r = results[copy];
                r.max_ply = 0;
                r.score = (copy == 0 ? quiesce : quiesce_portable)(w, p, r.pv, window[0], window[1], 0, 0, r.max_ply);
                r.qnodes = w.stats.qnodes;
                ASSERT_EQ(std::memcmp(&p, &before, sizeof p), 0) << fen;
            }
            const std::string where = std::string(fen) + " window " + std::to_string(window[0]);
            EXPECT_EQ(results[0].score, results[1].score) << where;
            EXPECT_EQ(results[0].qnodes, results[1].qnodes) << where;
            EXPECT_GT(results[0].qnodes, 0u) << where;
            EXPECT_EQ(results[0].max_ply, results[1].max_ply) << where;
            ASSERT_EQ(results[0].pv.count, results[1].pv.count) << where;
            for (int i = 0; i < results[0].pv.count; ++i)
                EXPECT_EQ(results[0].pv.moves[i].move, results[1].pv.moves[i].move) << where << " ply " << i;
        }
    }
}

namespace {

// Plays the line from the position on a copy: true when every move is legal
// where it is played and no position of the line repeats one before it.
bool playable_without_repetition(const Position& position, const PvLine& line) {
    Position p;
    copy_position(position, p);
    for (int i = 0; i < line.count; ++i) {
        MoveEntry list[MAX_MOVES];
        MoveEntry* const end = generate_legal_moves(list, p);
        if (std::none_of(list, end, [&](const MoveEntry& e) { return e.move == line.moves[i].move; })) return false;
        make_move(p, line.moves[i].move);
        if (repetition_count(p) > 0) return false;
    }
    return true;
}

Move coord_move(Position& p, const char* text) {
    const Move move = parse_uci_move(text, p);
    EXPECT_NE(move, 0u) << text;
    return move;
}

}  // namespace

// After a search the tables hold the line; a line cut after its first move is
// lengthened from them with legal moves, never past the length asked for.
TEST_F(SearchTest, LinesLengthenedFromTheTables) {
    const char* const fens[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        clear_hash_tables();
        setup(fen);
        run(7);
        PvLine line;
        line.count = 1;
        line.moves[0] = root_pv.moves[0];
        extend_pv_from_table(position_, line, 7);
        EXPECT_GE(line.count, 3);
        EXPECT_LE(line.count, 7);
        EXPECT_EQ(line.moves[0].move, root_pv.moves[0].move);
        EXPECT_TRUE(playable_without_repetition(position_, line));
        // The length asked for bounds it.
        line.count = 1;
        extend_pv_from_table(position_, line, 2);
        EXPECT_EQ(line.count, 2);
        // The reply to ponder on is the line's second move, else the table's.
        Position after;
        copy_position(position_, after);
        make_move(after, line.moves[0].move);
        EXPECT_EQ(ponder_move_after(position_, line), line.moves[1].move);
        line.count = 1;
        EXPECT_EQ(ponder_move_after(position_, line), table_move(after));
        EXPECT_NE(table_move(after), 0u);
    }
}

// Table moves that are illegal are not taken, and a line that would come back
// to a position it has passed stops before it.
TEST_F(SearchTest, LinesFromTheTablesStopAtBadMovesAndRepetitions) {
    Position& p = setup("7k/8/8/8/8/8/8/K7 w - - 0 1");
    // Ka2 Kh7 Ka1 Kh8 comes back to the start.
    const char* const cycle[] = {"a1a2", "h8h7", "a2a1", "h7h8"};
    Move moves[4];
    for (int i = 0; i < 4; ++i) {
        moves[i] = coord_move(p, cycle[i]);
        store_exact(p.hash_key, moves[i], 0, 5, 0);
        make_move(p, moves[i]);
    }
    for (int i = 0; i < 4; ++i) Unmake(p);
    PvLine line;
    line.count = 1;
    line.moves[0] = {moves[0], 0};
    extend_pv_from_table(p, line, 10);
    ASSERT_EQ(line.count, 3);
    EXPECT_EQ(line.moves[1].move, moves[1]);
    EXPECT_EQ(line.moves[2].move, moves[2]);

    // A move the position does not have (a king move of the wrong side) ends
    // the line; so does no entry at all.
    clear_hash_tables();
    Position after;
    copy_position(p, after);
    make_move(after, moves[0]);
    store_exact(after.hash_key, make_move_word(A2, A3, KING), 0, 5, 0);
    line.count = 1;
    extend_pv_from_table(p, line, 10);
    EXPECT_EQ(line.count, 1);
    EXPECT_EQ(ponder_move_after(p, line), 0u);
    clear_hash_tables();
    extend_pv_from_table(p, line, 10);
    EXPECT_EQ(line.count, 1);
    EXPECT_EQ(ponder_move_after(p, line), 0u);
}
