// Choosing a book move: the frequency threshold, the weighted draw from the
// shared generator, transpositions and the chess-server announcement.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "board/zobrist.h"
#include "book/book.h"
#include "book/book_builder.h"
#include "book/book_test_helpers.h"
#include "engine/game_state.h"
#include "moves/movegen.h"
#include "moves/notation.h"
#include "support/scratch.h"

namespace {

using Sans = std::vector<std::string>;

// Builds book.dat in the working directory from `count` copies of each game.
void build_from(const std::vector<std::pair<Sans, int>>& games) {
    std::string pgn;
    for (const auto& [sans, count] : games)
        for (int i = 0; i < count; ++i) pgn += pgn_game(sans, 0);
    write_file("games.pgn", pgn);
    build_book_captured("games.pgn", BOOK_LIST_CAPACITY);
    ASSERT_NE(game.book_file, nullptr);
}

// Plays the moves on game_position and generates its legal moves at ply 0, as
// the "book" command does before it probes.
void set_up(const Sans& sans) {
    settspos(game.game_position, START_FEN);
    for (const std::string& san : sans) {
        const Move move = parse_move(san.c_str(), game.game_position).move;
        ASSERT_NE(move, 0u) << san;
        make_move(game.game_position, move);
    }
    ply_moves[1] = generate_legal_moves(ply_moves[0], game.game_position);
}

Move move_of(const std::string& san) { return parse_move(san.c_str(), game.game_position).move; }

std::string san_of(Move move) {
    char san[SAN_SIZE];
    move_to_san(san, move, game.game_position);
    return san;
}

bool same_state(const RandomState& a, const RandomState& b) {
    return std::memcmp(a.y, b.y, sizeof a.y) == 0 && a.j == b.j && a.k == b.k && a.seeded == b.seeded;
}

// Probes once and says whether exactly one draw of the generator was used
// (true) or none (false); anything else fails the test.
bool probe_used_one_draw(const MoveEntry*& choice) {
    const RandomState before = random_state;
    RandomState after_one = before;
    random32_step(after_one);
    const Position position_before = game.game_position;
    choice = probe_book(game.game_position, ply_moves[0], ply_moves[1]);
    const Position& after = game.game_position;
    EXPECT_EQ(std::memcmp(position_before.board, after.board, sizeof after.board), 0) << "the position changed";
    EXPECT_EQ(position_before.hash_key, after.hash_key);
    EXPECT_EQ(position_before.ply_count, after.ply_count);
    EXPECT_TRUE(position_is_consistent(after));
    if (same_state(random_state, before)) return false;
    EXPECT_TRUE(same_state(random_state, after_one)) << "more than one draw";
    return true;
}

struct ThresholdCase {
    const char* name;
    std::vector<std::pair<Sans, int>> games;
    const char* chosen;  // null: no book move
};

TEST(BookProbe, OnlyPositionsSeenTenTimesCount) {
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
        set_up({});
        for (int round = 0; round < 20; ++round) {
            const MoveEntry* choice = nullptr;
            const bool drew = probe_used_one_draw(choice);
            if (c.chosen == nullptr) {
                EXPECT_EQ(choice, nullptr);
                EXPECT_FALSE(drew) << "a draw without a candidate";
            } else {
                ASSERT_NE(choice, nullptr);
                EXPECT_EQ(choice->move, move_of(c.chosen));
                EXPECT_TRUE(drew);
            }
        }
    }
}

TEST(BookProbe, ChoicesFollowTheFrequenciesThroughTheSharedGenerator) {
    ScratchWorkDir dir;
    build_from({{{"e4", "e5"}, 30}, {{"d4", "d5"}, 10}});
    set_up({});
    const Move e4 = move_of("e4"), d4 = move_of("d4");
    // The weighted walk goes through the legal-move list in its order.
    Move list_first = 0, list_second = 0;
    int32_t first_weight = 0;
    for (MoveEntry* entry = ply_moves[0]; entry != ply_moves[1]; ++entry) {
        if (entry->move != e4 && entry->move != d4) continue;
        if (list_first == 0) {
            list_first = entry->move;
            first_weight = entry->move == e4 ? 30 : 10;
        } else {
            list_second = entry->move;
        }
    }
    ASSERT_NE(list_second, 0u);

    int e4_count = 0;
    const int draws = 400;
    for (int i = 0; i < draws; ++i) {
        RandomState copy = random_state;
        const uint32_t r = random32_step(copy) % 40u;
        const Move expected = r < static_cast<uint32_t>(first_weight) ? list_first : list_second;
        const MoveEntry* choice = probe_book(game.game_position, ply_moves[0], ply_moves[1]);
        ASSERT_NE(choice, nullptr);
        ASSERT_EQ(choice->move, expected) << "draw " << i;
        e4_count += choice->move == e4;
    }
    EXPECT_GT(e4_count, draws * 65 / 100);
    EXPECT_LT(e4_count, draws * 85 / 100);
}

TEST(BookProbe, TranspositionsShareTheirCount) {
    ScratchWorkDir dir;
    // Five games each way reach the same position after three plies (knight
    // moves: a double step last would leave an en-passant square in the key).
    build_from({{{"Nf3", "Nf6", "Nc3"}, 5}, {{"Nc3", "Nf6", "Nf3"}, 5}});
    set_up({"Nf3", "Nf6"});
    const MoveEntry* choice = probe_book(game.game_position, ply_moves[0], ply_moves[1]);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(san_of(choice->move), "Nc3");
    set_up({"Nc3", "Nf6"});
    choice = probe_book(game.game_position, ply_moves[0], ply_moves[1]);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(san_of(choice->move), "Nf3");
    // Each way alone was seen five times: nothing from the start.
    set_up({});
    EXPECT_EQ(probe_book(game.game_position, ply_moves[0], ply_moves[1]), nullptr);
}

TEST(BookProbe, OnAChessServerTheChoiceIsAnnounced) {
    ScratchWorkDir dir;
    build_from({{{"e4", "e5"}, 30}, {{"d4", "d5"}, 10}});
    set_up({});
    game.ics_mode = 1;
    for (int computer = 0; computer <= 1; ++computer) {
        game.opponent_is_computer = computer;
        for (int i = 0; i < 8; ++i) {
            testing::internal::CaptureStdout();
            const MoveEntry* choice = probe_book(game.game_position, ply_moves[0], ply_moves[1]);
            const std::string said = testing::internal::GetCapturedStdout();
            ASSERT_NE(choice, nullptr);
            const std::string prefix = computer ? "tellics kibitz " : "tellics whisper ";
            const std::string line = choice->move == move_of("e4") ? "book move: e4, freq=30 (75%)\n"
                                                                    : "book move: d4, freq=10 (25%)\n";
            EXPECT_EQ(said, prefix + line);
        }
    }
    game.ics_mode = 0;
    game.opponent_is_computer = 0;
    testing::internal::CaptureStdout();
    ASSERT_NE(probe_book(game.game_position, ply_moves[0], ply_moves[1]), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(BookProbe, WithoutABookFileThereIsNoBookMove) {
    ScratchWorkDir dir;
    ASSERT_EQ(game.book_file, nullptr);
    set_up({});
    const MoveEntry* choice = nullptr;
    EXPECT_FALSE(probe_used_one_draw(choice));
    EXPECT_EQ(choice, nullptr);
}

}  // namespace
