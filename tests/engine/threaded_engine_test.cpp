// SPDX-License-Identifier: GPL-3.0-or-later
// The real program searching on several threads: games to a fixed depth,
// pondering, analysis and every command that ends a search, each with 2 and 4
// threads. Every move the engine plays is checked against the game as the test
// keeps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "moves/movegen.h"
#include "moves/notation.h"
#include "support/engine_process.h"

namespace {

// Generous: the threads share two cores, and the sanitized builds are slow.
constexpr int MOVE_TIMEOUT_MS = 60000;
constexpr int REPLY_TIMEOUT_MS = 15000;

// The text after "move " of the last move line, or "".
std::string move_of(const std::vector<std::string>& lines) {
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (line->rfind("move ", 0) == 0) return line->substr(5);
    return "";
}

// The game as the test sees it.
class Game {
  public:
    explicit Game(const char* fen = START_FEN) : history_(new UndoRecord[MAX_UNDO]) {
        position_.history = history_.get();
        EXPECT_NE(settspos(position_, fen), nullptr);
    }

    // Plays a move given as text (the engine's SAN, or coordinates); false,
    // with a test failure, when it is not a legal move of the game.
    bool play(const std::string& text) {
        const Move move = parse_move(text.c_str(), position_).move;
        EXPECT_NE(move, 0u) << "not a legal move: \"" << text << "\"";
        if (move == 0) return false;
        make_move(position_, move);
        return true;
    }

    // A legal move in coordinates other than `avoid`: the n-th one, counting
    // round the list; "" when there is none.
    std::string legal_move(size_t n, const std::string& avoid = "") {
        MoveEntry list[MAX_MOVES];
        const MoveEntry* end = generate_legal_moves(list, position_);
        const size_t count = static_cast<size_t>(end - list);
        for (size_t i = 0; i < count; ++i) {
            char coord[5];
            move_to_coord(coord, list[(n + i) % count].move);
            if (avoid != coord) return coord;
        }
        return "";
    }

    bool over() { return legal_move(0).empty(); }

  private:
    std::unique_ptr<UndoRecord[]> history_;
    Position position_;
};

class ThreadedEngine : public testing::TestWithParam<int> {
  protected:
    std::vector<std::string> arguments() const { return {"threads=" + std::to_string(GetParam()), "hash=16"}; }

