// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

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

std::optional<HashEntry> probe(uint64_t key, int table) {
    HashEntry entry;
    if (!probe_trans_table(key, table, entry)) return std::nullopt;
    return entry;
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
    ASSERT_TRUE(probe(key, 1));
    EXPECT_EQ(probe(key, 1)->depth, 5);
    ASSERT_TRUE(probe(other, 0));
    EXPECT_EQ(probe(other, 0)->move, 88u);
    // An equal depth takes table 1; the old entry moves to table 0 because it is
    // deeper than table 0's.
    store_upper_bound(other, -30, 5);
    ASSERT_TRUE(probe(other, 1));
    EXPECT_EQ(probe(other, 1)->bound, BOUND_UPPER);
    EXPECT_EQ(probe(other, 1)->move, 0u);  // an upper bound has no move
    ASSERT_TRUE(probe(key, 0));
    EXPECT_EQ(probe(key, 0)->move, 77u);
    // Table 1's entry (other, 5 plies) is not deeper than table 0's (key, 5
    // plies), so table 0 keeps its entry when a 6-ply result takes table 1.
    store_lower_bound(key, 99, 1, 6);
    EXPECT_EQ(probe(key, 1)->depth, 6);
    ASSERT_TRUE(probe(key, 0));
    EXPECT_EQ(probe(key, 0)->move, 77u);
    EXPECT_FALSE(probe(other, 0));
    EXPECT_FALSE(probe(other, 1));
}

TEST_F(TransTableTest, MateScores) {
    const uint64_t key = 0xABCDEF01ULL;
    store_lower_bound(key, 5, 49800, 2);
    const std::optional<HashEntry> entry = probe(key, 1);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->score, MATE_BOUND);
    EXPECT_EQ(entry->depth, MATE_DEPTH);
    clear_hash_tables();
    store_upper_bound(key, -49990, 2);
    EXPECT_EQ(probe(key, 1)->score, -MATE_BOUND);
    clear_hash_tables();
    // An exact mate at ply 4 is stored 4 larger and read back 2 larger at ply 2.
    store_exact(key, 5, 49990, 3, 4);
    EXPECT_EQ(probe(key, 1)->score, 49994);
    EXPECT_EQ(score_from_table(probe(key, 1)->score, 2), 49992);
    clear_hash_tables();
    store_exact(key, 5, -49990, 3, 4);
    EXPECT_EQ(probe(key, 1)->score, -49994);
    EXPECT_EQ(score_from_table(-49994, 2), -49992);
    EXPECT_EQ(score_from_table(123, 9), 123);
}

// Every field the search stores comes back as it was, at the ends of its range.
TEST(HashEntryFormat, FieldsSurvivePacking) {
    const Move real_move = make_move_word(E7, E8, PAWN, QUEEN, MOVE_CAPTURE);
    const struct {
        int32_t depth, score, bound;
        Move move;
    } cases[] = {
        {0, 0, BOUND_NONE, 0},
        {1, -1, BOUND_LOWER, real_move},
        {99, 49699, BOUND_UPPER, 0x1FFFFF},
        {MATE_DEPTH, MATE_BOUND, BOUND_LOWER, real_move},
        {MATE_DEPTH, -MATE_BOUND, BOUND_UPPER, 0},
        {MATE_DEPTH, 50099, BOUND_EXACT, real_move},
        {MATE_DEPTH, -50099, BOUND_EXACT, real_move},
        {7, -8388608, BOUND_EXACT, 1},
        {7, 8388607, BOUND_EXACT, 1},
    };
    for (const auto& c : cases) {
        const uint64_t key = 0xFEDCBA9876543210ULL;
        const HashEntry e = unpack_hash_data(key, pack_hash_data(c.depth, c.score, c.bound, c.move));
        EXPECT_EQ(e.key, key);
        EXPECT_EQ(e.depth, c.depth) << c.depth;
        EXPECT_EQ(e.score, c.score) << c.score;
        EXPECT_EQ(e.bound, c.bound);
        EXPECT_EQ(e.move, c.move);
    }
    // Depths outside the stored range are kept at its ends, so the
    // replacement order of the tables still holds.
    EXPECT_EQ(hash_data_depth(pack_hash_data(-3, 0, BOUND_LOWER, 0)), 0);
    EXPECT_EQ(hash_data_depth(pack_hash_data(MATE_DEPTH + 50, 0, BOUND_LOWER, 0)), MATE_DEPTH);
}

