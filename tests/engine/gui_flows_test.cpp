// SPDX-License-Identifier: GPL-3.0-or-later
// Interface flows through the real program: commands that arrive while the
// engine searches, ponders or analyses, take-backs, and the commands whose
// arguments are the rest of their line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace {

// A command answered within this bound was acted on at once; one that waited
// for a search on the clock (30 s here) or for a ponder search or an analysis
// (no clock at all) was not.
constexpr int PONG_BOUND_MS = 5000;
// A search that must still come (a move, a restarted analysis).
constexpr int FOLLOW_BOUND_MS = 20000;

// Searches the commands meet. The game holds two moves (1. e4 e5) first, so that
// "undo" and "remove" have something to take back.
const std::vector<std::string> two_moves = {"force", "usermove e2e4", "usermove e7e5"};

std::vector<std::string> with_moves(std::vector<std::string> commands) {
    commands.insert(commands.begin(), two_moves.begin(), two_moves.end());
    return commands;
}

// The engine thinks about its own move with 30 seconds to spend.
const std::vector<std::string> own_search = with_moves({"st 30", "go"});
const char* const own_search_runs = " 3. ";
// The engine has moved and ponders on the reply it expects.
const std::vector<std::string> ponder_search = with_moves({"hard", "st 1", "go"});
const char* const ponder_search_runs = "=== ANALYZING ";
// The engine analyses the game.
const std::vector<std::string> analysis = with_moves({"analyze"});
const char* const analysis_runs = " 3. ";

const char* const setboard = "setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";

struct Flow {
    const char* name;
    std::vector<std::string> setup;  // starts the search
    const char* running;             // output that shows it runs
    std::vector<std::string> commands;
    std::vector<std::string> before_pong;     // lines that must come before "pong" (each as often as listed)
    std::vector<std::string> not_before_pong;  // line prefixes that must not
    std::vector<std::string> then;           // sent after the pong
    const char* then_expect;                 // output that must come after the commands (null: none)
    // The search goes on after the pong: the lines up to its next iteration,
    // deeper than any before, hold none of not_before_pong.
    bool goes_on = false;
};

// The depth of a line that ends an iteration (" 3.    31      0       205   Nf3
// Nf6 Nc3 "); nothing for any other line.
std::optional<int> iteration_depth(const std::string& line) {
    int depth = 0, score = 0;
    char dot = 0;
    if (std::sscanf(line.c_str(), "%d%c %d", &depth, &dot, &score) == 3 && dot == '.') return depth;
    return std::nullopt;
}

// Reads until a line ends an iteration deeper than `deepest`; the lines go to seen.
bool wait_for_deeper_iteration(EngineProcess& engine, int deepest, Lines& seen) {
    std::string line;
    while (engine.read_line(line, 20000)) {
        seen.push_back(line);
        if (iteration_depth(line).value_or(0) > deepest) return true;
    }
    return false;
}

int deepest_iteration(const Lines& lines) {
    int deepest = 0;
    for (const std::string& line : lines) deepest = std::max(deepest, iteration_depth(line).value_or(0));
    return deepest;
}

