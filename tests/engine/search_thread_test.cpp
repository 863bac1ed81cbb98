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

// Waits for the end of the search that a command stopped, without a command
// that stops searches: "db" (a console command) waits for the position while a
// search on the clock runs, or one that has been told to stop, and then draws
// the board; the answer to "ping" comes after it. So everything the stopped
// search printed (its statistics block, a move) shows among `seen` before the
// board. A search that nobody stopped and that has no clock makes "db" refuse,
// and one on a long clock makes it wait past the timeout: either way the
// board is missing.
bool board_after_search(EngineProcess& engine, int n, std::vector<std::string>& seen) {
    engine.send("db");
    if (!engine.sync(n, 20000, &seen)) return false;
    return std::any_of(seen.begin(), seen.end(),
                       [](const std::string& line) { return line.find(" to move") != std::string::npos; });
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

// In analysis mode a move, an undo or a new position restarts the analysis on
// the game as it now stands, as the interface expects.
TEST(SearchThread, AnalysisFollowsTheGame) {
    EngineProcess engine;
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
    ASSERT_TRUE(board_after_search(engine, 1, seen)) << last_lines(seen, 30);
    EXPECT_FALSE(has_prefix(seen, "move ")) << last_lines(seen, 30);
    EXPECT_FALSE(has_prefix(seen, "=== ANALYZING")) << last_lines(seen, 30);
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

// Each command that stops a search ends the one it is meant for, and the
// search then closes with its statistics block: "?" plays the engine's move
// at once and ends an analysis silently, "exit" ends an analysis (also one
// whose search has not started yet), "result" ends the engine's own search
// without a move. The searches have no clock, or a long one, so only the
// command can end them.
TEST(SearchThread, StopCommandsEndTheirSearch) {
    const std::string open_game = "setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    const struct {
        const char* name;
        std::vector<std::string> start;  // the search and what comes before it
        const char* running;             // a line that shows it runs ("" no wait)
        std::vector<std::string> stop;
        bool moves;                      // the search ends with the engine's move
    } cases[] = {
        {"exit ends an analysis", {open_game, "analyze"}, " 4. ", {"exit"}, false},
        {"exit right after analyze", {"analyze"}, "", {"exit"}, false},
        {"? ends an analysis silently", {open_game, "analyze"}, " 3. ", {"?"}, false},
        {"result ends the engine's own search without a move", {"st 300", "go"}, " 3. ",
         {"result 1-0 {White resigns}"}, false},
        {"? ends the engine's own search with its move", {"st 300", "go"}, " 3. ", {"?"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that fails ends alone; the next one still runs.
        [&] {
            EngineProcess engine;
            for (const std::string& command : c.start) engine.send(command);
            if (c.running[0] != '\0') {
                ASSERT_TRUE(engine.wait_for(c.running, 20000));
            }
            for (const std::string& command : c.stop) engine.send(command);
            std::vector<std::string> seen;
            ASSERT_TRUE(board_after_search(engine, 1, seen)) << last_lines(seen, 30);
            EXPECT_EQ(has_prefix(seen, "move "), c.moves) << last_lines(seen, 30);
            // The search that ran closed: its statistics block came out.
            if (c.running[0] != '\0') {
                EXPECT_TRUE(has_prefix(seen, "nodes  ==> ")) << last_lines(seen, 30);
            }
            EXPECT_EQ(engine.quit(), 0);
        }();
    }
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