// A slot whose two words come from different writes, or that holds another
// position, gives nothing back for either key.
TEST_F(TransTableTest, TornOrForeignSlotNeverMatches) {
    const uint64_t a = 0x0123456789ABCDEFULL;
    const uint64_t b = a + trans_table.slot_count * 5;  // same slot
    const uint64_t slot = a & trans_table.slot_mask;
    store_exact(a, 77, 10, 5, 0);
    const HashSlot written_a = trans_table.tables[1][slot];
    store_lower_bound(b, 88, -20, 6);
    const HashSlot written_b = trans_table.tables[1][slot];
    ASSERT_TRUE(probe(b, 1));
    EXPECT_FALSE(probe(a, 1)) << "a moved to table 0";
    ASSERT_TRUE(probe(a, 0));

    // The check word of one write with the data word of the other.
    trans_table.tables[1][slot] = {written_a.check, written_b.data};
    EXPECT_FALSE(probe(a, 1));
    EXPECT_FALSE(probe(b, 1));
    trans_table.tables[1][slot] = {written_b.check, written_a.data};
    EXPECT_FALSE(probe(a, 1));
    EXPECT_FALSE(probe(b, 1));

    // Another key of the same slot, and a key of the same low bits with one
    // high bit changed, find nothing in an intact slot.
    trans_table.tables[1][slot] = written_b;
    EXPECT_TRUE(probe(b, 1));
    EXPECT_FALSE(probe(b + trans_table.slot_count, 1));
    EXPECT_FALSE(probe(b ^ (1ULL << 63), 1));

    // An empty slot matches key 0 alone, with nothing to use in it.
    clear_hash_tables();
    EXPECT_FALSE(probe(a, 1));
    const std::optional<HashEntry> empty = probe(0, 1);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->bound, BOUND_NONE);
    EXPECT_EQ(empty->move, 0u);
}

// Several threads store and probe keys that all share one slot of each table.
// Every result a probe hands back must be the one stored for its own key.
TEST(ThreadedTable, ConcurrentStoresNeverMixPositions) {
    allocate_for(96);  // one slot per table: every store collides
    ASSERT_EQ(trans_table.slot_count, 1u);
    // What is stored for a key depends on the key alone.
    auto move_of = [](uint64_t key) { return static_cast<Move>((key * 0x9E3779B97F4A7C15ULL) >> 43); };
    auto score_of = [](uint64_t key) { return static_cast<int32_t>((key >> 40) % 20000) - 10000; };
    constexpr int threads = 4;
    constexpr int rounds = 200000;
    std::atomic<int> mixed{0}, matched{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            uint64_t seed = 0x2545F4914F6CDD1DULL * (t + 1);
            int local_mixed = 0, local_matched = 0;
            for (int i = 0; i < rounds; ++i) {
                seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
                const uint64_t key = (seed % 8 + 1) * 0x0101010101010101ULL + t;
                const int32_t plies = static_cast<int32_t>(seed >> 59);
                store_lower_bound(key, move_of(key), score_of(key), plies);
                const uint64_t probed = ((seed >> 20) % 8 + 1) * 0x0101010101010101ULL + (seed >> 50) % threads;
                for (int table = 0; table < 2; ++table) {
                    HashEntry entry;
                    if (!probe_trans_table(probed, table, entry)) continue;
                    ++local_matched;
                    if (entry.move != move_of(probed) || entry.score != score_of(probed) ||
                        entry.bound != BOUND_LOWER)
                        ++local_mixed;
                }
            }
            mixed += local_mixed;
            matched += local_matched;
        });
    }
    for (std::thread& thread : pool) thread.join();
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_GT(matched.load(), 0);  // the probes did find entries
    game.hash_size = 1 << 22;      // what the other search tests expect
    allocate_for(1 << 22);
}

using TableInSearch = SearchFixture;

// A stored mate bound cuts off a node at any depth; an exact entry ends it with
// its score; an upper bound at or below alpha fails low.
TEST_F(TableInSearch, ProbesEndNodes) {
    Position& p = setup("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8");
    SearchWorker& w = worker();
    const SearchStats& stats = w.stats;
    PvLine pv;
    int32_t max_ply = 0;
    w.in_check[2] = 0;
    store_lower_bound(p.hash_key, 0, 49900, 1);
    EXPECT_EQ(search(w, p, pv, 0, 49700, 20 * ONE_PLY, 2, 0, 1, max_ply), 49700);
    EXPECT_EQ(stats.hash_fail_highs, 1u);
    clear_hash_tables();
    store_exact(p.hash_key, 0, 55, 4, 2);
    EXPECT_EQ(search(w, p, pv, -100, 100, 4 * ONE_PLY, 2, 0, 1, max_ply), 55);
    EXPECT_EQ(stats.hash_exact, 1u);
    clear_hash_tables();
    store_upper_bound(p.hash_key, -40, 3);
    const uint64_t before = stats.hash_fail_lows;
    EXPECT_EQ(search(w, p, pv, -30, 100, 3 * ONE_PLY, 2, 0, 1, max_ply), -30);
    EXPECT_EQ(stats.hash_fail_lows, before + 1);
}

}  // namespace