TEST(GuiFlows, CommandsDuringASearch) {
    const std::string undone = "undoing last move...";
    const Flow flows[] = {
        // The engine's own search stops at once and plays nothing into the
        // changed game; a search on the new game still moves.
        {"own search, new", own_search, own_search_runs, {"new"}, {}, {"move "}, {"st 1", "go"}, "move "},
        {"own search, setboard", own_search, own_search_runs, {setboard}, {}, {"move "}, {}, nullptr},
        {"own search, undo", own_search, own_search_runs, {"undo"}, {undone}, {"move "}, {}, nullptr},
        {"own search, remove", own_search, own_search_runs, {"remove"}, {undone, undone}, {"move "}, {}, nullptr},
        // In force mode the engine makes no move of its own: "?" then finds no
        // search to hurry, and "db", which waits for a search on the clock,
        // shows the board at once.
        {"own search, force", own_search, own_search_runs, {"force", "?", "db"}, {}, {"move "}, {"st 1", "go"},
         "move "},
        // "?" keeps its meaning: the best move so far is played.
        {"own search, ?", own_search, own_search_runs, {"?"}, {}, {}, {}, "move "},
        // A ponder search ends and reports nothing.
        {"ponder search, new", ponder_search, ponder_search_runs, {"new"}, {}, {"move "}, {}, nullptr},
        {"ponder search, setboard", ponder_search, ponder_search_runs, {setboard}, {}, {"move "}, {}, nullptr},
        {"ponder search, undo", ponder_search, ponder_search_runs, {"undo"}, {undone}, {"move "}, {}, nullptr},
        {"ponder search, remove", ponder_search, ponder_search_runs, {"remove"}, {undone, undone}, {"move "}, {},
         nullptr},
        // "force" ends it, and "go" then starts a search on the clock, which moves.
        {"ponder search, force", ponder_search, ponder_search_runs, {"force"}, {}, {"move "}, {"go"}, "move "},
        // "easy" ends it: its statistics close it.
        {"ponder search, easy", ponder_search, ponder_search_runs, {"easy"}, {}, {"move "}, {}, "nodes  ==>"},
        // "go" ends it and the engine moves, for the side to move.
        {"ponder search, go", ponder_search, ponder_search_runs, {"go"}, {}, {}, {}, "move "},
        // An analysis restarts on the changed game and never plays; "new" and
        // "force" ("new" leaves analysis mode) do not restart it.
        {"analysis, new", analysis, analysis_runs, {"new"}, {}, {"move ", "=== ANALYZING "}, {}, nullptr},
        {"analysis, setboard", analysis, analysis_runs, {setboard}, {}, {"move "}, {}, "=== ANALYZING "},
        {"analysis, undo", analysis, analysis_runs, {"undo"}, {undone}, {"move "}, {}, "=== ANALYZING "},
        {"analysis, remove", analysis, analysis_runs, {"remove"}, {undone, undone}, {"move "}, {}, "=== ANALYZING "},
        {"analysis, force", analysis, analysis_runs, {"force"}, {}, {"move ", "=== ANALYZING "}, {}, nullptr, true},
    };
    for (const Flow& flow : flows) {
        SCOPED_TRACE(flow.name);
        EngineProcess engine;
        for (const std::string& command : flow.setup) engine.send(command);
        std::vector<std::string> seen;
        ASSERT_TRUE(engine.wait_for(flow.running, FOLLOW_BOUND_MS, &seen)) << last_lines(seen);
        const int deepest_before = deepest_iteration(seen);
        // From the commands on: what they caused.
        seen.clear();
        for (const std::string& command : flow.commands) engine.send(command);
        engine.send("ping 1");
        if (!engine.wait_for("pong 1", PONG_BOUND_MS, &seen)) {
            ADD_FAILURE() << "no pong within " << PONG_BOUND_MS << " ms\n" << last_lines(seen);
            continue;
        }
        for (const std::string& line : flow.before_pong)
            EXPECT_GE(std::count(seen.begin(), seen.end(), line),
                      std::count(flow.before_pong.begin(), flow.before_pong.end(), line))
                << line << "\n" << last_lines(seen);
        for (const std::string& prefix : flow.not_before_pong)
            EXPECT_EQ(count_prefix(seen, prefix), 0u) << prefix << "\n" << last_lines(seen);
        EXPECT_EQ(count_prefix(seen, "Error"), 0u) << last_lines(seen);
        EXPECT_EQ(count_prefix(seen, "tellusererror"), 0u) << last_lines(seen);
        if (flow.goes_on) {
            // A search that had been stopped, or started again, would show
            // before the first deeper iteration (a new one starts at 1).
            EXPECT_TRUE(wait_for_deeper_iteration(engine, std::max(deepest_before, deepest_iteration(seen)), seen))
                << last_lines(seen);
            for (const std::string& prefix : flow.not_before_pong)
                EXPECT_EQ(count_prefix(seen, prefix), 0u) << prefix << "\n" << last_lines(seen);
        }
        for (const std::string& command : flow.then) engine.send(command);
        if (flow.then_expect != nullptr && count_prefix(seen, flow.then_expect) == 0) {
            EXPECT_TRUE(engine.wait_for(flow.then_expect, FOLLOW_BOUND_MS, &seen)) << last_lines(seen);
        }
        EXPECT_EQ(engine.quit(), 0);
    }
}

