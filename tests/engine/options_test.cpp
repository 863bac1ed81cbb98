// SPDX-License-Identifier: GPL-3.0-or-later
// Command-line options and the chess-server relay.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/game_state.h"
#include "engine/ics.h"
#include "engine/options.h"
#include "support/engine_process.h"
#include "support/scratch.h"

namespace {

// Runs one engine session with the given command-line arguments and commands through run_session
// and returns the lines it printed; the session's log is copied out only when a non-null pointer
// is passed.
std::vector<std::string> run_with(const std::vector<std::string>& arguments, const std::vector<std::string>& commands,
                                  std::string* log = nullptr) {
    Session run = run_session(commands, arguments);
    if (log) *log = run.log;
    return run.lines;
}

TEST(Options, HashSizes) {
    // The expected figures fit max entries as the size divided by 48, rounded down, and actual
    // entries as the largest power of two not above that: 1048576 / 48 = 21845, and 16384 = 2^14;
    // for 64 MB, 1398101 and 2^20.
    EXPECT_TRUE(has_line(run_with({"hash=1"}, {}), "hash size=1048576, max entries=21845, actual entries=16384"));
    EXPECT_TRUE(has_line(run_with({"hash=64"}, {}), "hash size=67108864, max entries=1398101, actual entries=1048576"));
    for (const char* refused : {"hash=0", "hash=99999", "hash=", "hash=abc"}) {
        const std::vector<std::string> lines = run_with({refused}, {});
        // Every refused value leaves a 134217728-byte table (2796202 max, 2^21 actual entries).
        // The error line must start with the range message and also name the refused argument.
        EXPECT_TRUE(has_line(lines, "hash size=134217728, max entries=2796202, actual entries=2097152")) << refused;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.rfind("Error (hash must be 1 to 2047 megabytes", 0) == 0 && l.find(refused) != std::string::npos;
        })) << refused;
    }
}

TEST(Options, ThreadCounts) {
    // A count outside 1 to 256, or not a number, is refused and the count stays.
    const struct {
        std::vector<std::string> arguments;
        std::string refused;
        int kept;
    } refusals[] = {
        {{"threads=0"}, "threads=0", 1},
        {{"threads=257"}, "threads=257", 1},
        {{"threads="}, "threads=", 1},
        {{"threads=abc"}, "threads=abc", 1},
        {{"threads=2x"}, "threads=2x", 1},
        {{"threads=-2"}, "threads=-2", 1},
        {{"threads=99999999999999999999"}, "threads=99999999999999999999", 1},
        {{"threads=3", "threads=0"}, "threads=0", 3},
    };
    // Each run also sends "ping 1", so the engine must still answer after a refused count.
    for (const auto& r : refusals) {
        const std::vector<std::string> lines = run_with(r.arguments, {"ping 1"});
        // The kept count is the one in force before the refused argument: 1 when none was given, 3
        // after "threads=3".
        EXPECT_TRUE(has_line(lines, "Error (threads must be 1 to 256; keeping " + std::to_string(r.kept) +
                                        "): " + r.refused))
            << testing::PrintToString(lines);
        EXPECT_TRUE(has_line(lines, "pong 1"));
    }
    // Both ends of the range are accepted, so the bounds are inclusive.
    for (const char* accepted : {"threads=1", "threads=256"}) {
        const std::vector<std::string> lines = run_with({accepted}, {"ping 1"});
        EXPECT_FALSE(has_prefix(lines, "Error")) << accepted;
    }
    // The thread count leaves the interface's feature list as it is.
    auto features = [](const std::vector<std::string>& arguments) {
        // Only lines starting with "feature " from the protover 2 handshake are compared, so other
        // output may differ between runs.
        std::vector<std::string> lines = run_with(arguments, {"xboard", "protover 2"});
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.rfind("feature ", 0) != 0; }),
                    lines.end());
        return lines;
    };
    const std::vector<std::string> plain = features({});
    // An empty list would make the equality below pass trivially.
    EXPECT_FALSE(plain.empty());
    EXPECT_EQ(features({"threads=4"}), plain);
}

