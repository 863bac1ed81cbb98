// SPDX-License-Identifier: GPL-3.0-or-later
// Random sessions through the real program: searches, ponder searches and
// analyses started and stopped in every order by a seeded stream of protocol
// and console commands. However the threads meet, every "ping" is answered in
// time and "quit" ends the program with status 0 (under ThreadSanitizer a race
// ends it with another status).
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "board/draw_board.h"
#include "board/make_move.h"
#include "engine/game_state.h"
#include "moves/notation.h"
#include "support/engine_process.h"

namespace {

const char* const positions[] = {
    "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "setboard 6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1",  // mate in one
    "setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",      // stalemate
    "setboard 8/8/8/8/8/8/4k3/4K3 w - - 0 1",       // bare kings
    "setboard 4k3/8/8/8/8/8/4P3/4K3 x - - 0 1",     // refused
};

// Moves that are legal in some of the positions above and illegal in others.
const char* const moves[] = {"e2e4", "e7e5", "Nf3", "Nc6", "d5e6", "Rd8", "Kf1", "O-O", "e1g1", "a7a8q", "xx"};

std::string random_command(std::mt19937& random) {
    const int pick = static_cast<int>(random() % 100);
    if (pick < 18) return std::string("usermove ") + moves[random() % std::size(moves)];
    if (pick < 28) return "go";
    if (pick < 34) return "analyze";
    if (pick < 40) return "exit";
    if (pick < 46) return "?";
    if (pick < 51) return "force";
    if (pick < 56) return "new";
    if (pick < 61) return positions[random() % std::size(positions)];
    if (pick < 66) return "undo";
    if (pick < 70) return random() % 2 ? "hard" : "easy";
    if (pick < 74) return "sd " + std::to_string(1 + random() % 5);
    if (pick < 78) return random() % 2 ? "st 1" : "level 0 0 0";
    if (pick < 81) return "time " + std::to_string(random() % 1000);
    if (pick < 84) return "result 1-0 {by the test}";
    if (pick < 87) return "bk";
    if (pick < 93) return random() % 2 ? "db" : "book";  // console commands wait for a search on the clock
    if (pick < 96) return "eval";
    return "reps";
}

TEST(ThreadedSession, RandomCommandsNeverStallTheEngine) {
    std::vector<std::string> seen;
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        EngineProcess engine;
        engine.send("st 1");
        int ping = 0;
        for (int command = 0; command < 120; ++command) {
            engine.send(random_command(random));
            if (command % 8 == 7) {
                engine.send("ping " + std::to_string(++ping));
                // A waiting "new", "setboard", "undo" or console command holds the
                // ping back at most until a one-second search has ended.
                ASSERT_TRUE(engine.wait_for("pong " + std::to_string(ping), 20000, &seen))
                    << "after command " << command << "; the last lines:\n" << last_lines(seen, 40);
            }
        }
        // Whatever the stream left running, a new game still gets a move.
        engine.send("new");
        engine.send("sd 2");
        engine.send("go");
        const size_t moves_before = count_prefix(seen, "move ");
        std::string line;
        while (count_prefix(seen, "move ") == moves_before && engine.read_line(line, 20000)) seen.push_back(line);
        ASSERT_GT(count_prefix(seen, "move "), moves_before) << "the last lines:\n" << last_lines(seen, 40);
        EXPECT_EQ(engine.quit(&seen), 0);
    }
    // Searches ran on the clock set by "st" (how many of the stream's end with a
    // move depends on the timing).
    EXPECT_GT(count_prefix(seen, "time left="), 0u);
}

// Search requests queue up ("go" five times: five moves). "new" stops the
// search that runs, which plays nothing into the new game, and drops the
// requests still queued: they belong to the old game.
TEST(ThreadedSession, ANewGameStopsTheSearchAndDropsTheQueue) {
    EngineProcess engine;
    engine.send("st 1");
    for (int n = 0; n < 5; ++n) engine.send("go");
    std::vector<std::string> seen;
    ASSERT_TRUE(engine.wait_for(" 1. ", 20000, &seen));  // the first search runs
    engine.send("new");
    engine.send("ping 1");
    ASSERT_TRUE(engine.wait_for("pong 1", 30000, &seen));
    EXPECT_EQ(count_prefix(seen, "move "), 0u) << last_lines(seen, 40);
    // That the queued requests are gone shows in no command's answer (every
    // command goes before the queued searches), so SearchRequests checks it
    // in the library.
    engine.send("go");  // the new game's own request is served
    ASSERT_TRUE(engine.wait_for("move ", 20000, &seen)) << last_lines(seen, 40);
    EXPECT_EQ(engine.quit(), 0);
}

// Requests queued on the search thread belong to the game they were made in:
// a change of the game drops them and stops the search, and a request made
// afterwards counts again. (No search thread runs in this process: the posts
// only pile up, and are taken back at the end.)
TEST(SearchRequests, AChangeOfTheGameDropsTheQueuedOnes) {
    const uint32_t generation = game.game_generation.load();
    for (int n = 0; n < 3; ++n) request_search();
    EXPECT_EQ(game.search_requests.load(), 3);
    game_changed();
    EXPECT_EQ(game.search_requests.load(), 0);
    EXPECT_EQ(game.game_generation.load(), generation + 1);
    EXPECT_EQ(game.stop_search.load(), 1);
    request_search();
    EXPECT_EQ(game.search_requests.load(), 1);

    int posts = 0;
    while (game.go_signal.try_acquire()) ++posts;
    EXPECT_EQ(posts, 4);  // one post per request, dropped or not: they wake the thread for nothing
    game.search_requests = 0;
    game.stop_search = 0;
}

// A move played while the engine thinks about its own (here a move for the side
// the engine plays) changes the game under the search. The search then stops
// and must not play its result on the changed game, where it belongs to the
// wrong side: the engine used to do so, after which the game was corrupt and a
// later search could crash. Now the stopped search reports nothing, and the new
// search plays for the side to move.
TEST(ThreadedSession, AMoveDuringTheEnginesSearchIsNotOverwritten) {
    EngineProcess engine;
    engine.send("st 10");
    engine.send("go");
    std::vector<std::string> seen;
    ASSERT_TRUE(engine.wait_for(" 1. ", 20000, &seen));  // thinking about White's move
    engine.send("st 1");                                  // for the next search
    engine.send("usermove e2e4");
    seen.clear();
    ASSERT_TRUE(engine.wait_for("move ", 30000, &seen));
    const std::string reply = seen.back().substr(5);
    engine.send("force");
    engine.send("ping 1");
    ASSERT_TRUE(engine.wait_for("pong 1", 20000, &seen));
    EXPECT_EQ(count_prefix(seen, "move "), 1u) << last_lines(seen, 60);

    // The reply is Black's, and the game is the start, e4 and that reply.
    Position position;
    settspos(position, START_FEN);
    make_move(position, parse_move("e4", position).move);
    const Move black = parse_move(reply.c_str(), position).move;
    ASSERT_NE(black, 0u) << reply;
    make_move(position, black);
    testing::internal::CaptureStdout();
    draw_board(position);
    std::string expected = testing::internal::GetCapturedStdout();
    std::vector<std::string> display;
    engine.send("db");
    engine.send("ping 2");
    ASSERT_TRUE(engine.wait_for("pong 2", 20000, &display));
    display.pop_back();
    std::string shown;
    for (const std::string& line : display) shown += line + "\n";
    EXPECT_EQ(shown, expected);

    EXPECT_EQ(engine.quit(), 0);
}

}  // namespace
