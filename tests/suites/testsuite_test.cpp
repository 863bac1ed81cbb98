// The test-suite batch mode through the real program: it runs the suite file
// named by ts= and ends by itself.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(TestSuite, EitherOfTwoBestMovesIsRight) {
    // One of the two orders lists the engine's mate second.
    const SuiteRun run = run_suite(TWO_MATES + "bm Ra8# Rb8#;\n" + TWO_MATES + "bm Rb8# Ra8#;\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(count_lines(run, "2 move(s) parsed."), 2);
    EXPECT_EQ(scores(run), (std::vector<std::string>{"right! (1/1)", "right! (2/2)"}));
    EXPECT_TRUE(has_summary(run, 2, 0));
}

TEST(TestSuite, SevenListedKeepsFive) {
    // The mate is listed sixth and the seventh would not even parse: neither is read.
    const SuiteRun run = run_suite(WHITE_MATES + "bm Kf1 Kf2 Kh1 Rb1 Rc1 Ra8# Qq9;\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(has_line(run, "5 move(s) parsed."));
    for (const char* move : {"Kf1", "Kf2", "Kh1", "Rb1", "Rc1"}) EXPECT_EQ(count_lines(run, std::string("parsing:") + move), 1);
    EXPECT_FALSE(has_line(run, "parsing:Ra8#"));
    EXPECT_FALSE(has_line(run, "parsing:Qq9"));
    EXPECT_EQ(scores(run), (std::vector<std::string>{"wrong. (0/1)"}));
    EXPECT_TRUE(has_summary(run, 0, 1));
}

TEST(TestSuite, BestMoveAmongOtherOperations) {
    const SuiteRun run = run_suite(WHITE_MATES + "id \"WAC; back rank\"; acd 10; am Kf1; bm Ra8#; c0 \"mate\";\n" +
                                   BLACK_MATES + "0 1 bm Ra1#;\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(count_lines(run, "1 move(s) parsed."), 2);
    EXPECT_FALSE(has_line(run, "parsing:Kf1"));
    EXPECT_EQ(scores(run), (std::vector<std::string>{"right! (1/1)", "right! (2/2)"}));
    EXPECT_TRUE(has_summary(run, 2, 0));
}

TEST(TestSuite, LongLineIsReadWhole) {
    const std::string line =
        WHITE_MATES + "id \"long.001\"; c0 \"" + std::string(220, 'x') + "\"; bm Ra8#; c1 \"" + std::string(60, 'y') + "\";";
    ASSERT_GT(line.size(), 200u);
    const SuiteRun run = run_suite(line + "\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(shown_lines(run).size(), 1u);
    EXPECT_TRUE(has_line(run, line));
    EXPECT_EQ(scores(run), (std::vector<std::string>{"right! (1/1)"}));
    EXPECT_TRUE(has_summary(run, 1, 0));
}

TEST(TestSuite, BlankRefusedAndMovelessLinesAreSkipped) {
    const std::string suite = "\n" +                                   // blank: passed over silently
                              WHITE_MATES + "id \"no best move\";\n" +  // reported, not counted
                              "8/8/8/8/8/8/8/8 w - - bm Ra8#;\n" +      // no kings: refused
                              WHITE_MATES + "bm Ra8#;\r\n" +            // a DOS line end
                              "   \t\n" +                               // blank
                              BLACK_MATES + "bm Ra1#;";                 // the last line, without a line end
    const SuiteRun run = run_suite(suite);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(shown_lines(run).size(), 4u);
    EXPECT_TRUE(has_line(run, "no best-move operation (bm) on this line"));
    EXPECT_TRUE(has_line(run, "no best move to compare with; line skipped."));
    EXPECT_EQ(count_lines(run, "position refused; line skipped."), 1);  // the blank lines are not tried
    EXPECT_TRUE(has_line(run, BLACK_MATES + "bm Ra1#;"));
    EXPECT_EQ(scores(run), (std::vector<std::string>{"right! (1/1)", "right! (2/2)"}));
    EXPECT_TRUE(has_summary(run, 2, 0));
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
