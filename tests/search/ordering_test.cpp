// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "moves/movegen.h"
#include "moves/notation.h"
#include "search/ordering.h"
#include "search/stats.h"
#include "support/search_fixture.h"

namespace {

TEST(Killers, RecordingAndSwapping) {
    SearchWorker& w = main_worker;
    const KillerSlot* const killer_first = w.killer_first;
    const KillerSlot* const killer_second = w.killer_second;
    clear_killers(w);
    record_killer(w, 11, 3);  // both counts 0: the first slot takes it
    EXPECT_EQ(killer_first[3].move, 11u);
    EXPECT_EQ(killer_first[3].count, 1);
    record_killer(w, 22, 3);  // 0 < 1: the second slot takes it
    EXPECT_EQ(killer_second[3].move, 22u);
    record_killer(w, 22, 3);  // second rises to 2 > 1: the slots swap
    EXPECT_EQ(killer_first[3].move, 22u);
    EXPECT_EQ(killer_first[3].count, 2);
    EXPECT_EQ(killer_second[3].move, 11u);
    record_killer(w, 33, 3);  // a new move replaces the lower count (the second)
    EXPECT_EQ(killer_second[3].move, 33u);
    EXPECT_EQ(killer_second[3].count, 1);
    record_killer(w, 33, 3);  // equal counts do not swap
    EXPECT_EQ(killer_first[3].move, 22u);
    record_killer(w, 44, 3);  // equal counts: the first slot is replaced
    EXPECT_EQ(killer_first[3].move, 44u);
    EXPECT_EQ(killer_first[3].count, 1);
    EXPECT_EQ(killer_second[3].move, 33u);
    EXPECT_EQ(killer_first[4].move, 0u);
    clear_killers(w);
}

class PickerTest : public SearchFixture {
  protected:
    void SetUp() override {
        SearchFixture::SetUp();
        init_search_worker(w, 0, game.stop_search);
    }

    Move word(const char* text) { return parse_move(text, position_).move; }

    // Every move the picker hands out, zero words included.
    std::vector<Move> drain(bool evasion, MovePicker& picker, int ply) {
        std::vector<Move> out;
        while (MoveEntry* e = evasion ? next_evasion(w, position_, ply, picker) : next_move(w, position_, ply, picker)) {
            out.push_back(e->move);
            e->score = 12345;  // the search writes scores into handed-out entries
        }
        return out;
    }

    SearchWorker& w = main_worker;
};

TEST_F(PickerTest, StagesInOrderWithoutDuplicates) {
    setup("r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 3");
    const int ply = 2;
    clear_killers(w);
    std::fill(&w.history[0][0], &w.history[0][0] + 64 * 64, 0);
    w.ply_moves[ply] = w.ply_moves[0];
    w.root_pv.count = 3;
    w.root_pv.moves[ply].move = word("d6");
    const Move hash_1 = word("Nxd4"), hash_2 = word("Nf6"), killer_1 = word("Bc5"), killer_2 = word("a6");
    w.killer_first[ply] = {killer_1, 2};
    w.killer_second[ply] = {killer_2, 1};
    w.history[move_from(word("h6"))][move_to(word("h6"))] = 500;
    MovePicker picker{};
    picker.stage = STAGE_PV;
    picker.hash_move_1.move = hash_1;
    picker.hash_move_2.move = hash_2;
    const std::vector<Move> order = drain(false, picker, ply);

    ASSERT_GE(order.size(), 8u);
    EXPECT_EQ(order[0], word("d6"));
    EXPECT_EQ(order[1], hash_1);
    EXPECT_EQ(order[2], hash_2);
    // The captures by generator score: exd4 (0), then the blanked Nxd4 (-300).
    EXPECT_EQ(order[3], word("exd4"));
    EXPECT_EQ(order[4], 0u);
    EXPECT_EQ(order[5], killer_1);
    EXPECT_EQ(order[6], killer_2);
    EXPECT_EQ(order[7], word("h6"));  // the best history score among the quiet moves
    // Every legal move exactly once; the stored moves are not repeated.
    std::vector<Move> nonzero;
    for (Move m : order)
        if (m != 0) nonzero.push_back(m);
    std::set<Move> unique(nonzero.begin(), nonzero.end());
    EXPECT_EQ(unique.size(), nonzero.size());
    MoveEntry list[MAX_MOVES];
    MoveEntry* end = generate_moves(list, position_, 1, 1);
    EXPECT_EQ(unique.size(), static_cast<size_t>(end - list));
    clear_killers(w);
    w.root_pv.count = 0;
}

TEST_F(PickerTest, UnplayableKillerIsSkippedAndEvasionsHaveNone) {
    setup("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const int ply = 1;
    clear_killers(w);
    w.ply_moves[ply] = w.ply_moves[0];
    w.root_pv.count = 0;
    w.killer_first[ply] = {make_move_word(G1, F3, KNIGHT), 3};  // no knight on g1
    MovePicker picker{};
    picker.stage = STAGE_HASH_1;
    const std::vector<Move> order = drain(false, picker, ply);
    EXPECT_EQ(std::count(order.begin(), order.end(), make_move_word(G1, F3, KNIGHT)), 0);

    // In check: no killer before the evasions, even a playable one.
    setup("4k3/8/8/8/8/8/4r3/R3K3 w - - 0 1");
    w.killer_first[ply] = {make_move_word(A1, A8, ROOK, 0, 0), 3};
    MovePicker evasion{};
    evasion.stage = STAGE_HASH_1;
    const std::vector<Move> evasions = drain(true, evasion, ply);
    ASSERT_FALSE(evasions.empty());
    EXPECT_EQ(evasions[0], make_move_word(E1, E2, KING, 0, MOVE_CAPTURE));  // by generator score
    EXPECT_EQ(std::count(evasions.begin(), evasions.end(), make_move_word(A1, A8, ROOK)), 0);
    clear_killers(w);
}

TEST(SearchStatsBlock, Figures) {
    Position p;
    ASSERT_NE(settspos(p, START_FEN), nullptr);
    SearchStats stats;
    clear_search_stats(stats);
    stats.nodes = 1234567;
    stats.qnodes = 2345678;
    stats.fail_highs = 250;
    stats.fail_highs_first = 200;
    testing::internal::CaptureStdout();
    print_search_stats(p, stats, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("nodes  ==> interior: 1234k; quiescence: 2345k; total: 3579k; nps: "), std::string::npos);
    EXPECT_NE(out.find("hash   ==> probes: 0k; hits: 0k (0%); fh: 0k (0%); fl: 0k; ex: 0k\n"), std::string::npos);
    EXPECT_NE(out.find("ord    ==> fh_1st: 66%\n"), std::string::npos);
    EXPECT_NE(out.find("ext    ==> pp: 0; recap: 0; check: 0; 1reply: 0\n"), std::string::npos);
    EXPECT_NE(out.find("prunes ==> qsearch: 0\n"), std::string::npos);
    EXPECT_EQ(out.rfind("\n======================================================================\n", 0), 0u);
    EXPECT_EQ(out.find("tellics"), std::string::npos);  // not on a chess server
}

}  // namespace
