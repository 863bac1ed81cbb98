// SPDX-License-Identifier: GPL-3.0-or-later
// MultiPV and the strength levels through the real program in UCI mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "board/make_move.h"
#include "board/position.h"
#include "engine/game_state.h"
#include "engine/uci.h"
#include "search/strength.h"
#include "support/engine_process.h"

namespace {

constexpr int SEARCH_MS = 120000;

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> result;
    for (std::string word; in >> word;) result.push_back(word);
    return result;
}

// An "info" line with a line of moves.
struct Info {
    int depth = 0, multipv = 0;
    long score = 0;  // centipawns; a mate as +-(100000 - moves)
    uint64_t nodes = 0;
    std::vector<std::string> pv;
};

bool parse_info(const std::string& line, Info& info) {
    const std::vector<std::string> w = words(line);
    if (w.empty() || w[0] != "info") return false;
    bool has_pv = false;
    for (size_t i = 1; i < w.size(); ++i) {
        if (w[i] == "pv") {
            info.pv.assign(w.begin() + static_cast<long>(i) + 1, w.end());
            has_pv = true;
            break;
        }
        if (i + 1 >= w.size()) break;
        if (w[i] == "depth") info.depth = std::stoi(w[i + 1]);
        if (w[i] == "multipv") info.multipv = std::stoi(w[i + 1]);
        if (w[i] == "nodes") info.nodes = std::stoull(w[i + 1]);
        if (w[i] == "score" && i + 2 < w.size()) {
            const long n = std::stol(w[i + 2]);
            info.score = w[i + 1] == "cp" ? n : n > 0 ? 100000 - n : -100000 - n;
        }
    }
    return has_pv && !info.pv.empty();
}

// The engine in UCI mode with the options given.
class Uci {
  public:
    explicit Uci(const std::vector<std::string>& setoptions) {
        engine_.send("uci");
        EXPECT_TRUE(engine_.wait_for("uciok", SEARCH_MS));
        for (const std::string& option : setoptions) engine_.send("setoption name " + option);
        Lines seen;
        engine_.send("isready");
        EXPECT_TRUE(engine_.wait_for("readyok", SEARCH_MS, &seen));
        for (const std::string& line : seen) EXPECT_EQ(line.rfind("info string", 0), std::string::npos) << line;
    }
    // The lines of a search, its "bestmove" last.
    Lines search(const std::string& position, const std::string& go) {
        engine_.send(position);
        engine_.send(go);
        Lines seen;
        EXPECT_TRUE(engine_.wait_for("bestmove", SEARCH_MS, &seen)) << last_lines(seen);
        return seen;
    }
    // The lines up to "bestmove" after commands sent one by one.
    Lines exchange(const std::vector<std::string>& commands) {
        for (const std::string& command : commands) engine_.send(command);
        Lines seen;
        EXPECT_TRUE(engine_.wait_for("bestmove", SEARCH_MS, &seen)) << last_lines(seen);
        return seen;
    }
    // An analysis ("go infinite") until it has finished the given depth, then
    // "stop": its lines up to "bestmove".
    Lines analyse(const std::string& position, int depth) {
        engine_.send(position);
        engine_.send("go infinite");
        Lines seen;
        EXPECT_TRUE(engine_.wait_for("info depth " + std::to_string(depth + 1) + " ", SEARCH_MS, &seen))
            << last_lines(seen);
        engine_.send("stop");
        EXPECT_TRUE(engine_.wait_for("bestmove", SEARCH_MS, &seen)) << last_lines(seen);
        return seen;
    }
    int quit() { return engine_.quit(); }

  private:
    EngineProcess engine_;
};

// Each depth's lines: numbered 1 to `count` in order, distinct first moves
// among `allowed` (any when empty), scores not rising; then the answer's line
// (multipv 1) and a bestmove that is line 1's first move.
void check_lines(const Lines& lines, int count, int depth, const std::set<std::string>& allowed,
                 const std::string& what) {
    std::map<int, std::vector<Info>> by_depth;
    for (const std::string& line : lines) {
        Info info;
        if (parse_info(line, info)) by_depth[info.depth].push_back(info);
    }
    for (int d = 1; d <= depth; ++d) {
        ASSERT_TRUE(by_depth.count(d)) << what << ": no lines at depth " << d << "\n" << last_lines(lines);
        std::vector<Info>& at = by_depth[d];
        // The answer repeats line 1 of the last depth.
        if (d == depth && static_cast<int>(at.size()) == count + 1) at.pop_back();
        ASSERT_EQ(static_cast<int>(at.size()), count) << what << " depth " << d << "\n" << last_lines(lines);
        std::set<std::string> firsts;
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(at[k].multipv, k + 1) << what << " depth " << d;
            if (k > 0) EXPECT_LE(at[k].score, at[k - 1].score) << what << " depth " << d;
            firsts.insert(at[k].pv[0]);
            if (!allowed.empty()) EXPECT_TRUE(allowed.count(at[k].pv[0])) << what << ": " << at[k].pv[0];
        }
        EXPECT_EQ(static_cast<int>(firsts.size()), count) << what << " depth " << d;
    }
    Info answer;
    ASSERT_GE(lines.size(), 2u);
    ASSERT_TRUE(parse_info(lines[lines.size() - 2], answer)) << lines[lines.size() - 2];
    EXPECT_EQ(answer.multipv, 1) << what;
    EXPECT_EQ(words(lines.back())[1], by_depth[depth][0].pv[0]) << what;
}

