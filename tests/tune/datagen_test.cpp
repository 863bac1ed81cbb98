// SPDX-License-Identifier: GPL-3.0-or-later
// The data generator: its positions are legal and quiet, its labels are
// results, and a run is the same file for the same seed whatever the number
// of game streams.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/log.h"
#include "board/attack.h"
#include "search/modern/modern_node.h"
#include "search/modern/modern_search.h"
#include "search/search.h"
#include "search/style.h"
#include "support/scratch.h"
#include "support/search_fixture.h"
#include "tune/datagen.h"
#include "tune/tuner.h"

namespace {

// Splits "FEN | result | score" and checks each field; the position is left set.
void expect_record(const std::string& line, Position& p, double& result) {
    double score = 0;
    ASSERT_TRUE(tune_parse_line(line, p, result, score)) << line;
    EXPECT_TRUE(result == 0.0 || result == 0.5 || result == 1.0) << line;
    EXPECT_LT(std::abs(score), 49700) << line;
    EXPECT_TRUE(position_is_consistent(p)) << line;
    char reason[128];
    const std::string fen = line.substr(0, line.find('|'));
    EXPECT_TRUE(check_fen_fields(fen.c_str(), p, reason, sizeof reason)) << line << ": " << reason;
    EXPECT_EQ(side_to_move_in_check(p), 0) << line;
}

class DatagenTest : public SearchFixture {
  protected:
    void TearDown() override {
        set_search_style(SearchStyle::classic);
        engine_log_quiet = false;
        game.node_limit = 0;
        game.hash_size = 1 << 22;
        allocate_trans_table();
        SearchFixture::TearDown();
    }

    // The modern quiescence search of the position with a full window.
    int32_t quiesce(Position& p) {
        int32_t score = 0;
        EXPECT_NE(datagen_quiesce(p, score), nullptr);
        return score;
    }
};

// Every candidate of two short games (none skipped, all kept): a legal record,
// not in check, and quiet: the quiescence search stands pat there.
TEST_F(DatagenTest, PositionsOfAGameAreLegalAndQuiet) {
    DatagenOptions options;
    options.nodes = 400;
    options.hash_mb = 4;
    options.skip_plies = 0;
    options.sample = 1000;
    options.max_plies = 120;
    datagen_prepare(options);
    int records = 0;
    for (uint64_t index = 0; index < 2; ++index) {
        const DatagenGame g = datagen_play_game(options, {}, index);
        EXPECT_GT(g.plies, 0);
        EXPECT_FALSE(g.lines.empty());
        for (const std::string& line : g.lines) {
            double result = -1;
            expect_record(line, setup(START_FEN), result);
            EXPECT_EQ(result, g.result) << line;
            EXPECT_EQ(quiesce(position_), datagen_stand_pat(position_)) << "not quiet: " << line;
            ++records;
        }
    }
    EXPECT_GT(records, 20);
}

// The quiet position is the end of the quiescence line: here the pawn takes
// the knight and the c-pawn takes back, and nothing is left to take.
TEST_F(DatagenTest, QuietPositionIsTheEndOfTheQuiescenceLine) {
    DatagenOptions options;
    options.hash_mb = 4;
    datagen_prepare(options);
    Position& p = setup("4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1");
    Position quiet;
    ASSERT_TRUE(datagen_quiet_position(p, quiet));
    EXPECT_EQ(quiet.board[D5], -1);
    EXPECT_EQ(quiet.white_pawns, 0u);
    EXPECT_EQ(quiet.black_knights, 0u);
    EXPECT_EQ(quiet.side_to_move, WHITE);
    EXPECT_EQ(quiesce(quiet), datagen_stand_pat(quiet));
    // The position itself is unchanged.
    EXPECT_EQ(p.board[D5], -3);
    EXPECT_EQ(p.ply_count, 0);
    // A quiet position is its own quiet form.
    Position& calm = setup("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    ASSERT_TRUE(datagen_quiet_position(calm, quiet));
    EXPECT_EQ(quiet.hash_key, calm.hash_key);
}

// The committed sample (tests/data/tune_sample.txt, made by corvane-datagen):
// every line a legal record with a result, not in check.
TEST(DatagenSample, SampleLinesAreLegalRecords) {
    std::ifstream in(CORVANE_TEST_DATA "/tune_sample.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int lines = 0;
    int results[3] = {0, 0, 0};
    UndoRecord history[16];
    while (std::getline(in, line)) {
        Position p;
        p.history = history;
        double result = -1;
        expect_record(line, p, result);
        ++results[static_cast<int>(result * 2)];
        ++lines;
    }
    EXPECT_GE(lines, 300);
    // Games of each outcome.
    EXPECT_GT(results[0], 0);
    EXPECT_GT(results[1], 0);
    EXPECT_GT(results[2], 0);
}

std::string run_datagen(const ScratchDir& dir, const std::string& name, const std::string& flags) {
    const std::string out = dir.file(name);
    const std::string command = std::string(CORVANE_DATAGEN_BINARY) + " --quiet --output " + out + " " + flags;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return read_file(out);
}

// Nodes, not time, limit the searches, and game i depends on the seed and i
// alone: one stream or three give the same file; a positions target is a
// prefix of it; another seed gives other games.
TEST(DatagenRun, SameSeedGivesTheSameFileForAnyThreadCount) {
    ScratchDir dir("corvane-datagen");
    const std::string flags = "--games 3 --nodes 300 --seed 11 --max-plies 160";
    const std::string one = run_datagen(dir, "one.txt", flags + " --threads 1");
    const std::string three = run_datagen(dir, "three.txt", flags + " --threads 3");
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one, three);
    const std::string prefix = run_datagen(dir, "prefix.txt", "--positions 7 --nodes 300 --seed 11 --max-plies 160 --threads 2");
    std::istringstream lines(one);
    std::string expected, line;
    for (int i = 0; i < 7 && std::getline(lines, line); ++i) expected += line + "\n";
    EXPECT_EQ(prefix, expected);
    const std::string other = run_datagen(dir, "other.txt", "--games 3 --nodes 300 --seed 12 --max-plies 160 --threads 1");
    EXPECT_NE(one, other);
}

TEST(DatagenRun, BadFlagsAreRefused) {
    const char* cases[][3] = {
        {"--games", "0", nullptr},      {"--threads", "0", nullptr}, {"--nodes", "x", nullptr},
        {"--bogus", nullptr, nullptr},  {"--seed", nullptr, nullptr},
        {"--threads", "2", nullptr},  // neither games nor positions
    };
    for (auto& c : cases) {
        char* argv[4] = {const_cast<char*>("corvane-datagen"), const_cast<char*>(c[0]), const_cast<char*>(c[1]), nullptr};
        const int argc = c[1] ? 3 : 2;
        DatagenOptions options;
        std::string error;
        EXPECT_FALSE(parse_datagen_options(argc, argv, options, error)) << c[0];
        EXPECT_FALSE(error.empty()) << c[0];
    }
    char* good[] = {const_cast<char*>("corvane-datagen"), const_cast<char*>("--positions"), const_cast<char*>("50"),
                    const_cast<char*>("--threads"), const_cast<char*>("2"), nullptr};
    DatagenOptions options;
    std::string error;
    ASSERT_TRUE(parse_datagen_options(5, good, options, error)) << error;
    EXPECT_EQ(options.positions, 50u);
    EXPECT_EQ(options.threads, 2);
}

}  // namespace
