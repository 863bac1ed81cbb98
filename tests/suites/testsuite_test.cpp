// SPDX-License-Identifier: GPL-3.0-or-later
// The test-suite batch mode through the real program: it runs the suite file
// named by ts= and ends by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/engine_process.h"
#include "support/scratch.h"

namespace {

const std::string BANNER = "======================================================================";

// Mates in one whose answers are certain: the search stops at the mate.
const std::string WHITE_MATES = "6k1/5ppp/8/8/8/8/8/R5K1 w - - ";  // only Ra8#
const std::string BLACK_MATES = "r5k1/8/8/8/8/8/5PPP/6K1 b - - ";  // only Ra1#
const std::string TWO_MATES = "6k1/5ppp/8/8/8/8/8/RR4K1 w - - ";   // Ra8# and Rb8#

struct SuiteRun {
    std::vector<std::string> lines;
    int status = -1;
    std::set<std::string> suite_lines;  // the file's lines without their line ends
};

std::string without_cr(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Writes the suite into a scratch directory and runs the program there with the
// arguments before and after ts=suite.epd. Small tables keep the clearing cheap.
SuiteRun run_suite(const std::string& contents, const std::vector<std::string>& before = {"time=1"},
                   const std::vector<std::string>& after = {}) {
    const ScratchDir dir("corvane-suite");
    write_file(dir.file("suite.epd"), contents);
    std::vector<std::string> arguments = {"hash=1"};
    arguments.insert(arguments.end(), before.begin(), before.end());
    arguments.push_back("ts=suite.epd");
    arguments.insert(arguments.end(), after.begin(), after.end());
    EngineProcess engine(arguments, dir.path());
    SuiteRun run;
    std::string line;
    for (char c : contents + "\n") {
        if (c != '\n') {
            line.push_back(c);
            continue;
        }
        if (!line.empty()) run.suite_lines.insert(without_cr(line));
        line.clear();
    }
    run.lines = engine.read_all(120000);
    run.status = engine.wait_exit();
    return run;
}

// The running-score lines ("right! (n/m)", "wrong. (n/m)") in order.
std::vector<std::string> scores(const SuiteRun& run) {
    std::vector<std::string> found;
    for (const std::string& line : run.lines)
        if (line.rfind("right! ", 0) == 0 || line.rfind("wrong. ", 0) == 0) found.push_back(line);
    return found;
}

int count_lines(const SuiteRun& run, const std::string& text) {
    return static_cast<int>(std::count(run.lines.begin(), run.lines.end(), text));
}

bool has_line(const SuiteRun& run, const std::string& text) { return count_lines(run, text) > 0; }

// Where the runner shows a line of the suite: its banner, then the line as read.
// (The search's statistics block is framed by the same rule of "=".)
std::vector<size_t> shown_lines(const SuiteRun& run) {
    std::vector<size_t> found;
    for (size_t i = 0; i + 1 < run.lines.size(); ++i)
        if (run.lines[i] == BANNER && run.suite_lines.count(without_cr(run.lines[i + 1]))) found.push_back(i + 1);
    return found;
}

// The summary: "right: R" directly followed by "wrong: W".
bool has_summary(const SuiteRun& run, int right, int wrong) {
    for (size_t i = 0; i + 1 < run.lines.size(); ++i)
        if (run.lines[i] == "right: " + std::to_string(right) && run.lines[i + 1] == "wrong: " + std::to_string(wrong))
            return true;
    return false;
}

bool has_any_summary(const SuiteRun& run) {
    for (const std::string& line : run.lines)
        if (line.rfind("right: ", 0) == 0 || line.rfind("wrong: ", 0) == 0) return true;
    return false;
}

TEST(TestSuite, SolvedMissedSolved) {
    const std::string suite_lines[] = {
        WHITE_MATES + "bm Ra8#;",
        WHITE_MATES + "bm Kf1;",  // a poor move listed as best: the engine mates instead
        BLACK_MATES + "bm Ra1#; id \"black\";",
    };
    const SuiteRun run = run_suite(suite_lines[0] + "\n" + suite_lines[1] + "\n" + suite_lines[2] + "\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(scores(run), (std::vector<std::string>{"right! (1/1)", "wrong. (1/2)", "right! (2/3)"}));
    EXPECT_TRUE(has_summary(run, 2, 1));
    EXPECT_TRUE(has_line(run, "processing test suite suite.epd  ..."));
    EXPECT_TRUE(has_line(run, "execution complete, terminating process..."));
    EXPECT_TRUE(has_line(run, "hash size=1048576, max entries=21845, actual entries=16384"));

    // Each position: the banner, the line as read, its moves, the count and the board.
    const char* parsed[] = {"parsing:Ra8#", "parsing:Kf1", "parsing:Ra1#"};
    const char* first_row[] = {"- - - - - - k - ", "- - - - - - k - ", "r - - - - - k - "};
    const std::vector<size_t> shown = shown_lines(run);
    ASSERT_EQ(shown.size(), 3u);
    for (size_t p = 0; p < shown.size(); ++p) {
        const size_t i = shown[p];
        ASSERT_LT(i + 5, run.lines.size());
        EXPECT_EQ(run.lines[i - 2], "");
        EXPECT_EQ(run.lines[i], suite_lines[p]);
        EXPECT_EQ(run.lines[i + 1], parsed[p]);
        EXPECT_EQ(run.lines[i + 2], "1 move(s) parsed.");
        EXPECT_EQ(run.lines[i + 3], "");
        EXPECT_EQ(run.lines[i + 4], "");  // the board's own leading empty line
        EXPECT_EQ(run.lines[i + 5], first_row[p]);
    }
    EXPECT_EQ(count_lines(run, "soft time limit: 1000"), 3);
}

// Suites that run through to their summary: the best-move operation as the
// runner reads it, the running scores and the summary.
TEST(TestSuite, SuitesReadAndScored) {
    const std::string long_line = WHITE_MATES + "id \"long.001\"; c0 \"" + std::string(220, 'x') + "\"; bm Ra8#; c1 \"" +
                                  std::string(60, 'y') + "\";";
    ASSERT_GT(long_line.size(), 200u);
    const struct {
        const char* name;
        std::string suite;
        std::vector<std::string> scores;    // the running-score lines, in order
        int right, wrong;                   // the summary
        int shown;                          // suite lines shown with their banner
        std::map<std::string, int> counts;  // lines printed that many times (0: never)
    } cases[] = {
        // One of the two orders lists the engine's mate second.
        {"either of two best moves is right", TWO_MATES + "bm Ra8# Rb8#;\n" + TWO_MATES + "bm Rb8# Ra8#;\n",
         {"right! (1/1)", "right! (2/2)"}, 2, 0, 2, {{"2 move(s) parsed.", 2}}},
        // The mate is listed sixth and the seventh would not even parse: neither is read.
        {"seven listed keeps five", WHITE_MATES + "bm Kf1 Kf2 Kh1 Rb1 Rc1 Ra8# Qq9;\n", {"wrong. (0/1)"}, 0, 1, 1,
         {{"5 move(s) parsed.", 1},
          {"parsing:Kf1", 1},
          {"parsing:Kf2", 1},
          {"parsing:Kh1", 1},
          {"parsing:Rb1", 1},
          {"parsing:Rc1", 1},
          {"parsing:Ra8#", 0},
          {"parsing:Qq9", 0}}},
        {"the best move among other operations",
         WHITE_MATES + "id \"WAC; back rank\"; acd 10; am Kf1; bm Ra8#; c0 \"mate\";\n" + BLACK_MATES + "0 1 bm Ra1#;\n",
         {"right! (1/1)", "right! (2/2)"}, 2, 0, 2, {{"1 move(s) parsed.", 2}, {"parsing:Kf1", 0}}},
        {"a long line is read whole", long_line + "\n", {"right! (1/1)"}, 1, 0, 1, {{long_line, 1}}},
        {"blank, refused and moveless lines are skipped",
         "\n" +                                   // blank: passed over silently
             WHITE_MATES + "id \"no best move\";\n" +  // reported, not counted
             "8/8/8/8/8/8/8/8 w - - bm Ra8#;\n" +      // no kings: refused
             WHITE_MATES + "bm Ra8#;\r\n" +            // a DOS line end
             "   \t\n" +                               // blank
             BLACK_MATES + "bm Ra1#;",                  // the last line, without a line end
         {"right! (1/1)", "right! (2/2)"}, 2, 0, 4,
         {{"no best-move operation (bm) on this line", 1},
          {"no best move to compare with; line skipped.", 1},
          {"position refused; line skipped.", 1},  // the blank lines are not tried
          {BLACK_MATES + "bm Ra1#;", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SuiteRun run = run_suite(c.suite);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(scores(run), c.scores);
        EXPECT_TRUE(has_summary(run, c.right, c.wrong));
        EXPECT_EQ(shown_lines(run).size(), static_cast<size_t>(c.shown));
        for (const auto& [line, count] : c.counts) EXPECT_EQ(count_lines(run, line), count) << line;
    }
}

TEST(TestSuite, UnreadableFile) {
    const ScratchDir dir("corvane-suite");
    EngineProcess engine({"hash=1", "ts=no-such-suite.epd"}, dir.path());
    SuiteRun run;
    run.lines = engine.read_all(60000);
    run.status = engine.wait_exit();
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(has_line(run, "couldn't open test suite file."));
    EXPECT_TRUE(has_line(run, "execution complete, terminating process..."));
    EXPECT_FALSE(has_any_summary(run));
    EXPECT_EQ(count_lines(run, BANNER), 0);  // no position and no search
}

TEST(TestSuite, BestMoveThatDoesNotParseEndsTheRun) {
    // Rh8 is no move of the position; the line after it is never reached.
    const SuiteRun run = run_suite(WHITE_MATES + "bm Ra8#;\n" + WHITE_MATES + "bm Rh8#;\n" + BLACK_MATES + "bm Ra1#;\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(scores(run), (std::vector<std::string>{"right! (1/1)"}));
    EXPECT_EQ(shown_lines(run).size(), 2u);
    const auto failure = std::find(run.lines.begin(), run.lines.end(), "couldn't parse move!");
    ASSERT_NE(failure, run.lines.end());
    ASSERT_GE(run.lines.end() - failure, 3);
    EXPECT_EQ(failure[-1], "parsing:Rh8#");
    EXPECT_EQ(failure[1], "");
    EXPECT_EQ(failure[2], "- - - - - - k - ");
    EXPECT_FALSE(has_any_summary(run));
    EXPECT_FALSE(has_line(run, "execution complete, terminating process..."));
}

TEST(TestSuite, TimeActsOnlyBeforeTheSuite) {
    struct TimeCase {
        std::vector<std::string> before, after;
        const char* soft, *hard;
    };
    const TimeCase cases[] = {
        {{"time=2"}, {}, "soft time limit: 2000", "hard time limit: 2000"},
        {{}, {"time=2"}, "soft time limit: 1000", "hard time limit: 1000"},
    };
    for (const TimeCase& c : cases) {
        const SuiteRun run = run_suite(WHITE_MATES + "bm Ra8#;\n", c.before, c.after);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(count_lines(run, c.soft), 1) << c.soft;
        EXPECT_EQ(count_lines(run, c.hard), 1) << c.hard;
        EXPECT_EQ(scores(run), (std::vector<std::string>{"right! (1/1)"}));
    }
}

}  // namespace
