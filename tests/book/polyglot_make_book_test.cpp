// SPDX-License-Identifier: GPL-3.0-or-later
// A .bin book made by Debian's polyglot from a PGN fixture: its keys are the
// engine's keys of the games' positions, its move words name the games' moves,
// and the engine's choices follow its weights. Skipped where polyglot is not
// installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "book/book.h"
#include "book/book_test_helpers.h"
#include "book/polyglot.h"
#include "engine/game_state.h"
#include "moves/movegen.h"
#include "moves/notation.h"
#include "support/scratch.h"

namespace {

using Sans = std::vector<std::string>;

// Both castlings of both sides, en passant both ways, promotions to a queen
// and to a knight, and openings repeated so that moves carry different weights.
const std::vector<std::pair<Sans, int>> fixture_games = {
    {{"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5", "O-O", "Nf6", "d3", "O-O"}, 3},
    {{"d4", "d5", "Nc3", "Nc6", "Bf4", "Bf5", "Qd2", "Qd7", "O-O-O", "O-O-O"}, 1},
    {{"e4", "Nf6", "e5", "d5", "exd6", "cxd6", "a3", "a5", "a4", "h5", "Nc3", "h4", "g4", "hxg3"}, 1},
    {{"e4", "d5", "exd5", "c6", "dxc6", "Nf6", "cxb7", "Nbd7", "bxa8=Q", "Nb6"}, 1},
    {{"e4", "d5", "exd5", "c6", "dxc6", "Nf6", "cxb7", "Nbd7", "bxc8=N", "Qc7"}, 1},
};

std::string polyglot_program() {
    for (const char* path : {"/usr/games/polyglot", "/usr/bin/polyglot"})
        if (access(path, X_OK) == 0) return path;
    return "";
}

std::string fixture_pgn() {
    std::string pgn;
    for (const auto& [sans, count] : fixture_games)
        for (int i = 0; i < count; ++i)
            pgn += "[Event \"fixture\"]\n[Result \"1/2-1/2\"]\n\n" + movetext(sans, 60) + "1/2-1/2\n\n";
    return pgn;
}

// The book's entries read straight from the file, by key: move word and weight.
std::multimap<uint64_t, std::pair<uint16_t, uint16_t>> read_bin(const std::string& path) {
    const std::string bytes = read_file(path);
    EXPECT_EQ(bytes.size() % 16, 0u);
    std::multimap<uint64_t, std::pair<uint16_t, uint16_t>> book;
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t at = 0; at + 16 <= bytes.size(); at += 16) {
        uint64_t key = 0;
        for (int i = 0; i < 8; ++i) key = key << 8 | raw[at + i];
        const uint16_t move = static_cast<uint16_t>(raw[at + 8] << 8 | raw[at + 9]);
        const uint16_t weight = static_cast<uint16_t>(raw[at + 10] << 8 | raw[at + 11]);
        book.emplace(key, std::make_pair(move, weight));
    }
    return book;
}

class MadeBook : public testing::Test {
  protected:
    void SetUp() override {
        const std::string program = polyglot_program();
        if (program.empty()) GTEST_SKIP() << "polyglot is not installed";
        write_file("games.pgn", fixture_pgn());
        const std::string command = program + " make-book -pgn games.pgn -bin book.bin -min-game 1 >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        book = read_bin("book.bin");
        ASSERT_FALSE(book.empty());
    }
    ScratchWorkDir dir;
    std::multimap<uint64_t, std::pair<uint16_t, uint16_t>> book;
};

TEST_F(MadeBook, EveryPositionOfTheGamesIsThereWithItsMove) {
    MoveEntry list[MAX_MOVES];
    size_t positions = 0;
    for (const auto& [sans, count] : fixture_games) {
        Position position;
        settspos(position, START_FEN);
        for (const std::string& san : sans) {
            SCOPED_TRACE("before " + san);
            const Move move = parse_move(san.c_str(), position).move;
            ASSERT_NE(move, 0u);
            MoveEntry* const end = generate_legal_moves(list, position);
            bool named = false;
            const auto [from, to] = book.equal_range(polyglot_key(position));
            for (auto entry = from; entry != to; ++entry) named |= polyglot_move(entry->second.first, position, list, end) == move;
            EXPECT_TRUE(named) << "no entry of the key names the game's move";
            make_move(position, move);
            ++positions;
        }
    }
    EXPECT_GT(positions, 40u);
}

TEST_F(MadeBook, TheEnginesChoicesFollowTheBook) {
    testing::internal::CaptureStdout();
    select_book("book.bin");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(polyglot_book_open());

    // Positions with several book moves (the start, after 1. e4) and with one
    // (after the castling and promotion lines), and one that is not in the book.
    const std::vector<Sans> positions = {
        {}, {"e4"}, {"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5"}, {"d4", "d5", "Nc3", "Nc6", "Bf4", "Bf5", "Qd2", "Qd7"},
        {"e4", "d5", "exd5", "c6", "dxc6", "Nf6", "cxb7", "Nbd7"}, {"e4", "Nf6", "e5", "d5"}, {"h4"}};
    for (const Sans& sans : positions) {
        SCOPED_TRACE(movetext(sans, 0));
        set_up_book_position(sans);
        // What the book holds for this position, by the engine's move.
        std::map<Move, double> weight;
        double sum = 0;
        const auto [from, to] = book.equal_range(polyglot_key(game.game_position));
        for (auto entry = from; entry != to; ++entry) {
            const Move move = polyglot_move(entry->second.first, game.game_position, ply_moves[0], ply_moves[1]);
            ASSERT_NE(move, 0u) << "polyglot wrote a move the engine cannot play";
            weight[move] += entry->second.second;
            sum += entry->second.second;
        }
        std::map<Move, int> chosen;
        const int probes = 400;
        for (int i = 0; i < probes; ++i)
            if (const MoveEntry* choice = probe_book(game.game_position, ply_moves[0], ply_moves[1])) ++chosen[choice->move];
        if (weight.empty()) {
            EXPECT_TRUE(chosen.empty());
            continue;
        }
        for (const auto& [move, count] : chosen) EXPECT_TRUE(weight.count(move)) << san_of(move) << " is not a book move";
        int total = 0;
        for (const auto& [move, count] : chosen) total += count;
        EXPECT_EQ(total, probes) << "every probe of a book position gives a move";
        for (const auto& [move, w] : weight)
            EXPECT_NEAR(static_cast<double>(chosen[move]) / probes, w / sum, 0.1) << san_of(move);
    }
}

}  // namespace
