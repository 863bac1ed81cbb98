// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing a book move: the frequency threshold, the weighted draw from the
// shared generator, transpositions, the chess-server announcement and the
// list of legal moves probed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "board/zobrist.h"
#include "book/book.h"
#include "book/book_builder.h"
#include "book/book_test_helpers.h"
#include "book/polyglot.h"
#include "engine/game_state.h"
#include "moves/movegen.h"
#include "moves/notation.h"
#include "support/scratch.h"

namespace {

using Sans = std::vector<std::string>;

// Builds book.dat in the working directory from `count` copies of each game.
void build_from(const std::vector<std::pair<Sans, int>>& games) {
    // Each game is appended `count` times; a width of 0 keeps each game's movetext on one
    // unwrapped line.
    std::string pgn;
    for (const auto& [sans, count] : games)
        for (int i = 0; i < count; ++i) pgn += pgn_game(sans, 0);
    write_file("games.pgn", pgn);
    // The builder's output is captured so that its progress messages stay out of the test log.
    build_book_captured("games.pgn", BOOK_LIST_CAPACITY);
    // An ASSERT in a void helper only returns from this helper, so the calling test carries on
    // after a failed build.
    ASSERT_NE(game.book_file, nullptr);
}

// One threshold scenario: the games, each with its copy count, and the SAN of the move every probe
// must return.
struct ThresholdCase {
    const char* name;
    std::vector<std::pair<Sans, int>> games;
    const char* chosen;  // null: no book move
};

TEST(BookProbe, OnlyPositionsSeenTenTimesCount) {
    // Nine copies fall one short of the threshold, and ten reach it. With nine e4 games and ten d4
    // games, only d4 qualifies, so it must win every draw despite e4's nine.
    const std::vector<ThresholdCase> cases = {
        {"nine games", {{{"e4", "e5"}, 9}}, nullptr},
        {"ten games", {{{"e4", "e5"}, 10}}, "e4"},
        {"nine against ten", {{{"e4", "e5"}, 9}, {{"d4", "d5"}, 10}}, "d4"},
        {"an empty book", {}, nullptr},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchWorkDir dir;
        build_from(c.games);
        set_up_book_position({});
        // The choice is drawn at random, so twenty rounds check that a single candidate wins every
        // draw.
        for (int round = 0; round < 20; ++round) {
            const MoveEntry* choice = nullptr;
            // True when the probe advanced the shared generator by exactly one step; a second step
            // is reported as a failure inside the helper.
            const bool drew = probe_used_one_draw(choice);
            if (c.chosen == nullptr) {
                EXPECT_EQ(choice, nullptr);
                // Without a candidate the generator must be left untouched.
                EXPECT_FALSE(drew) << "a draw without a candidate";
            } else {
                ASSERT_NE(choice, nullptr);
                EXPECT_EQ(choice->move, move_of(c.chosen));
                // Even a lone candidate costs one draw.
                EXPECT_TRUE(drew);
            }
        }
    }
}

TEST(BookProbe, ChoicesFollowTheFrequenciesThroughTheSharedGenerator) {
    ScratchWorkDir dir;
    build_from({{{"e4", "e5"}, 30}, {{"d4", "d5"}, 10}});
    set_up_book_position({});
    const Move e4 = move_of("e4"), d4 = move_of("d4");
    // The weighted walk goes through the legal-move list in its order.
    Move list_first = 0, list_second = 0;
    int32_t first_weight = 0;
    // The legal moves for the set-up position lie between ply_moves[0] and ply_moves[1].
    for (MoveEntry* entry = ply_moves[0]; entry != ply_moves[1]; ++entry) {
        if (entry->move != e4 && entry->move != d4) continue;
        if (list_first == 0) {
            list_first = entry->move;
            // The weights are the game counts from build_from: 30 for e4 and 10 for d4.
            first_weight = entry->move == e4 ? 30 : 10;
        } else {
            list_second = entry->move;
        }
    }
    // Both moves must be found, or the prediction below has no second move to fall back on.
    ASSERT_NE(list_second, 0u);

    int e4_count = 0;
    const int draws = 400;
    for (int i = 0; i < draws; ++i) {
        // Stepping a copy predicts the draw the probe is about to make without consuming it.
        RandomState copy = random_state;
        // The modulus 40 is the total frequency, 30 + 10. If e4 comes first in the list, r = 29
        // picks e4 and r = 30 passes on to d4.
        const uint32_t r = random32_step(copy) % 40u;
        const Move expected = r < static_cast<uint32_t>(first_weight) ? list_first : list_second;
        // The probe advances the real generator, so the next copy predicts the next draw.
        const MoveEntry* choice = probe_book(game.game_position, ply_moves[0], ply_moves[1]);
        ASSERT_NE(choice, nullptr);
        ASSERT_EQ(choice->move, expected) << "draw " << i;
        e4_count += choice->move == e4;
    }
    // The expected share is 75%, or 300 of 400 draws; the bounds accept anything from 261 to 339.
    EXPECT_GT(e4_count, draws * 65 / 100);
    EXPECT_LT(e4_count, draws * 85 / 100);
}

TEST(BookProbe, TranspositionsShareTheirCount) {
    ScratchWorkDir dir;
    // Five games each way reach the same position after three plies (knight
    // moves: a double step last would leave an en-passant square in the key).
    build_from({{{"Nf3", "Nf6", "Nc3"}, 5}, {{"Nc3", "Nf6", "Nf3"}, 5}});
    // After Nf3 Nf6, playing Nc3 reaches the shared position, which ten games reached in total, so
    // it meets the threshold.
    set_up_book_position({"Nf3", "Nf6"});
    const MoveEntry* choice = probe_book(game.game_position, ply_moves[0], ply_moves[1]);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(san_of(choice->move), "Nc3");
    // The opposite move order reaches the same key, so here Nf3 is the book move.
    set_up_book_position({"Nc3", "Nf6"});
    choice = probe_book(game.game_position, ply_moves[0], ply_moves[1]);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(san_of(choice->move), "Nf3");
    // Each way alone was seen five times: nothing from the start.
    set_up_book_position({});
    EXPECT_EQ(probe_book(game.game_position, ply_moves[0], ply_moves[1]), nullptr);
}

TEST(BookProbe, OnAChessServerTheChoiceIsAnnounced) {
    ScratchWorkDir dir;
    build_from({{{"e4", "e5"}, 30}, {{"d4", "d5"}, 10}});
    set_up_book_position({});
    // Announcements are only printed on a chess server. The game state is global, so it is reset
    // after the loop.
    game.ics_mode = 1;
    for (int computer = 0; computer <= 1; ++computer) {
        game.opponent_is_computer = computer;
        for (int i = 0; i < 8; ++i) {
            testing::internal::CaptureStdout();
            const MoveEntry* choice = probe_book(game.game_position, ply_moves[0], ply_moves[1]);
            const std::string said = testing::internal::GetCapturedStdout();
            ASSERT_NE(choice, nullptr);
            // A computer opponent gets a kibitz and a human gets a whisper.
            const std::string prefix = computer ? "tellics kibitz " : "tellics whisper ";
            // The percentage is frequency over total: 30/40 gives 75% and 10/40 gives 25%.
            const std::string line = choice->move == move_of("e4") ? "book move: e4, freq=30 (75%)\n"
                                                                    : "book move: d4, freq=10 (25%)\n";
            EXPECT_EQ(said, prefix + line);
        }
    }
    // With server mode off again, the probe must print nothing.
    game.ics_mode = 0;
    game.opponent_is_computer = 0;
    testing::internal::CaptureStdout();
    ASSERT_NE(probe_book(game.game_position, ply_moves[0], ply_moves[1]), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The search probes with its own root list, not the console's list at
// ply_moves[0]: both formats (and the .bin listing) must read the list they are
// given. Here the given list is a reversed copy and the ply-0 list is empty.
TEST(BookProbe, TheProbeUsesTheListItIsGiven) {
    for (const bool bin : {false, true}) {
        SCOPED_TRACE(bin ? ".bin" : "book.dat");
        ScratchWorkDir dir;
        if (bin) {
            // Two entries for the start key, with weights 30 and 10, mirror the book.dat case.
            write_file("book.bin", bin_bytes({{bin_key_after({}), bin_move("e2e4"), 30},
                                              {bin_key_after({}), bin_move("d2d4"), 10}}));
            // select_book's own message is captured and thrown away.
            testing::internal::CaptureStdout();
            select_book("book.bin");
            testing::internal::GetCapturedStdout();
        } else {
            build_from({{{"e4", "e5"}, 30}, {{"d4", "d5"}, 10}});
        }
        set_up_book_position({});
        MoveEntry own[MAX_MOVES];
        // reverse_copy returns the end of the written range, so count is the number of legal moves
        // copied.
        const int count = static_cast<int>(std::reverse_copy(ply_moves[0], ply_moves[1], own) - own);
        // Emptying the ply-0 list makes a probe that wrongly read it find no candidate.
        ply_moves[1] = ply_moves[0];

        std::map<std::string, int> chosen;
        for (int i = 0; i < 100; ++i) {
            const MoveEntry* choice = probe_book(game.game_position, own, own + count);
            ASSERT_NE(choice, nullptr);
            // The returned pointer must lie inside the caller's array, not in a copy or in the
            // ply-0 list.
            ASSERT_TRUE(choice >= own && choice < own + count) << "not an entry of the given list";
            ++chosen[san_of(choice->move)];
        }
        // Over 100 draws both moves appear, and the 30:10 weighting favours e4.
        EXPECT_EQ(chosen.size(), 2u);
        EXPECT_GT(chosen["e4"], chosen["d4"]);

        testing::internal::CaptureStdout();
        // Only the .bin format lists its moves; for book.dat the listing prints nothing.
        list_polyglot_moves(game.game_position, own, own + count);
        const std::string listed = testing::internal::GetCapturedStdout();
        if (bin)
            EXPECT_EQ(listed, "book moves: 2\n  e4      weight     30   75%\n  d4      weight     10   25%\n");
        else
            EXPECT_EQ(listed, "");
    }
}

TEST(BookProbe, WithoutABookFileThereIsNoBookMove) {
    ScratchWorkDir dir;
    // Nothing was built in this fresh scratch directory, so no book is open.
    ASSERT_EQ(game.book_file, nullptr);
    set_up_book_position({});
    const MoveEntry* choice = nullptr;
    EXPECT_FALSE(probe_used_one_draw(choice));
    EXPECT_EQ(choice, nullptr);
}

}  // namespace

namespace {

// A Chess960 game never takes a book move, not even from the standard start.
TEST(BookProbe, NoBookMoveInChess960) {
    ScratchWorkDir dir;
    build_from({{{"e4", "e5"}, 10}});
    set_up_book_position({});
    const MoveEntry* choice = nullptr;
    // The standard game uses one draw and picks the only qualifying move, e4.
    EXPECT_TRUE(probe_used_one_draw(choice));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->move, move_of("e4"));

    // The Chess960 flag is set and the move list rebuilt, so the probe must not consume a draw.
    game.game_position.chess960 = 1;
    set_up_book_position({});
    EXPECT_FALSE(probe_used_one_draw(choice));
    EXPECT_EQ(choice, nullptr);
    // The flag and list are restored because game is shared by later tests.
    game.game_position.chess960 = 0;
    set_up_book_position({});
}

}  // namespace