// The board as "db" shows it, and what came before it.
std::vector<std::string> board_lines(EngineProcess& engine, int ping) {
    engine.send("db");
    engine.send("ping " + std::to_string(ping));
    std::vector<std::string> lines;
    EXPECT_TRUE(engine.wait_for("pong " + std::to_string(ping), PONG_BOUND_MS, &lines));
    return lines;
}

std::vector<std::string> board_of(EngineProcess& engine, int ping) {
    std::vector<std::string> lines = board_lines(engine, ping);
    const auto top = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.size() == 16; });
    return top == lines.end() ? std::vector<std::string>{} : std::vector<std::string>(top, top + 8);
}

// "remove" takes back a whole move (two plies), never more than was played
// since the position was set up.
TEST(GuiFlows, RemoveTakesBackAWholeMove) {
    EngineProcess reference;
    reference.send("force");
    reference.send("usermove e2e4");
    const std::vector<std::string> after_e4 = board_of(reference, 1);
    ASSERT_EQ(after_e4.size(), 8u);

    EngineProcess engine;
    for (const char* command : {"force", "usermove e2e4", "usermove e7e5", "usermove g1f3", "remove"})
        engine.send(command);
    EXPECT_EQ(board_of(engine, 1), after_e4);
    // One ply left: refused, and the game stays as it is.
    engine.send("remove");
    std::vector<std::string> lines = board_lines(engine, 2);
    EXPECT_EQ(count_prefix(lines, "Error (no move to undo): remove"), 1u) << last_lines(lines);
    EXPECT_EQ(board_of(engine, 3), after_e4);
    // Nothing behind a set-up position.
    engine.send("setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    engine.send("usermove e2e4");
    engine.send("remove");
    lines = board_lines(engine, 4);
    EXPECT_EQ(count_prefix(lines, "Error (no move to undo): remove"), 1u) << last_lines(lines);
    EXPECT_EQ(count_prefix(lines, "undoing last move..."), 0u) << last_lines(lines);
    EXPECT_EQ(engine.quit(), 0);
}

// A forced reply is played at once, and the engine announces the result it
// produced, as after a searched move.
TEST(GuiFlows, ForcedReplyAnnouncesItsResult) {
    struct Case {
        const char* fen;
        const char* move;
        const char* result;  // null: the game goes on
    };
    const Case cases[] = {
        // Kxg2 leaves the bare kings.
        {"7k/8/8/8/8/8/6r1/7K w - - 0 1", "move Kxg2", "1/2-1/2 {draw by lack of mating material}"},
        // The king cannot move; b4 is the only move, and the game goes on.
        {"k5r1/8/8/8/8/1P6/r7/7K w - - 0 1", "move b4", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        EngineProcess engine;
        engine.send(std::string("setboard ") + c.fen);
        engine.send("hard");  // a forced reply is not followed by a ponder search all the same
        engine.send("go");
        std::vector<std::string> seen;
        ASSERT_TRUE(engine.wait_for("move ", FOLLOW_BOUND_MS, &seen)) << last_lines(seen);
        EXPECT_EQ(seen.back(), c.move);
        engine.send("ping 1");
        ASSERT_TRUE(engine.wait_for("pong 1", PONG_BOUND_MS, &seen));
        const size_t results = count_prefix(seen, "1-0") + count_prefix(seen, "0-1") + count_prefix(seen, "1/2-1/2");
        if (c.result != nullptr) {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), c.result), 1) << last_lines(seen);
            EXPECT_EQ(results, 1u) << last_lines(seen);
        } else {
            EXPECT_EQ(results, 0u) << last_lines(seen);
        }
        EXPECT_EQ(count_prefix(seen, "=== ANALYZING"), 0u) << last_lines(seen);
        EXPECT_EQ(engine.quit(), 0);
    }
}

// " 3.    31      0       205   Nf3 Nf6 Nc3 " ends an iteration; " 3&" shows a
// new best move.
bool is_thinking_line(const std::string& line) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return line.size() > 4 && (line[0] == ' ' || digit(line[0])) && digit(line[1]) && (line[2] == '.' || line[2] == '&');
}

size_t count_thinking(const std::vector<std::string>& lines) {
    return std::count_if(lines.begin(), lines.end(), is_thinking_line);
}

