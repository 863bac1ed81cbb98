// Console commands through the real program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_process.h"

namespace {

std::vector<std::string> session(const std::vector<std::string>& commands) {
    EngineProcess engine;
    for (const std::string& c : commands) engine.send(c);
    engine.send("quit");
    std::vector<std::string> lines = engine.read_all(60000);
    EXPECT_EQ(engine.wait_exit(10000), 0);
    // Drop the greeting, the book line and the table sizing line.
    if (lines.size() >= 8) lines.erase(lines.begin(), lines.begin() + 8);
    return lines;
}

const std::vector<std::string> start_board = {
    "",
    "r n b q k b n r ",
    "p p p p p p p p ",
    "- - - - - - - -      white to move",
    "- - - - - - - -      no ep",
    "- - - - - - - -      castling=KQkq",
    "- - - - - - - - ",
    "P P P P P P P P ",
    "R N B Q K B N R ",
    "",
};

TEST(Console, DrawBoardCommands) {
    const std::vector<std::string> lines = session({"db", "drawboard"});
    ASSERT_GE(lines.size(), 20u);
    for (size_t i = 0; i < start_board.size(); ++i) {
        EXPECT_EQ(lines[i], start_board[i]);
        EXPECT_EQ(lines[i + start_board.size()], start_board[i]);
    }
}

TEST(Console, PerftPrintsTheBoardThenEachDepth) {
    const std::vector<std::string> lines = session({"perft 3"});
    ASSERT_GE(lines.size(), start_board.size() + 3);
    for (size_t i = 0; i < start_board.size(); ++i) EXPECT_EQ(lines[i], start_board[i]);
    const char* expected[] = {"perft 1: 20; ms=", "perft 2: 400; ms=", "perft 3: 8902; ms="};
    for (int d = 0; d < 3; ++d) {
        const std::string& line = lines[start_board.size() + d];
        EXPECT_EQ(line.rfind(expected[d], 0), 0u) << line;
        EXPECT_NE(line.find("; nps="), std::string::npos) << line;
        EXPECT_EQ(line.back(), 'k') << line;
    }
}

TEST(Console, PerftDepthsOutsideTheRange) {
    const std::vector<std::string> lines = session({"perft 0", "perft -3", "perft 500"});
    // Two boards and nothing else, then the refusal.
    ASSERT_GE(lines.size(), 2 * start_board.size() + 1);
    EXPECT_EQ(lines[2 * start_board.size()], "Error (perft depth 500 is too deep; at most 100): perft");
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("perft ", 0), std::string::npos) << line;
}

}  // namespace