TEST(Options, SearchStyles) {
    // The style the engine searches with shows as the UCI option's value.
    auto style_shown = [](const std::vector<std::string>& lines) {
        // The returned text is the option's default followed by its var list, so the first word is
        // the style in use.
        const std::string prefix = "option name Style type combo default ";
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        return std::string("(no Style option)");
    };
    const struct {
        std::vector<std::string> arguments;
        const char* refused;  // null: accepted
        const char* shown;
    } cases[] = {
        {{}, nullptr, "classic var classic var modern"},
        {{"style=modern"}, nullptr, "modern var classic var modern"},
        {{"style=modern", "style=classic"}, nullptr, "classic var classic var modern"},
        {{"style=fast"}, "Error (style must be classic or modern; keeping classic): style=fast", "classic var classic var modern"},
        {{"style="}, "Error (style must be classic or modern; keeping classic): style=", "classic var classic var modern"},
        {{"style=Modern"}, "Error (style must be classic or modern; keeping classic): style=Modern",
         "classic var classic var modern"},
        {{"style=modern", "style=modernist"}, "Error (style must be classic or modern; keeping modern): style=modernist",
         "modern var classic var modern"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const std::vector<std::string> lines = run_with(c.arguments, {"uci", "isready"});
        // A refused case needs its exact error line; an accepted one needs no line starting with
        // "Error".
        if (c.refused)
            EXPECT_TRUE(has_line(lines, c.refused)) << testing::PrintToString(lines);
        else
            EXPECT_FALSE(has_prefix(lines, "Error")) << testing::PrintToString(lines);
        // The default shown follows the last accepted argument: "style=modern style=classic" shows
        // classic, and a refused value after "style=modern" keeps modern.
        EXPECT_EQ(style_shown(lines), c.shown);
        EXPECT_TRUE(has_line(lines, "readyok"));
    }
}

TEST(Options, OtherArgumentsAreIgnoredAndAnyLengthIsSafe) {
    // Numbers of 100000 digits and a 100000-character word: the only requirement is that the
    // engine still answers the ping.
    const std::string huge(100000, '9');
    const std::vector<std::string> lines =
        run_with({"foo", "bar=1", "=", "hash=" + huge, "time=" + huge, std::string(100000, 'x')}, {"ping 4"});
    EXPECT_TRUE(has_line(lines, "pong 4"));
}

TEST(Options, NoponderTurnsPonderingOff) {
    const struct {
        std::vector<std::string> arguments;
        int ponder_enabled;  // after the arguments, with pondering on before
    } cases[] = {
        {{"noponder"}, 0},
        {{"foo", "noponder", "bar=1"}, 0},
        // Only the whole word.
        {{"noponderx"}, 1},
        {{"Noponder"}, 1},
        {{"noponder=1"}, 1},
        {{"ponder"}, 1},
    };
    for (const auto& c : cases) {
        // parse_command_line runs in this process, so a program name is put first as argv[0]; the
        // char pointers stay valid because words outlives the call.
        std::vector<std::string> words = c.arguments;
        words.insert(words.begin(), "corvane");
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        // Pondering is switched on before each call, so a case expecting 1 shows that the argument
        // was not taken as "noponder".
        game.ponder_enabled = 1;
        EXPECT_EQ(parse_command_line(static_cast<int>(argv.size()), argv.data()), 0);
        EXPECT_EQ(game.ponder_enabled.load(), c.ponder_enabled) << testing::PrintToString(c.arguments);
    }
    // game is shared by every test in this process, so pondering is left off afterwards.
    game.ponder_enabled = 0;
}

// After its move the engine ponders only between "hard" and "easy". Whether it
// ponders shows before "new" is done: "new" stops a ponder search and waits
// for it, and a ponder search announces itself first. Each search starts from
// another position, so that no line is cut short by what the table holds from
// the search before (a line of one move gives nothing to ponder on).
TEST(Options, HardAndEasyTurnPonderingOnAndOff) {
    // Starting with "noponder" makes the first step, which sends no command, check the starting
    // state.
    EngineProcess engine({"noponder"});
    engine.send("st 1");
    const struct {
        const char* command;
        const char* first_move;
        bool ponders;
    } steps[] = {{nullptr, "a2a3", false}, {"hard", "b2b3", true}, {"easy", "c2c3", false}};
    int ping = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command ? step.command : "noponder");
        if (step.command) engine.send(step.command);
        engine.send("force");
        engine.send(std::string("usermove ") + step.first_move);
        engine.send("go");
        std::vector<std::string> seen;
        ASSERT_TRUE(engine.wait_for("move ", 20000, &seen));
        // "new" stops any ponder search and waits for it, so the sync that follows has collected
        // its "=== ANALYZING " line if there was one.
        engine.send("new");
        ASSERT_TRUE(engine.sync(++ping, 20000, &seen));
        EXPECT_EQ(has_prefix(seen, "=== ANALYZING "), step.ponders) << last_lines(seen, 20);
    }
    EXPECT_EQ(engine.quit(), 0);
}

// Counts occurrences of what, overlapping ones included, because each search resumes one character
// after the last match: "aa" occurs 3 times in "aaaa".
size_t count_in(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST(Ics, SecondCommandCreatesNoSecondThread) {
    EngineProcess engine;
    ASSERT_TRUE(engine.sync(1, 20000));
    // Baseline count, taken once the engine has answered its first ping, so start-up threads are
    // already running.
    const int threads = engine.thread_count();
    ASSERT_GT(threads, 0);
    // The relay thread exists once the command that creates it is done.
    engine.send("ics freechess.org");
    ASSERT_TRUE(engine.sync(2, 20000));
    EXPECT_EQ(engine.thread_count(), threads + 1);
    // A second "ics" command must leave the count at one above the baseline.
    engine.send("ics freechess.org");
    ASSERT_TRUE(engine.sync(3, 20000));
    EXPECT_EQ(engine.thread_count(), threads + 1);
    EXPECT_EQ(engine.quit(), 0);
}

TEST(Ics, DashMeansNoChessServer) {
    std::string log;
    // "-" names no server: the log must show no relay thread being created, while the engine still
    // answers the ping.
    const std::vector<std::string> lines = run_with({}, {"ics -", "ping 3", "?"}, &log);
    EXPECT_TRUE(has_line(lines, "pong 3"));
    EXPECT_FALSE(has_line(lines, "aborting search..."));  // xboard mode all the same
    EXPECT_EQ(count_in(log, "creating ICS thread"), 0u);
}

TEST(Ics, RelayAsksToEndTheGameAfterSilence) {
    testing::internal::CaptureStdout();
    // The first argument minus the second is compared with the third: 1000 - 0 = 1000 is past 600,
    // 1000 - 400 = 600 is not, and 1001 - 400 = 601 is.
    EXPECT_EQ(ics_check(1000, 0, 600), 1);
    EXPECT_EQ(ics_check(1000, 400, 600), 0);  // exactly the interval: not yet
    EXPECT_EQ(ics_check(1001, 400, 600), 1);
    // One "tellics gameend" line for each call that returned 1; the call that returned 0 printed
    // nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tellics gameend\ntellics gameend\n");
}

}  // namespace
