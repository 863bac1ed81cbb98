// SPDX-License-Identifier: GPL-3.0-or-later
// A fixture for searches in the library: small tables, no book, no clock,
// pondering off, and the search's output captured. A search that prints the
// engine's own alarm about an illegal line ("line no good!") fails the test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/make_move.h"
#include "board/position.h"
#include "engine/game_state.h"
#include "search/iterate.h"
#include "search/ordering.h"
#include "search/tt.h"
#include "search/worker.h"

class SearchFixture : public testing::Test {
  protected:
    void SetUp() override {
        if (trans_table.tables[0] == nullptr) {
            game.hash_size = 1 << 22;
            testing::internal::CaptureStdout();
            allocate_trans_table();
            testing::internal::GetCapturedStdout();
        }
        clear_hash_tables();
        game.xboard_mode = 0;  // level-1 lines, the alarm among them, reach the captured output
        game.book_enabled = 0;
        game.pondering = 0;
        game.stop_search = 0;
        game.game_over = 0;
        game.soft_time_limit = 1 << 30;
        game.hard_time_limit = 1 << 30;
        game.max_depth = 50;
    }

    // The game state back to its defaults for the next test.
    void TearDown() override { reset_game_state(); }

    // Sets up the position with a history of its own.
    Position& setup(const char* fen) {
        position_ = Position{};
        position_.history = history_;
        EXPECT_NE(settspos(position_, fen), nullptr) << fen;
        return position_;
    }

    // The main thread's record, ready for a direct call of search or quiesce:
    // fresh counters, no killers, no root line, the lists at their start.
    SearchWorker& worker() {
        SearchWorker& w = main_worker;
        init_search_worker(w, 0, game.stop_search);
        clear_search_stats(w.stats);
        clear_killers(w);
        w.root_pv.count = 0;
        return w;
    }

    // Plays moves given in any notation the parser reads.
    void play(const std::vector<std::string>& moves);

    // Runs the driver to the depth with output captured; returns its result.
    int run(int depth, int timed = 0) {
        game.max_depth = depth;
        testing::internal::CaptureStdout();
        const int result = iterative_deepening(position_, timed);
        output_ = testing::internal::GetCapturedStdout();
        EXPECT_EQ(output_.find("line no good!"), std::string::npos) << "an illegal line in the search:\n" << output_;
        return result;
    }

    Position position_;
    UndoRecord history_[MAX_UNDO];
    std::string output_;
};
