// SPDX-License-Identifier: GPL-3.0-or-later
// Console commands through the real program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/draw_board.h"
#include "eval/eval.h"
#include "eval/modern/modern_eval.h"
#include "support/engine_process.h"

namespace {

std::vector<std::string> session(const std::vector<std::string>& commands) {
    std::vector<std::string> lines = run_session(commands).lines;
    // Drop the greeting, the book line and the table sizing line.
    if (lines.size() >= 8) lines.erase(lines.begin(), lines.begin() + 8);
    return lines;
}

// The display of the starting position, as the library draws it (its text is
// pinned by the board display's own test).
std::vector<std::string> start_board_lines() {
    Position start;
    settspos(start, START_FEN);
    testing::internal::CaptureStdout();
    draw_board(start);
    return split_lines(testing::internal::GetCapturedStdout());
}

const std::vector<std::string>& start_board() {
    static const std::vector<std::string> lines = start_board_lines();
    return lines;
}

TEST(Console, DrawBoardCommands) {
    const std::vector<std::string> lines = session({"db", "drawboard"});
    ASSERT_GE(lines.size(), 20u);
    for (size_t i = 0; i < start_board().size(); ++i) {
        EXPECT_EQ(lines[i], start_board()[i]);
        EXPECT_EQ(lines[i + start_board().size()], start_board()[i]);
    }
}

TEST(Console, PerftPrintsTheBoardThenEachDepth) {
    const std::vector<std::string> lines = session({"perft 3"});
    ASSERT_GE(lines.size(), start_board().size() + 3);
    for (size_t i = 0; i < start_board().size(); ++i) EXPECT_EQ(lines[i], start_board()[i]);
    const char* expected[] = {"perft 1: 20; ms=", "perft 2: 400; ms=", "perft 3: 8902; ms="};
    for (int d = 0; d < 3; ++d) {
        const std::string& line = lines[start_board().size() + d];
        EXPECT_EQ(line.rfind(expected[d], 0), 0u) << line;
        EXPECT_NE(line.find("; nps="), std::string::npos) << line;
        EXPECT_EQ(line.back(), 'k') << line;
    }
}

TEST(Console, PerftDepthsOutsideTheRange) {
    const std::vector<std::string> lines = session({"perft 0", "perft -3", "perft 500"});
    // Two boards and nothing else, then the refusal.
    ASSERT_GE(lines.size(), 2 * start_board().size() + 1);
    EXPECT_EQ(lines[2 * start_board().size()], "Error (perft depth 500 is too deep; at most 100): perft");
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("perft ", 0), std::string::npos) << line;
}


TEST(Console, EvalRepsSeeAndBook) {
    const std::vector<std::string> lines =
        session({"eval", "reps", "force", "usermove Nf3", "usermove Nf6", "usermove Ng1", "usermove Ng8", "reps", "book",
                 "setboard 4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "see exd5", "see e5", "see junk"});
    EXPECT_TRUE(has_line(lines, "eval=0"));
    EXPECT_TRUE(has_line(lines, "num reps=0"));
    EXPECT_TRUE(has_line(lines, "num reps=1"));
    EXPECT_TRUE(has_line(lines, "no book move selected"));
    EXPECT_TRUE(has_line(lines, "see for exd5 = 100"));
    EXPECT_TRUE(has_line(lines, "see for e5 = 0"));
    EXPECT_TRUE(has_line(lines, "see: not a legal move: junk"));
}

// "eval" shows the evaluation of the style the engine plays in: the classic one
// by default, the tuned one with style=modern. The position is one where the two
// disagree, so the line tells them apart.
TEST(Console, EvalFollowsTheStyle) {
    const std::string fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    Position position;
    ASSERT_TRUE(settspos(position, fen.c_str()));
    const int32_t classic = evaluate(position);
    const int32_t modern = modern_evaluate_with(position, modern_weights_default);
    ASSERT_NE(classic, modern);
    const struct {
        std::vector<std::string> arguments;
        int32_t expected;
    } cases[] = {
        {{}, classic},
        {{"style=classic"}, classic},
        {{"style=modern"}, modern},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = run_session({"setboard " + fen, "eval"}, c.arguments).lines;
        EXPECT_TRUE(has_line(lines, "eval=" + std::to_string(c.expected))) << (c.arguments.empty() ? "" : c.arguments[0]);
    }
}

TEST(Console, HelpText) {
    const Session run = run_session({"help"});
    const std::vector<std::string>& lines = run.lines;
    const auto start = std::find(lines.begin(), lines.end(), "However, if you insist, you may find the following commands useful.");
    ASSERT_NE(start, lines.end());
    ASSERT_NE(start, lines.begin());  // an opening note comes first
    const std::vector<std::string> commands = {
        "db..............draw board",
        "new.............starts a new game",
        "perft N.........test move generator to depth N",
        "st N............search N seconds per move",
        "sd N............search to a maximum depth of N",
        "quit............exit the program",
        "usermove MOVE...make move (i.e. e2e4)",
    };
    const auto first = std::find(start, lines.end(), commands[0]);
    ASSERT_NE(first, lines.end());
    EXPECT_GE(first - start, 2);  // the pointer to the protocol's documentation
    for (size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(*(first + static_cast<long>(i)), commands[i]);
    // The help text goes to standard output only, not to the log.
    ASSERT_NE(run.log.find("bye...\n"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("However, if you insist"), std::string::npos) << run.log;
    for (const std::string& command : commands) EXPECT_EQ(run.log.find(command), std::string::npos) << command;
}

// A ponder search or an analysis holds the position until it is told to stop,
// so the commands that read the position refuse while one runs, and say how to
// stop it; "perft" and "see" still read their argument. "help" needs no
// position. Once the search has stopped the commands work again.
TEST(Console, CommandsRefusedWhilePonderingOrAnalysing) {
    const struct {
        const char* name;
        std::vector<std::string> start;
        const char* stop;
    } searches[] = {
        {"analysis", {"analyze"}, "exit"},
        {"ponder search", {"hard", "st 1", "go"}, "?"},
    };
    const std::vector<std::string> commands = {"db", "drawboard", "eval", "perft 2", "reps", "see e4", "book"};
    for (const auto& search : searches) {
        SCOPED_TRACE(search.name);
        EngineProcess engine;
        for (const std::string& command : search.start) engine.send(command);
        ASSERT_TRUE(engine.wait_for("=== ANALYZING ", 20000));
        for (const std::string& command : commands) engine.send(command);
        engine.send("help");
        Lines seen;
        ASSERT_TRUE(engine.sync(1, 20000, &seen));
        for (const std::string& command : commands) {
            const std::string name = command.substr(0, command.find(' '));
            EXPECT_EQ(count_line(seen, "Error (search in progress, send \"exit\" or \"?\" first): " + name), 1u)
                << command;
        }
        EXPECT_FALSE(mentions(seen, "unknown command")) << last_lines(seen, 30);
        for (const char* answer : {"r n b q k b n r ", "eval=", "perft 1: ", "num reps=", "see for ", "book move"})
            EXPECT_FALSE(mentions(seen, answer)) << answer;
        EXPECT_TRUE(has_line(seen, "db..............draw board"));
        // Stopped, and settled by "new", which waits for the search to end.
        engine.send(search.stop);
        engine.send("new");
        engine.send("eval");
        seen.clear();
        ASSERT_TRUE(engine.sync(2, 20000, &seen));
        EXPECT_TRUE(has_line(seen, "eval=0")) << last_lines(seen, 30);
        EXPECT_EQ(engine.quit(), 0);
    }
}

}  // namespace