class LevelsSession : public testing::TestWithParam<const char*> {};

TEST_P(LevelsSession, MultiPvLinesAtEveryDepth) {
    const std::string style = std::string("Style value ") + GetParam();
    Uci uci({style, "MultiPV value 3"});
    const char* const middlegame = "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";
    check_lines(uci.search("position startpos", "go depth 6"), 3, 6, {}, "start");
    check_lines(uci.search(middlegame, "go depth 6"), 3, 6, {}, "middlegame");
    // Searchmoves: the lines come from those moves only, never more lines than moves.
    check_lines(uci.search("position startpos", "go depth 5 searchmoves e2e4 d2d4"), 2, 5, {"e2e4", "d2d4"},
                "searchmoves");
    check_lines(uci.search("position startpos", "go depth 5 searchmoves g1f3 c2c4 b1c3 e2e3"), 3, 5,
                {"g1f3", "c2c4", "b1c3", "e2e3"}, "searchmoves");
    EXPECT_EQ(uci.quit(), 0);
}

// MultiPV 1, also set after another value, is the ordinary search: the same
// lines (apart from the clock's figures, and the counters lines that the clock
// prompts), none numbered.
TEST_P(LevelsSession, MultiPvOneChangesNothing) {
    const std::string style = std::string("Style value ") + GetParam();
    auto without_clock = [](const Lines& lines) {
        Lines kept;
        for (const std::string& line : lines) {
            if (line.rfind("info ", 0) == 0 && line.find(" pv ") == std::string::npos) continue;
            std::string text;
            const std::vector<std::string> w = words(line);
            for (size_t i = 0; i < w.size(); ++i) {
                if ((w[i] == "time" || w[i] == "nps") && i + 1 < w.size()) {
                    ++i;
                    continue;
                }
                text += w[i] + " ";
            }
            EXPECT_EQ(line.find("multipv"), std::string::npos) << line;
            kept.push_back(text);
        }
        return kept;
    };
    Uci plain({style});
    Uci reset({style, "MultiPV value 4", "MultiPV value 1"});
    const char* const position = "position fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
    EXPECT_EQ(without_clock(plain.search(position, "go depth 7")), without_clock(reset.search(position, "go depth 7")));
    EXPECT_EQ(plain.quit(), 0);
    EXPECT_EQ(reset.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Styles, LevelsSession, testing::Values("classic", "modern"));

// A limited engine on the clock answers within its node budget with a legal
// move and no move to ponder on, and the same way on every run.
TEST(LevelsStrength, WithinTheBudgetLegalAndRepeatable) {
    init_engine_tables();
    struct Case {
        std::vector<std::string> options;
        int32_t elo;
    };
    const Case cases[] = {
        {{"UCI_LimitStrength value true", "UCI_Elo value 1200"}, 1200},
        {{"UCI_LimitStrength value true", "UCI_Elo value 1900"}, 1900},
        {{"Skill Level value 5"}, skill_level_elo(5)},
        {{"Style value modern", "Skill Level value 12"}, skill_level_elo(12)},
    };
    const std::vector<std::string> fens = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
        "2r2rk1/pp1bqpp1/2n1p2p/3pP3/3P4/P1PB1N2/5PPP/R2Q1RK1 w - - 0 16",
        "8/5k2/8/3K4/8/8/4P3/8 w - - 0 1",
    };
    for (const Case& c : cases) {
        const uint64_t budget = strength_for_elo(c.elo).nodes;
        std::vector<std::string> answers[2];
        for (int run = 0; run < 2; ++run) {
            Uci uci(c.options);
            for (const std::string& fen : fens) {
                const Lines lines = uci.search("position fen " + fen, "go wtime 600000 btime 600000");
                ASSERT_GE(lines.size(), 2u);
                const std::vector<std::string> best = words(lines.back());
                ASSERT_EQ(best.size(), 2u) << "a limited engine names no move to ponder: " << lines.back();
                Position p;
                UndoRecord history[MAX_UNDO];
                p.history = history;
                ASSERT_NE(settspos(p, fen.c_str()), nullptr);
                EXPECT_NE(parse_uci_move(best[1].c_str(), p), 0) << fen << ": " << best[1];
                Info last;
                ASSERT_TRUE(parse_info(lines[lines.size() - 2], last)) << lines[lines.size() - 2];
                EXPECT_LE(last.nodes, budget + budget / 64 + 2 + MAX_PLY) << fen;
                answers[run].push_back(lines.back() + " nodes " + std::to_string(last.nodes));
            }
            EXPECT_EQ(uci.quit(), 0);
        }
        EXPECT_EQ(answers[0], answers[1]) << c.elo;
    }
}

