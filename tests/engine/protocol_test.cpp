// SPDX-License-Identifier: GPL-3.0-or-later
// The XBoard protocol through the real program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/draw_board.h"
#include "support/engine_process.h"

namespace {

// Sends the commands, then "quit"; everything the engine printed.
Lines session(const std::vector<std::string>& commands) { return run_session(commands).lines; }

TEST(Protocol, FeaturesAndPing) {
    const std::vector<std::string> lines = session({"xboard", "protover 2", "ping 7"});
    const std::vector<std::string> features = {
        "feature done=0",      "feature ping=1",      "feature setboard=1", "feature draw=0",
        "feature analyze=1",   "feature setboard=1",  "feature colors=0",   "feature usermove=1",
        "feature sigint=0",    "feature sigterm=0",   "feature variants=\"normal,fischerandom\"",
        "feature ics=1",       "feature memory=1",    "feature smp=1"};
    auto at = std::find(lines.begin(), lines.end(), features[0]);
    ASSERT_NE(at, lines.end());
    for (const std::string& expected : features) {
        ASSERT_NE(at, lines.end());
        EXPECT_EQ(*at++, expected);
    }
    // Then the name and the options (tests/engine/xboard_settings_test.cpp),
    // "done=1" last.
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(at->rfind("feature myname=\"Corvane ", 0), 0u) << *at;
    while (at != lines.end() && at->rfind("feature option=", 0) != 0) ++at;
    while (at != lines.end() && at->rfind("feature option=", 0) == 0) ++at;
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(*at++, "feature done=1");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(*at, "pong 7");
}

TEST(Protocol, OldProtocolVersionEndsTheProcess) {
    EngineProcess engine;
    engine.send("xboard");
    engine.send("protover 1");
    const std::vector<std::string> lines = engine.read_all(10000);
    EXPECT_EQ(engine.wait_exit(), 1);
    EXPECT_TRUE(has_line(lines, "Error: invalid protocol version."));
    EXPECT_FALSE(has_line(lines, "cleaning up..."));
}

TEST(Protocol, UsermoveLines) {
    const std::vector<std::string> lines =
        session({"force", "usermove e2e4", "usermove e7e4", "usermove Nf6", "undo", "undo", "undo"});
    EXPECT_TRUE(has_line(lines, "parsed: e2e4 (not predicted)"));
    EXPECT_TRUE(has_line(lines, "skipping search (in force mode)"));
    // An illegal move parses to the empty move, which matches the empty ponder move.
    EXPECT_TRUE(has_line(lines, "parsed: a8a8 (predicted)"));
    EXPECT_TRUE(has_line(lines, "Illegal move: e7e4"));
    EXPECT_TRUE(has_line(lines, "parsed: g8f6 (not predicted)"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "undoing last move..."), 2);
    EXPECT_TRUE(has_line(lines, "Error (no move to undo): undo"));
}

TEST(Protocol, UndoRestoresThePosition) {
    const std::vector<std::string> lines =
        session({"force", "usermove e2e4", "usermove e7e5", "undo", "undo", "db", "ping 1"});
    // The display before "pong", as the library draws the starting position.
    Position start;
    settspos(start, START_FEN);
    testing::internal::CaptureStdout();
    draw_board(start);
    const std::vector<std::string> expected = split_lines(testing::internal::GetCapturedStdout());
    const auto pong = std::find(lines.begin(), lines.end(), "pong 1");
    ASSERT_GE(pong - lines.begin(), static_cast<long>(expected.size()));
    EXPECT_EQ(std::vector<std::string>(pong - static_cast<long>(expected.size()), pong), expected);
}

TEST(Protocol, SetboardAcceptedAndRefused) {
    // Refused: no kings, then fields the reader could take but that are wrong.
    const std::vector<std::string> lines = session({"setboard 4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", "db",
                                                    "setboard 8/8/8/8/8/8/8/8 w - - 0 1", "db",
                                                    "setboard r3k2r/8/8/8/8/8/8/R3K2R w XYZ - 0 1", "db",
                                                    "setboard 4k3/8/8/8/8/8/8/4K3 w - z9 0 1", "db",
                                                    "setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 abc", "db"});
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "tellusererror Illegal position"), 4);
    // Every display shows the accepted position.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "- - - - P - - - "), 5);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "- - - - - - - -      black to move"), 5);
}

