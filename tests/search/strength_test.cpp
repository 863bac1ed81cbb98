// SPDX-License-Identifier: GPL-3.0-or-later
// Several best lines at the root, and the strength levels, in the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/bench.h"
#include "board/make_move.h"
#include "engine/game_state.h"
#include "search/multipv.h"
#include "search/strength.h"
#include "search/style.h"
#include "support/search_fixture.h"

namespace {

// ---------------------------------------------------------------------------
// The Elo table and the choice among lines.

TEST(StrengthTable, WeakerLevelsSeeLessAndSettleForMore) {
    StrengthSettings previous = strength_for_elo(STRENGTH_ELO_MIN);
    EXPECT_EQ(previous.elo, STRENGTH_ELO_MIN);
    EXPECT_GE(previous.lines, 2);
    EXPECT_GT(previous.margin, 0);
    for (int32_t elo = STRENGTH_ELO_MIN + 10; elo <= STRENGTH_ELO_MAX; elo += 10) {
        const StrengthSettings s = strength_for_elo(elo);
        EXPECT_EQ(s.elo, elo);
        EXPECT_GT(s.nodes, previous.nodes) << elo;
        EXPECT_LE(s.lines, previous.lines) << elo;
        EXPECT_GE(s.lines, 1) << elo;
        EXPECT_LE(s.margin, previous.margin) << elo;
        previous = s;
    }
    // The strongest level plays its best line only.
    EXPECT_EQ(previous.lines, 1);
    EXPECT_EQ(previous.margin, 0);
    // Outside the range: its ends.
    EXPECT_EQ(strength_for_elo(100).nodes, strength_for_elo(STRENGTH_ELO_MIN).nodes);
    EXPECT_EQ(strength_for_elo(9000).nodes, strength_for_elo(STRENGTH_ELO_MAX).nodes);
    // The skill levels run through the same range, 19 the strongest limited one.
    EXPECT_EQ(skill_level_elo(0), STRENGTH_ELO_MIN);
    EXPECT_EQ(skill_level_elo(SKILL_LEVEL_MAX - 1), STRENGTH_ELO_MAX);
    for (int level = 1; level < SKILL_LEVEL_MAX; ++level) EXPECT_GT(skill_level_elo(level), skill_level_elo(level - 1));
}

TEST(StrengthTable, WhichSettingLimits) {
    StrengthSettings s{};
    game.limit_strength = 0;
    game.skill_level = SKILL_LEVEL_MAX;
    EXPECT_FALSE(strength_limited(s));
    EXPECT_EQ(strength_node_budget(), 0u);
    EXPECT_EQ(strength_lines(), 1);
    game.skill_level = 0;
    ASSERT_TRUE(strength_limited(s));
    EXPECT_EQ(s.elo, STRENGTH_ELO_MIN);
    // UCI_LimitStrength goes first, with UCI_Elo.
    game.limit_strength = 1;
    game.uci_elo = 1700;
    ASSERT_TRUE(strength_limited(s));
    EXPECT_EQ(s.elo, 1700);
    EXPECT_EQ(strength_node_budget(), strength_for_elo(1700).nodes);
    reset_game_state();
    EXPECT_FALSE(strength_limited());
}

PvLine line_scoring(int32_t score) {
    PvLine line{};
    line.count = 1;
    line.moves[0] = {static_cast<Move>(score + 1000), score};
    return line;
}

TEST(StrengthChoice, WithinTheMarginAndMostlyTheBetterLines) {
    const PvLine lines[] = {line_scoring(50), line_scoring(40), line_scoring(0), line_scoring(-300)};
    for (int32_t elo : {STRENGTH_ELO_MIN, 1800, STRENGTH_ELO_MAX}) {
        const StrengthSettings s = strength_for_elo(elo);
        int chosen[4] = {};
        for (uint64_t key = 1; key <= 4000; ++key) {
            const int i = choose_line(lines, 4, key * 0x9E3779B97F4A7C15ULL, s);
            ASSERT_GE(i, 0);
            ASSERT_LT(i, 4);
            ++chosen[i];
            // The same position and level: the same choice.
            EXPECT_EQ(choose_line(lines, 4, key * 0x9E3779B97F4A7C15ULL, s), i);
        }
        EXPECT_EQ(chosen[3], 0) << elo << ": a line beyond every margin";
        EXPECT_GT(chosen[0], chosen[1]) << elo;
        if (50 - 0 >= s.margin) {
            EXPECT_EQ(chosen[2], 0) << elo;
        } else {
            EXPECT_GT(chosen[1], chosen[2]) << elo;
        }
    }
    // A clear best line beyond the margin of every other is always played.
    const PvLine clear[] = {line_scoring(400), line_scoring(0)};
    for (uint64_t key = 0; key < 500; ++key)
        EXPECT_EQ(choose_line(clear, 2, key, strength_for_elo(STRENGTH_ELO_MIN)), 0);
}

// ---------------------------------------------------------------------------
// Searches.

class SeveralLines : public SearchFixture, public testing::WithParamInterface<SearchStyle> {
  protected:
    void SetUp() override {
        SearchFixture::SetUp();
        set_search_style(GetParam());
    }
    void TearDown() override {
        set_search_style(SearchStyle::classic);
        SearchFixture::TearDown();
    }
};

// Every line a different first move, legal, best first; the best line is the
// root line the engine plays.
TEST_P(SeveralLines, DistinctOrderedAndTheBestIsPlayed) {
    for (int i = 0; i < 8; ++i) {
        const char* fen = bench_positions[i * 2];
        setup(fen);
        game.multi_pv = 4;
        run(5);
        ASSERT_EQ(root_lines.count, 4) << fen;
        EXPECT_EQ(root_lines.depth, 5) << fen;
        std::set<Move> firsts;
        for (int k = 0; k < root_lines.count; ++k) {
            PvLine line = root_lines.lines[k];
            EXPECT_EQ(validate_pv(position_, line), 1) << fen << " line " << k + 1;
            firsts.insert(line.moves[0].move);
            if (k > 0) {
                EXPECT_LE(line.moves[0].score, root_lines.lines[k - 1].moves[0].score) << fen;
            }
        }
        EXPECT_EQ(firsts.size(), 4u) << fen;
        EXPECT_EQ(root_pv.moves[0].move, root_lines.lines[0].moves[0].move) << fen;
    }
}

// Lines are never more than the moves.
TEST_P(SeveralLines, AtMostTheLegalMoves) {
    setup("7k/8/8/8/8/8/6q1/K7 w - - 0 1");  // the king's one move
    game.multi_pv = 5;
    run(4);
    EXPECT_EQ(root_lines.count, 0);  // one move: no search at all
    setup("7k/8/8/8/8/8/8/K6r w - - 0 1");  // Ka2 and Kb2
    run(4);
    EXPECT_EQ(root_lines.count, 2);
    EXPECT_EQ(root_lines.depth, 4);
}

// A limited engine answers within its node budget, and the weakest level loses
// more than the strongest against the engine's own deeper judgement, summed
// over a fixed set of positions (searches on one thread from empty tables:
// every figure is the same on every run).
class LevelSearch : public SearchFixture {
  protected:
    void TearDown() override {
        game.search_move_count = 0;
        SearchFixture::TearDown();
    }