    // The end of a search that a command stopped, without a command that
    // stops searches (the console is on: no "xboard"): "db" waits for the
    // position while a search on the clock runs, or one told to stop, and
    // refuses while an analysis runs on; "ping n" then collects every line
    // up to "pong n". True when the board came, so the search had ended and
    // reported (or dropped) its result before it.
    static bool settle(EngineProcess& engine, int n, std::vector<std::string>& seen) {
        engine.send("db");
        if (!engine.sync(n, REPLY_TIMEOUT_MS, &seen)) return false;
        return std::any_of(seen.begin(), seen.end(),
                           [](const std::string& line) { return line.find(" to move") != std::string::npos; });
    }
};

INSTANTIATE_TEST_SUITE_P(Threads, ThreadedEngine, testing::Values(2, 4));

// A game at a fixed depth: every move legal, every search complete, and the
// helper threads made once and kept between the searches.
TEST_P(ThreadedEngine, FixedDepthGame) {
    EngineProcess engine(arguments());
    Game game;
    engine.send("xboard");
    engine.send("sd 4");
    engine.send("st 1000");  // a clock that the depth always comes before
    engine.send("go");
    int threads_after_first = 0;
    for (int move = 0; move < 6; ++move) {
        std::vector<std::string> seen;
        ASSERT_TRUE(engine.wait_for("move ", MOVE_TIMEOUT_MS, &seen)) << "move " << move;
        ASSERT_TRUE(game.play(move_of(seen)));
        EXPECT_TRUE(has_prefix(seen, " 4. ")) << testing::PrintToString(seen);
        const int threads = engine.thread_count();
        EXPECT_GE(threads, GetParam() + 1);  // the command loop, the search thread, the helpers
        if (move == 0) threads_after_first = threads;
        EXPECT_EQ(threads, threads_after_first) << "the helpers are made once";
        if (game.over()) break;
        const std::string reply = game.legal_move(static_cast<size_t>(move) * 7);
        ASSERT_TRUE(game.play(reply));
        engine.send("usermove " + reply);
    }
    EXPECT_EQ(engine.quit(), 0);
}

// Waits for the engine's move, plays it on the game, and returns the reply the
// engine then ponders on in coordinates: "" when it does not ponder this time
// (its line may hold its own move alone). The lines up to the move go to seen.
std::string await_move(EngineProcess& engine, Game& game, std::vector<std::string>& seen) {
    if (!engine.wait_for("move ", MOVE_TIMEOUT_MS, &seen)) {
        ADD_FAILURE() << "no move: " << testing::PrintToString(seen);
        return "";
    }
    if (!game.play(move_of(seen))) return "";
    // The header follows the move line at once when the engine ponders.
    std::string line;
    if (!engine.read_line(line, 5000) || line.rfind("=== ANALYZING ", 0) != 0) return "";
    return line.substr(14, 4);
}

// Pondering: the predicted reply turns the ponder search into the search; an
// unexpected one ends it and starts a new search. Every move is legal, and
// "quit" ends a ponder search at once.
TEST_P(ThreadedEngine, PonderHitAndMiss) {
    EngineProcess engine(arguments());
    Game game;
    engine.send("xboard");
    engine.send("hard");
    engine.send("st 1");
    engine.send("go");
    std::vector<std::string> seen;
    std::string expected = await_move(engine, game, seen);
    for (const bool hit : {true, false}) {
        // A move after which the engine had nothing to ponder on: reply and
        // wait for the next.
        for (int attempt = 0; attempt < 5 && expected.empty(); ++attempt) {
            const std::string reply = game.legal_move(static_cast<size_t>(attempt));
            ASSERT_TRUE(game.play(reply));
            engine.send("usermove " + reply);
            seen.clear();
            expected = await_move(engine, game, seen);
        }
        ASSERT_FALSE(expected.empty()) << "the engine never pondered";
        const std::string reply = hit ? expected : game.legal_move(3, expected);
        ASSERT_TRUE(game.play(reply));
        engine.send("usermove " + reply);
        seen.clear();
        expected = await_move(engine, game, seen);
        EXPECT_TRUE(has_prefix(seen, "parsed: " + reply + (hit ? " (predicted)" : " (not predicted)")))
            << testing::PrintToString(seen);
        EXPECT_FALSE(has_prefix(seen, "=== ANALYZING ")) << "no other search before the move";
    }
    EXPECT_EQ(engine.quit(nullptr, REPLY_TIMEOUT_MS), 0);  // during a ponder search, or after a move that gave none
}

// An analysis ends on each command that ends one, without a move.
TEST_P(ThreadedEngine, AnalysisEndsOnEveryStopCommand) {
    const std::vector<std::vector<std::string>> stops = {
        {"exit"}, {"?"}, {"new"}, {"result 1-0 {White wins}"}, {"setboard 8/8/8/4k3/8/8/3QK3/8 w - - 0 1", "exit"}};
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop[0]);
        // A case that fails ends alone; the next one still runs.
        [&] {
            EngineProcess engine(arguments());
            engine.send("setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
            engine.send("analyze");
            ASSERT_TRUE(engine.wait_for(" 3. ", MOVE_TIMEOUT_MS));
            for (const std::string& command : stop) engine.send(command);
            std::vector<std::string> seen;
            ASSERT_TRUE(settle(engine, 1, seen)) << last_lines(seen, 20);
            EXPECT_FALSE(has_prefix(seen, "move "));
            EXPECT_TRUE(has_prefix(seen, "nodes  ==> ")) << "the analysis closed";
            // The engine goes on: in a new game a search to a fixed depth still
            // plays a legal move.
            engine.send("new");
            engine.send("sd 3");
            engine.send("go");
            seen.clear();
            ASSERT_TRUE(engine.wait_for("move ", MOVE_TIMEOUT_MS, &seen));
            Game game;
            EXPECT_TRUE(game.play(move_of(seen)));
            EXPECT_EQ(engine.quit(), 0);
        }();
    }
}

// The engine's own search on a long clock: "?" plays the best move so far at
// once, "result" ends the search without a move (after a move of each side,
// so that it is not the first search of the game); either way the search
// closes and the engine searches again on "go".
TEST_P(ThreadedEngine, OwnSearchEndsOnEveryStopCommand) {
    const struct {
        const char* stop;
        bool moves;  // the search ends with the engine's move
    } cases[] = {{"?", true}, {"result 1-0 {White resigns}", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop);
        // A case that fails ends alone; the next one still runs.
        [&] {
            EngineProcess engine(arguments());
            Game game;
            engine.send("sd 2");
            engine.send("go");
            std::vector<std::string> seen;
            ASSERT_TRUE(engine.wait_for("move ", MOVE_TIMEOUT_MS, &seen));
            ASSERT_TRUE(game.play(move_of(seen)));
            const std::string reply = game.legal_move(5);
            ASSERT_TRUE(game.play(reply));
            engine.send("sd 50");
            engine.send("st 300");
            engine.send("usermove " + reply);
            ASSERT_TRUE(engine.wait_for(" 3. ", MOVE_TIMEOUT_MS));
            engine.send(c.stop);
            seen.clear();
            ASSERT_TRUE(settle(engine, 1, seen)) << last_lines(seen, 20);
            EXPECT_EQ(has_prefix(seen, "move "), c.moves) << last_lines(seen, 20);
            if (c.moves) {
                EXPECT_TRUE(game.play(move_of(seen)));
            }
            EXPECT_TRUE(has_prefix(seen, "nodes  ==> ")) << "the search closed";
            engine.send("go");
            ASSERT_TRUE(engine.wait_for(" 3. ", MOVE_TIMEOUT_MS));
            EXPECT_EQ(engine.quit(), 0);
        }();
    }
}

}  // namespace
