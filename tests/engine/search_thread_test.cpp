// Searching, pondering and analysing through the real program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/engine_process.h"
#include "support/scratch.h"

namespace {

// Sends "ping n"; true when "pong n" comes in time. The lines up to it, and
// those that follow within linger_ms (a move printed late shows there), are
// added to seen.
bool ping_and_linger(EngineProcess& engine, int n, int timeout_ms, int linger_ms, std::vector<std::string>& seen) {
    engine.send("ping " + std::to_string(n));
    if (!engine.wait_for("pong " + std::to_string(n), timeout_ms, &seen)) return false;
    const std::vector<std::string> rest = engine.read_all(linger_ms);
    seen.insert(seen.end(), rest.begin(), rest.end());
    return true;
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

TEST(SearchThread, PonderHitBecomesTheSearch) {
    EngineProcess engine;
    engine.send("hard");
    engine.send("st 1");
    engine.send("go");
    std::vector<std::string> seen;
    ASSERT_TRUE(engine.wait_for("=== ANALYZING ", 10000, &seen));
    const std::string& header = seen.back();
    ASSERT_EQ(header.size(), std::string("=== ANALYZING e7e5 ===").size()) << header;
    const std::string expected = header.substr(14, 4);
    engine.send("usermove " + expected);
    seen.clear();
    ASSERT_TRUE(engine.wait_for("move ", 10000, &seen));
    EXPECT_TRUE(std::find(seen.begin(), seen.end(), "parsed: " + expected + " (predicted)") != seen.end());
    EXPECT_TRUE(std::find(seen.begin(), seen.end(), "pondering and predicted response, setting search times...") !=
                seen.end());
    // The ponder search went on: no new search cycle, no second header.
    EXPECT_EQ(count_prefix(seen, "=== ANALYZING "), 0u);
    EXPECT_FALSE(has_prefix(seen, "starting new search"));
    EXPECT_EQ(engine.quit(), 0);
}

TEST(SearchThread, UnexpectedReplyStartsANewSearch) {
    EngineProcess engine;
    engine.send("hard");
    engine.send("st 1");
    engine.send("go");
    std::vector<std::string> seen;
    ASSERT_TRUE(engine.wait_for("=== ANALYZING ", 10000, &seen));
    const std::string expected = seen.back().substr(14, 4);
    // A legal reply other than the expected one.
    const char* replies[] = {"a7a6", "h7h6", "b7b6"};
    std::string reply;
    for (const char* r : replies)
        if (expected != r) {
            reply = r;
            break;
        }
    engine.send("usermove " + reply);
    seen.clear();
    ASSERT_TRUE(engine.wait_for("move ", 10000, &seen));
    EXPECT_TRUE(std::find(seen.begin(), seen.end(), "parsed: " + reply + " (not predicted)") != seen.end());
    EXPECT_TRUE(has_prefix(seen, "starting new search..."));
    EXPECT_TRUE(has_prefix(seen, "time left=")) << testing::PrintToString(seen);  // a new cycle computed its limits
    EXPECT_EQ(engine.quit(), 0);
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
    engine.send("ping 9");
    ASSERT_TRUE(engine.wait_for("pong 9", 5000, &seen));
    engine.send("new");  // must not wait for ever
    ASSERT_TRUE(ping_and_linger(engine, 10, 5000, 500, seen));
    EXPECT_FALSE(has_prefix(seen, "move "));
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
    // Black to move now: the line starts with a black reply such as e5 or c5.
    const std::string& line = seen.back();
    EXPECT_EQ(line.find("   e4 "), std::string::npos) << line;
    engine.send("undo");
    ASSERT_TRUE(engine.wait_for("=== ANALYZING", 5000));
    engine.send("setboard 6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1");
    seen.clear();
    ASSERT_TRUE(engine.wait_for("=== ANALYZING", 5000));
    ASSERT_TRUE(engine.wait_for("Rd8#", 10000, &seen));
    engine.send("exit");
    seen.clear();
    ASSERT_TRUE(ping_and_linger(engine, 4, 5000, 700, seen));
    EXPECT_FALSE(has_prefix(seen, "move "));
    EXPECT_FALSE(has_prefix(seen, "=== ANALYZING"));
    EXPECT_EQ(engine.quit(), 0);
}

// "exit" right after "analyze" leaves no search behind: the engine never
// searches for its own move in force mode.
TEST(SearchThread, ExitRightAfterAnalyzeLeavesNothingRunning) {
    EngineProcess engine;
    engine.send("analyze");
    engine.send("exit");
    std::vector<std::string> seen;
    ASSERT_TRUE(ping_and_linger(engine, 1, 5000, 700, seen));
    EXPECT_FALSE(has_prefix(seen, "move "));
    engine.send("new");  // would wait for a running search
    engine.send("ping 2");
    ASSERT_TRUE(engine.wait_for("pong 2", 3000));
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
    ASSERT_TRUE(ping_and_linger(engine, 2, 5000, 1000, seen));
    EXPECT_FALSE(has_prefix(seen, "move "));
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