    // The move the level plays in the position.
    Move level_move(const char* fen, int32_t elo) {
        setup(fen);
        clear_hash_tables();
        game.limit_strength = 1;
        game.uci_elo = elo;
        const uint64_t budget = strength_node_budget();
        game.node_limit = budget;
        game.check_interval = static_cast<uint32_t>(std::clamp<uint64_t>(budget / 64, 1, DEFAULT_CHECK_INTERVAL));
        run(50);
        const uint64_t nodes = last_search_stats.nodes + last_search_stats.qnodes;
        EXPECT_LE(nodes, budget + budget / 64 + 2 + MAX_PLY) << fen << " at " << elo;
        game.limit_strength = 0;
        game.stop_search = 0;  // raised by the node budget
        game.node_limit = 0;
        game.check_interval = DEFAULT_CHECK_INTERVAL;
        return root_pv.moves[0].move;
    }

    // The score of the position after the move, for the side that made it, at
    // a fixed depth from empty tables.
    int32_t score_after(const char* fen, Move move, int depth) {
        setup(fen);
        make_move(position_, move);
        clear_hash_tables();
        run(depth);
        return -root_pv.moves[0].score;
    }
};

TEST_F(LevelSearch, WeakerLevelsLoseMore) {
    constexpr int DEPTH = 5;
    int64_t loss[2] = {0, 0};
    const int32_t elos[2] = {STRENGTH_ELO_MIN, STRENGTH_ELO_MAX};
    for (int i = 0; i < 15; ++i) {
        const char* fen = bench_positions[i];
        int32_t scores[2];
        Move moves[2];
        for (int level = 0; level < 2; ++level) {
            moves[level] = level_move(fen, elos[level]);
            ASSERT_NE(moves[level], 0) << fen;
            scores[level] = score_after(fen, moves[level], DEPTH);
        }
        const int32_t best = std::max(scores[0], scores[1]);
        for (int level = 0; level < 2; ++level) loss[level] += best - scores[level];
        // The same position and level: the same move again.
        EXPECT_EQ(level_move(fen, elos[0]), moves[0]) << fen;
    }
    std::printf("summed loss: %lld centipawns at %d, %lld at %d\n", static_cast<long long>(loss[0]), elos[0],
                static_cast<long long>(loss[1]), elos[1]);
    EXPECT_GT(loss[0], loss[1]);
}

INSTANTIATE_TEST_SUITE_P(Styles, SeveralLines, testing::Values(SearchStyle::classic, SearchStyle::modern),
                         [](const testing::TestParamInfo<SearchStyle>& style) {
                             return std::string(search_style_name(style.param));
                         });

}  // namespace