TEST(Protocol, ArgumentsAreReadFromTheSameStream) {
    const std::vector<std::string> lines = session({
        "result 1-0 {White", "mates}", "ping 1",          // the comment is read up to its brace
        "name Fairy Max", "ping 2",                       // the name is the rest of the line
        "rating 2100 1800", "ping 3",
        "level 40 5:30 0", "ping 4",                      // minutes:seconds leaves nothing behind
        "level 0 0:10 0.1", "ping 5",                     // nor a fractional increment
        "accepted usermove", "rejected ics", "variant normal", "variant suicide", "ping 6",
        "st 99999999999", "time 99999999999", "sd 12", "otim 5", "ping 8"});
    for (const char* pong : {"pong 1", "pong 2", "pong 3", "pong 4", "pong 5", "pong 6", "pong 8"})
        EXPECT_TRUE(has_line(lines, pong)) << pong;
    EXPECT_TRUE(has_line(lines, "opponent is: Fairy Max"));
    EXPECT_TRUE(has_line(lines, "Error: unsupported variant."));
    const size_t errors = std::count_if(lines.begin(), lines.end(),
                                        [](const std::string& l) { return l.rfind("Error", 0) == 0; });
    EXPECT_EQ(errors, 1u);
}

TEST(Protocol, LevelOneLinesLeaveStandardOutputAfterXboard) {
    const Session run = run_session({"?", "xboard", "?", "ping 5", "db"});
    const Lines& lines = run.lines;
    const std::string& log = run.log;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "aborting search..."), 1);
    EXPECT_TRUE(has_line(lines, "pong 5"));
    EXPECT_TRUE(has_line(lines, "Error (unknown command): db"));  // console commands are gone
    size_t in_log = 0;
    for (size_t at = log.find("aborting search...\n"); at != std::string::npos; at = log.find("aborting search...\n", at + 1))
        ++in_log;
    EXPECT_EQ(in_log, 2u);
}

TEST(Protocol, TimeLimitsFollowTheClockCommands) {
    EngineProcess engine;
    engine.send("xboard");
    const struct {
        std::vector<std::string> commands;
        std::vector<std::string> limits;  // the three lines of the search that "go" starts
    } cases[] = {
        {{"level 40 5 2", "time 6000"}, {"time left=60000, inc=2", "soft time limit: 4400", "hard time limit: 8000"}},
        // A fixed time per move replaces the clock...
        {{"st 30"}, {"time left=60000, inc=0", "soft time limit: 30000", "hard time limit: 30000"}},
        // ...until "level" comes again.
        {{"level 0 2 0", "time 12000"}, {"time left=120000, inc=0", "soft time limit: 4800", "hard time limit: 12000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands[0]);
        engine.send("force");
        for (const std::string& command : c.commands) engine.send(command);
        engine.send("go");
        std::vector<std::string> seen;
        ASSERT_TRUE(engine.wait_for("hard time limit: ", 20000, &seen));
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(seen.end() - 3, seen.end()), c.limits);
        engine.send("?");  // no need for the move: it comes at once
        ASSERT_TRUE(engine.wait_for("move ", 20000));
    }
    EXPECT_EQ(engine.quit(), 0);
}

}  // namespace

namespace {

// Variant fischerandom: setboard takes Chess960 positions, castling is O-O and
// O-O-O both ways, and "new" is standard chess again.
TEST(Protocol, FischerandomCastling) {
    const std::vector<std::string> lines = session({
        "xboard", "protover 2", "new", "variant fischerandom",
        "setboard 1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w GBgb - 0 1", "force",
        "usermove O-O", "usermove O-O-O", "usermove e2e4", "undo", "undo",
        "usermove O-O", "ping 1",
        // Standard chess: file letters are refused, castling is the king's step.
        "new", "setboard 1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w GBgb - 0 1",
        "setboard r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "force", "usermove O-O", "ping 2"});
    const std::vector<std::string> parsed = {
        "parsed: f1g1 (not predicted)",  // White's king takes its rook g1
        "parsed: f8b8 (not predicted)",  // Black's king takes its rook b8
        "parsed: e2e4 (not predicted)",
        "parsed: f8g8 (not predicted)",  // after two moves taken back: Black's other castling
        "parsed: e1g1 (not predicted)",
    };
    std::vector<std::string> seen;
    for (const std::string& line : lines)
        if (line.rfind("parsed: ", 0) == 0) seen.push_back(line);
    EXPECT_EQ(seen, parsed);
    EXPECT_FALSE(has_line(lines, "Illegal move: O-O"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "undoing last move..."), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "tellusererror Illegal position"), 1);
    EXPECT_TRUE(has_line(lines, "pong 2"));
}

// The engine's own castling in variant fischerandom: here castling mates (the
// king f1 to g1, the rook h1 to f1) and no other move does.
TEST(Protocol, FischerandomEngineCastles) {
    EngineProcess engine;
    for (const char* command : {"xboard", "protover 2", "new", "variant fischerandom",
                                "setboard 4rkr1/4p1p1/8/8/8/8/P7/5K1R w H - 0 1", "sd 3", "go"})
        engine.send(command);
    Lines seen;
    ASSERT_TRUE(engine.wait_for("move ", 60000, &seen));
    EXPECT_EQ(seen.back(), "move O-O#");
    EXPECT_EQ(engine.quit(), 0);
}

}  // namespace
