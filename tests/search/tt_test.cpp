#include <gtest/gtest.h>

#include "engine/game_state.h"
#include "search/search.h"
#include "search/tt.h"
#include "support/search_fixture.h"

namespace {

// Sizes the tables for `bytes` and returns the sizing line.
std::string allocate_for(int32_t bytes) {
    game.hash_size = bytes;
    testing::internal::CaptureStdout();
    allocate_trans_table();
    return testing::internal::GetCapturedStdout();
}

class TransTableTest : public testing::Test {
  protected:
    void SetUp() override { allocate_for(1 << 20); }
    void TearDown() override {
        game.hash_size = 1 << 22;  // what the other search tests expect
        allocate_for(1 << 22);
    }
};

TEST_F(TransTableTest, Sizing) {
    EXPECT_EQ(allocate_for(1048576), "hash size=1048576, max entries=21845, actual entries=16384\n");
    // entry_count 1024 gives 512 slots (strictly below), 1025 gives 1024.
    allocate_for(1024 * 48);
    EXPECT_EQ(trans_table.entry_count, 1024u);
    EXPECT_EQ(trans_table.slot_count, 512u);
    allocate_for(1025 * 48);
    EXPECT_EQ(trans_table.slot_count, 1024u);
    allocate_for(96);
    EXPECT_EQ(trans_table.slot_count, 1u);
    EXPECT_EQ(trans_table.slot_mask, 0u);
}

TEST_F(TransTableTest, DepthPreferredAndAlwaysReplace) {
    const uint64_t key = 0x123456789ULL;
    const uint64_t other = key + (trans_table.slot_count);  // same slot, other key
    store_exact(key, 77, 10, 5, 0);
    // A shallower result goes to table 0 only.
    store_lower_bound(other, 88, 20, 3);
    ASSERT_NE(probe_trans_table(key, 1), nullptr);
    EXPECT_EQ(probe_trans_table(key, 1)->depth, 5);
    ASSERT_NE(probe_trans_table(other, 0), nullptr);
    EXPECT_EQ(probe_trans_table(other, 0)->move, 88u);
    // An equal depth takes table 1; the old entry moves to table 0 because it is
    // deeper than table 0's.
    store_upper_bound(other, -30, 5);
    ASSERT_NE(probe_trans_table(other, 1), nullptr);
    EXPECT_EQ(probe_trans_table(other, 1)->bound, BOUND_UPPER);
    EXPECT_EQ(probe_trans_table(other, 1)->move, 0u);  // an upper bound has no move
    ASSERT_NE(probe_trans_table(key, 0), nullptr);
    EXPECT_EQ(probe_trans_table(key, 0)->move, 77u);
    // Table 1's entry (other, 5 plies) is not deeper than table 0's (key, 5
    // plies), so table 0 keeps its entry when a 6-ply result takes table 1.
    store_lower_bound(key, 99, 1, 6);
    EXPECT_EQ(probe_trans_table(key, 1)->depth, 6);
    ASSERT_NE(probe_trans_table(key, 0), nullptr);
    EXPECT_EQ(probe_trans_table(key, 0)->move, 77u);
    EXPECT_EQ(probe_trans_table(other, 0), nullptr);
    EXPECT_EQ(probe_trans_table(other, 1), nullptr);
}

TEST_F(TransTableTest, MateScores) {
    const uint64_t key = 0xABCDEF01ULL;
    store_lower_bound(key, 5, 49800, 2);
    const HashEntry* entry = probe_trans_table(key, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->score, MATE_BOUND);
    EXPECT_EQ(entry->depth, MATE_DEPTH);
    clear_hash_tables();
    store_upper_bound(key, -49990, 2);
    EXPECT_EQ(probe_trans_table(key, 1)->score, -MATE_BOUND);
    clear_hash_tables();
    // An exact mate at ply 4 is stored 4 larger and read back 2 larger at ply 2.
    store_exact(key, 5, 49990, 3, 4);
    EXPECT_EQ(probe_trans_table(key, 1)->score, 49994);
    EXPECT_EQ(score_from_table(probe_trans_table(key, 1)->score, 2), 49992);
    clear_hash_tables();
    store_exact(key, 5, -49990, 3, 4);
    EXPECT_EQ(probe_trans_table(key, 1)->score, -49994);
    EXPECT_EQ(score_from_table(-49994, 2), -49992);
    EXPECT_EQ(score_from_table(123, 9), 123);
}

using TableInSearch = SearchFixture;

// A stored mate bound cuts off a node at any depth; an exact entry ends it with
// its score; an upper bound at or below alpha fails low.
TEST_F(TableInSearch, ProbesEndNodes) {
    Position& p = setup("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8");
    SearchStats stats;
    clear_search_stats(stats);
    PvLine pv;
    int32_t max_ply = 0;
    root_pv.count = 0;
    in_check[2] = 0;
    store_lower_bound(p.hash_key, 0, 49900, 1);
    EXPECT_EQ(search(p, pv, stats, 0, 49700, 20 * ONE_PLY, 2, 0, 1, max_ply), 49700);
    EXPECT_EQ(stats.hash_fail_highs, 1u);
    clear_hash_tables();
    store_exact(p.hash_key, 0, 55, 4, 2);
    EXPECT_EQ(search(p, pv, stats, -100, 100, 4 * ONE_PLY, 2, 0, 1, max_ply), 55);
    EXPECT_EQ(stats.hash_exact, 1u);
    clear_hash_tables();
    store_upper_bound(p.hash_key, -40, 3);
    const uint64_t before = stats.hash_fail_lows;
    EXPECT_EQ(search(p, pv, stats, -30, 100, 3 * ONE_PLY, 2, 0, 1, max_ply), -30);
    EXPECT_EQ(stats.hash_fail_lows, before + 1);
}

}  // namespace