// An analysis is never limited: a weak level, which looks for two lines on the
// clock, analyses with the lines MultiPV asks for, one line unnumbered by
// default, and names a move to ponder on.
TEST(LevelsStrength, AnalysisShowsTheLinesMultiPvAsks) {
    init_engine_tables();
    ASSERT_GE(strength_for_elo(STRENGTH_ELO_MIN).lines, 2);
    const std::string middlegame = "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";
    for (const char* style : {"classic", "modern"}) {
        SCOPED_TRACE(style);
        const std::vector<std::string> limited = {std::string("Style value ") + style, "UCI_LimitStrength value true",
                                                  "UCI_Elo value " + std::to_string(STRENGTH_ELO_MIN)};
        Uci one(limited);
        const Lines lines = one.analyse(middlegame, 5);
        for (const std::string& line : lines) EXPECT_EQ(line.find("multipv"), std::string::npos) << line;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(words(lines.back()).size(), 4u) << lines.back();  // bestmove M ponder M
        EXPECT_EQ(one.quit(), 0);

        std::vector<std::string> three = limited;
        three.push_back("MultiPV value 3");
        Uci several(three);
        const Lines shown = several.analyse(middlegame, 5);
        // Every depth before "stop" was sent shows lines 1 to 3.
        std::map<int, std::vector<int>> numbers;
        for (const std::string& line : shown) {
            if (line.rfind("info depth 6 ", 0) == 0) break;
            Info info;
            if (parse_info(line, info)) numbers[info.depth].push_back(info.multipv);
        }
        for (int depth = 1; depth <= 5; ++depth) EXPECT_EQ(numbers[depth], (std::vector<int>{1, 2, 3})) << depth;
        EXPECT_EQ(several.quit(), 0);
    }
}

// A GUI may ask a limited engine to ponder all the same. The ponder search
// keeps the level's budget and choice, so that after "ponderhit" the engine
// plays what it would have played on the clock, in the same nodes.
TEST(LevelsStrength, PonderhitPlaysAsTheLevel) {
    init_engine_tables();
    const std::vector<std::string> options = {"UCI_LimitStrength value true", "UCI_Elo value 1500"};
    const uint64_t budget = strength_for_elo(1500).nodes;
    const std::vector<std::string> positions = {
        "position startpos moves e2e4 e7e5 g1f3",
        "position fen 2r2rk1/pp1bqpp1/2n1p2p/3pP3/3P4/P1PB1N2/5PPP/R2Q1RK1 w - - 0 16",
    };
    for (const std::string& position : positions) {
        Uci timed(options);
        const Lines on_clock = timed.search(position, "go wtime 600000 btime 600000");
        Uci pondering(options);
        const Lines after_hit =
            pondering.exchange({position, "go ponder wtime 600000 btime 600000", "ponderhit"});
        ASSERT_GE(on_clock.size(), 2u);
        ASSERT_GE(after_hit.size(), 2u);
        Info clock_info, hit_info;
        ASSERT_TRUE(parse_info(on_clock[on_clock.size() - 2], clock_info)) << last_lines(on_clock);
        ASSERT_TRUE(parse_info(after_hit[after_hit.size() - 2], hit_info)) << last_lines(after_hit);
        EXPECT_LE(hit_info.nodes, budget + budget / 64 + 2 + MAX_PLY) << position;
        EXPECT_EQ(hit_info.nodes, clock_info.nodes) << position;
        EXPECT_EQ(after_hit.back(), on_clock.back()) << position;
        EXPECT_EQ(timed.quit(), 0);
        EXPECT_EQ(pondering.quit(), 0);
    }
}

}  // namespace
