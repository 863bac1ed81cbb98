// SPDX-License-Identifier: GPL-3.0-or-later
// Searching, pondering and analysing through the real program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "board/position.h"
#include "moves/notation.h"
#include "support/engine_process.h"

namespace {

// Waits until no search runs: "new" takes the game's position, which the search
// thread holds until it has reported or dropped the result of its search (a
// ponder search or an analysis is stopped first), and the answer to "ping"
// comes after "new" is done. So a move that the search printed shows among
// `seen` before the answer.
bool new_and_sync(EngineProcess& engine, int n, std::vector<std::string>& seen) {
    engine.send("new");
    return engine.sync(n, 20000, &seen);
}

// The first move of the line of a thinking line (" 3.    31    102   Nf3 Nf6 ...").
std::string first_pv_move(const std::string& line) {
    int k = 0, score = 0;
    unsigned long centiseconds = 0, nodes = 0;
    char move[16] = "";
    if (std::sscanf(line.c_str(), "%d. %d %lu %lu %15s", &k, &score, &centiseconds, &nodes, move) != 5) return "";
    return move;
}

// The move of a "move X" line.
std::string move_of(const std::vector<std::string>& lines) {
    for (const std::string& l : lines)
        if (l.rfind("move ", 0) == 0) return l.substr(5);
    return "";
}

TEST(SearchThread, GoPlaysAMoveAndStopStopsAtOnce) {
    EngineProcess engine;
    engine.send("xboard");
    engine.send("st 1");
    engine.send("go");
    std::vector<std::string> seen;
    ASSERT_TRUE(engine.wait_for("move ", 10000, &seen));
    EXPECT_TRUE(has_prefix(seen, " 1. "));  // thinking lines
    engine.send("st 100");
    engine.send("usermove e7e5");
    ASSERT_TRUE(engine.wait_for("soft time limit: 100000", 5000));
    engine.send("?");
    seen.clear();
    ASSERT_TRUE(engine.wait_for("move ", 5000, &seen));
    EXPECT_EQ(engine.quit(), 0);
}

// After its move the engine ponders on the reply it expects. That reply turns
// the ponder search into the search for the next move; another reply starts a
// new search cycle.
TEST(SearchThread, PonderHitAndMiss) {
    const struct {
        const char* name;
        bool expected_reply;
        const char* parsed;                        // how "usermove" takes the reply
        std::vector<std::string> present;          // line beginnings printed up to the next move
        std::vector<std::string> absent;           // line beginnings not printed
    } cases[] = {
        // The ponder search goes on: no new search cycle, no second header.
        {"the expected reply", true, " (predicted)",
         {"pondering and predicted response, setting search times..."},
         {"=== ANALYZING ", "starting new search"}},
        // A new cycle, which computes its limits.
        {"another reply", false, " (not predicted)",
         {"starting new search...", "time left="},
         {"pondering and predicted response"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess engine;
        engine.send("hard");
        engine.send("st 1");
        engine.send("go");
        std::vector<std::string> seen;
        ASSERT_TRUE(engine.wait_for("=== ANALYZING ", 10000, &seen));
        const std::string& header = seen.back();
        ASSERT_EQ(header.size(), std::string("=== ANALYZING e7e5 ===").size()) << header;
        const std::string expected = header.substr(14, 4);
        std::string reply = expected;
        if (!c.expected_reply)
            for (const char* other : {"a7a6", "h7h6", "b7b6"})
                if (expected != other) {
                    reply = other;
                    break;
                }
        engine.send("usermove " + reply);
        seen.clear();
        ASSERT_TRUE(engine.wait_for("move ", 10000, &seen));
        EXPECT_TRUE(has_line(seen, "parsed: " + reply + c.parsed)) << last_lines(seen, 30);
        for (const std::string& prefix : c.present) EXPECT_TRUE(has_prefix(seen, prefix)) << prefix;
        for (const std::string& prefix : c.absent) EXPECT_FALSE(has_prefix(seen, prefix)) << prefix;
        EXPECT_EQ(engine.quit(), 0);
    }
}

TEST(SearchThread, AnalysisThinksAndExitStopsWithoutAMove) {
    EngineProcess engine;
    engine.send("xboard");
    engine.send("setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    engine.send("analyze");
    std::vector<std::string> seen;
    ASSERT_TRUE(engine.wait_for("=== ANALYZING a8a8 ===", 5000, &seen));
    ASSERT_TRUE(engine.wait_for(" 4. ", 20000, &seen));
    engine.send("usermove Bb5");  // played on the game, the analysis goes on
    engine.send("exit");
    seen.clear();
    ASSERT_TRUE(new_and_sync(engine, 1, seen));
    EXPECT_FALSE(has_prefix(seen, "move ")) << last_lines(seen, 30);
    EXPECT_EQ(engine.quit(), 0);
}

// In analysis mode a move, an undo or a new position restarts the analysis on
// the game as it now stands, as the interface expects.
TEST(SearchThread, AnalysisFollowsTheGame) {
    EngineProcess engine;
    engine.send("xboard");
    engine.send("analyze");
    ASSERT_TRUE(engine.wait_for(" 3. ", 10000));
    engine.send("usermove e2e4");
    std::vector<std::string> seen;
    ASSERT_TRUE(engine.wait_for("=== ANALYZING", 5000, &seen));
    ASSERT_TRUE(engine.wait_for(" 3. ", 10000, &seen));
    // Black to move now: the line starts with a legal reply of Black's.
    Position after_e4;
    ASSERT_NE(settspos(after_e4, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"), nullptr);
    const std::string reply = first_pv_move(seen.back());
    EXPECT_NE(parse_move(reply.c_str(), after_e4).move, 0u) << seen.back();
    engine.send("undo");
    ASSERT_TRUE(engine.wait_for("=== ANALYZING", 5000));
    engine.send("setboard 6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1");
    seen.clear();
    ASSERT_TRUE(engine.wait_for("=== ANALYZING", 5000));
    ASSERT_TRUE(engine.wait_for("Rd8#", 10000, &seen));
    engine.send("exit");
    seen.clear();
    ASSERT_TRUE(new_and_sync(engine, 1, seen));
    EXPECT_FALSE(has_prefix(seen, "move ")) << last_lines(seen, 30);
    EXPECT_FALSE(has_prefix(seen, "=== ANALYZING")) << last_lines(seen, 30);
    EXPECT_EQ(engine.quit(), 0);
}

// "exit" right after "analyze" leaves no search behind: the engine never
// searches for its own move in force mode.
TEST(SearchThread, ExitRightAfterAnalyzeLeavesNothingRunning) {
    EngineProcess engine;
    engine.send("analyze");
    engine.send("exit");
    std::vector<std::string> seen;
    ASSERT_TRUE(new_and_sync(engine, 1, seen));
    EXPECT_FALSE(has_prefix(seen, "move ")) << last_lines(seen, 30);
    EXPECT_EQ(engine.quit(), 0);
}

TEST(SearchThread, NewDuringAnalysisDoesNotHang) {
    EngineProcess engine;
    engine.send("analyze");
    ASSERT_TRUE(engine.wait_for(" 3. ", 10000));
    engine.send("new");
    engine.send("ping 1");
    ASSERT_TRUE(engine.wait_for("pong 1", 5000));
    EXPECT_EQ(engine.quit(), 0);
}

TEST(SearchThread, ResultSuppressesTheReport) {
    EngineProcess engine;
    engine.send("st 30");
    engine.send("go");
    ASSERT_TRUE(engine.wait_for(" 3. ", 10000));
    engine.send("result 1-0 {White resigns}");
    std::vector<std::string> seen;
    ASSERT_TRUE(new_and_sync(engine, 1, seen));
    EXPECT_FALSE(has_prefix(seen, "move ")) << last_lines(seen, 30);
    EXPECT_EQ(engine.quit(), 0);
}

TEST(SearchThread, MateAndStalemateResultLines) {
    // The engine mates with White.
    EngineProcess white;
    white.send("setboard 6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1");
    white.send("st 1");
    white.send("go");
    std::vector<std::string> seen;
    ASSERT_TRUE(white.wait_for("1-0 {checkmate}", 10000, &seen));
    EXPECT_EQ(move_of(seen), "Rd8#");
    EXPECT_EQ(white.quit(), 0);
    // The engine to move is stalemated.
    EngineProcess stalemated;
    stalemated.send("setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    stalemated.send("go");
    seen.clear();
    ASSERT_TRUE(stalemated.wait_for("1/2-1/2 {stalemate}", 10000, &seen));
    EXPECT_TRUE(std::find(seen.begin(), seen.end(), "no move in pv...") != seen.end());
    EXPECT_EQ(move_of(seen), "");
    EXPECT_EQ(stalemated.quit(), 0);
}

}  // namespace