// "nopost" keeps the thinking lines off the output (the log keeps them) until
// "post".
TEST(GuiFlows, NopostSilencesThinkingUntilPost) {
    EngineProcess engine;
    engine.send("xboard");
    engine.send("sd 4");
    engine.send("st 1000");  // a clock that the depth always comes before
    engine.send("nopost");
    engine.send("go");
    std::vector<std::string> seen;
    ASSERT_TRUE(engine.wait_for("move ", FOLLOW_BOUND_MS, &seen));
    EXPECT_EQ(count_thinking(seen), 0u) << last_lines(seen);
    engine.send("post");
    engine.send("go");
    seen.clear();
    ASSERT_TRUE(engine.wait_for("move ", FOLLOW_BOUND_MS, &seen));
    EXPECT_GE(count_thinking(seen), 4u) << last_lines(seen);  // one iteration line per ply at least
    EXPECT_EQ(engine.quit(), 0);
    // The log has the lines of both searches.
    EXPECT_GE(count_thinking(split_lines(engine.log())), 8u);
}

// "level", "setboard" and "name" read their line and nothing beyond it.
TEST(GuiFlows, LineArgumentsStayOnTheirLine) {
    EngineProcess engine;
    engine.send("level 40 5");  // no increment: the next line is a command of its own
    engine.send("time 3000");
    engine.send("setboard 4k3/8/8/8/8/8/4P3/4K3 b - -");  // no move counters
    engine.send("ping 1");
    engine.send("name Joe   Smith  ");
    engine.send("setboard");  // nothing on its line
    engine.send("ping 2");
    std::vector<std::string> seen;
    ASSERT_TRUE(engine.wait_for("pong 2", PONG_BOUND_MS, &seen)) << last_lines(seen);
    EXPECT_EQ(count_prefix(seen, "pong 1"), 1u) << last_lines(seen);
    EXPECT_EQ(count_prefix(seen, "Error"), 0u) << last_lines(seen);
    EXPECT_EQ(count_prefix(seen, "opponent is: Joe   Smith"), 1u) << last_lines(seen);
    EXPECT_EQ(count_prefix(seen, "tellusererror Illegal position"), 1u) << last_lines(seen);  // the empty one

    engine.send("setboard 4k3/8/8/8/8/8/4P3/4K3 w - -");
    const std::vector<std::string> board = board_of(engine, 3);
    ASSERT_EQ(board.size(), 8u);
    EXPECT_EQ(board[6], "- - - - P - - - ");
    engine.send("go");
    seen.clear();
    ASSERT_TRUE(engine.wait_for("move ", FOLLOW_BOUND_MS, &seen)) << last_lines(seen);
    EXPECT_EQ(count_prefix(seen, "time left=30000, inc=0"), 1u) << last_lines(seen);
    EXPECT_EQ(engine.quit(), 0);
}

// "level 0 1 0.5" (a minute plus half a second a move): the half second counts.
TEST(GuiFlows, FractionalIncrementCounts) {
    EngineProcess engine;
    engine.send("xboard");
    engine.send("level 0 1 0.5");
    engine.send("time 6000");
    engine.send("go");
    std::vector<std::string> seen;
    ASSERT_TRUE(engine.wait_for("hard time limit:", FOLLOW_BOUND_MS, &seen)) << last_lines(seen);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[seen.size() - 3], "time left=60000, inc=0.5");
    EXPECT_EQ(seen[seen.size() - 2], "soft time limit: 2900");
    EXPECT_EQ(seen[seen.size() - 1], "hard time limit: 6500");
    ASSERT_TRUE(engine.wait_for("move ", FOLLOW_BOUND_MS, &seen));
    EXPECT_EQ(engine.quit(), 0);
}

long resident_kilobytes(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The hash tables are written once when they are allocated, before the first
// command is read: no search pays for their first touch.
TEST(GuiFlows, HashTablesAreCommittedBeforeTheFirstCommand) {
    EngineProcess engine({"hash=64"});
    engine.send("ping 1");
    ASSERT_TRUE(engine.wait_for("pong 1", PONG_BOUND_MS));
    // Two tables of 64 MB, each committed up to its 64 MB / 48 slots of 16
    // bytes: 43 MB at least (the engine without its tables takes about 5 MB).
    EXPECT_GE(resident_kilobytes(engine.pid()), 42 * 1024);
    EXPECT_EQ(engine.quit(), 0);
}

}  // namespace
