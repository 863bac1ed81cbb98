// SPDX-License-Identifier: GPL-3.0-or-later
// Building "book.dat" from PGN: what is read, what is recorded, what is written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "board/make_move.h"
#include "book/book.h"
#include "book/book_builder.h"
#include "book/book_test_helpers.h"
#include "engine/game_state.h"
#include "support/scratch.h"

namespace {

using Sans = std::vector<std::string>;

// The hash key of the starting position, which is the state the builder must leave the game in.
uint64_t start_key() {
    Position position;
    settspos(position, START_FEN);
    return position.hash_key;
}

// The key is written over the start position's own, so any key can be looked up without the
// position it belongs to. The tests below treat a returned key of 0 as absent.
BookEntry lookup_key(uint64_t key) {
    Position position;
    settspos(position, START_FEN);
    position.hash_key = key;
    return book_lookup(position);
}

// The written book holds exactly the expected keys and counts, sorted, with the
// reserved bytes as the format fixes them, and book_file serves it.
void expect_book(const std::map<uint64_t, int32_t>& expected) {
    const BookFileContents book = read_book_file("book.dat");
    ASSERT_TRUE(book.readable);
    ASSERT_EQ(book.count, static_cast<int32_t>(expected.size()));
    // The file is a 4-byte record count followed by the fixed-size records.
    ASSERT_EQ(book.size, 4 + BOOK_RECORD_SIZE * expected.size());
    // std::map iterates in ascending key order, so record i must match the i-th smallest expected
    // key; the file is therefore sorted.
    auto want = expected.begin();
    for (size_t i = 0; i < book.records.size(); ++i, ++want) {
        const BookEntry& record = book.records[i];
        EXPECT_EQ(record.key, want->first) << "record " << i;
        EXPECT_EQ(record.frequency, want->second) << "record " << i;
        // In each record, the 20 bytes from byte 8 on are all 0 except byte 13, which is 1.
        for (int byte = 8; byte < 28; ++byte)
            EXPECT_EQ(record.reserved[byte - 8], byte == 13 ? 1 : 0) << "record " << i << " byte " << byte;
    }
    // The builder leaves the new book open in game.book_file, and every written key must be found
    // through it with its count.
    ASSERT_NE(game.book_file, nullptr);
    for (const auto& [key, frequency] : expected) {
        const BookEntry found = lookup_key(key);
        EXPECT_EQ(found.key, key);
        EXPECT_EQ(found.frequency, frequency);
    }
    // The temporary file the book is written through must not be left behind.
    EXPECT_FALSE(file_exists("book.dat.tmp"));
}

// Building plays the games on game.game_position, which afterwards must be back at the start: ply
// 0 with the start key.
void expect_start_position() {
    EXPECT_EQ(game.game_position.ply_count, 0);
    EXPECT_EQ(game.game_position.hash_key, start_key());
    EXPECT_TRUE(position_is_consistent(game.game_position));
}

struct BuildCase {
    const char* name;
    std::string pgn;
    std::vector<Sans> played;  // the moves each game really plays
    int64_t games;
    // The plies played over all games.
    int64_t positions;
    // The entries made in the list; in these cases only the first 30 plies of a game are recorded,
    // so the 80-ply game gives 30.
    int32_t records;
    // Entries whose key was already listed, merged into that count. The book keeps records -
    // tagged keys; for example, 60 - 30 gives 30, and 500 - 498 gives 2.
    int32_t tagged;
    std::string progress;  // the dots before the summary
};

TEST(BookBuilder, GamesAreReadRecordedCountedAndWritten) {
    const Sans forty = san_moves(random_game(1, 80));
    ASSERT_EQ(forty.size(), 80u);
    // Both games start from this same 30-ply prefix, so their recorded positions coincide.
    const std::vector<Move> prefix = random_game(2, 30);
    const Sans first = san_moves(random_game(3, 40, prefix));
    const Sans second = san_moves(random_game(4, 40, prefix));
    ASSERT_EQ(first.size(), 40u);
    ASSERT_EQ(second.size(), 40u);
    const std::string one_line = pgn_game(forty, 0);
    ASSERT_GT(movetext(forty, 0).size(), 400u);  // far beyond any fixed line buffer

    std::string many;
    // 250 copies of one two-ply game give 500 records but only 2 distinct keys, and two progress
    // dots.
    for (int i = 0; i < 250; ++i) many += pgn_game({"e4", "e5"}, 0);

    // The played lists show words the side to move cannot play being passed over. In the castling
    // case "0-0" is dropped, "Nf6" is then not legal for White, and O-O is played. In the comments
    // case, "1. d4" comes when Black is to move.
    const std::vector<BuildCase> cases = {
        {"one game of 40 moves", pgn_game(forty, 78), {forty}, 1, 80, 30, 0, ""},
        {"one game on one line", one_line, {forty}, 1, 80, 30, 0, ""},
        {"two games with the same first 30 plies", pgn_game(first, 78) + pgn_game(second, 78), {first, second},
         2, 80, 60, 30, ""},
        {"tags directly followed by movetext",
         "[Event \"x\"]\n[Site \"y\"]\n1. e4 e5\n2. Nf3 Nc6\n\n", {{"Nf3", "Nc6"}}, 1, 2, 2, 0, ""},
        {"castling with zeros is dropped, with the letter O played",
         "[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0 Nf6 5. O-O\n\n",
         {{"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5", "O-O"}}, 1, 7, 7, 0, ""},
        {"legal words in comments and variations are played",
         "[Event \"x\"]\n\n1. e4 (1. d4) 1... e5 {Nc3 is fine} 2. Nf3 Nc6 (3. d4 exd4) 3. Bb5 a6 *\n\n",
         {{"e4", "e5", "Nc3", "Nc6", "d4", "a6"}}, 1, 6, 6, 0, ""},
        {"carriage returns, tabs and a last line without a line end",
         "[Event \"a\"]\r\n\r\n1.\te4\te5\r\n2. Nf3\r\n\r\n[Event \"b\"]\r\n\r\n1. d4 d5",
         {{"e4", "e5", "Nf3"}, {"d4", "d5"}}, 2, 5, 5, 0, ""},
        // (No double step last: its en-passant square would make the keys differ.)
        {"transpositions share a count",
         "[Event \"a\"]\n\n1. Nf3 Nf6 2. Nc3 *\n\n[Event \"b\"]\n\n1. Nc3 Nf6 2. Nf3 *\n\n",
         {{"Nf3", "Nf6", "Nc3"}, {"Nc3", "Nf6", "Nf3"}}, 2, 6, 6, 1, ""},
        {"an empty file", "", {}, 0, 0, 0, 0, ""},
        {"a dot every hundred games", many, std::vector<Sans>(250, Sans{"e4", "e5"}), 250, 500, 500, 498, ".."},
    };

    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchWorkDir dir;
        write_file("games.pgn", c.pgn);
        // With the full capacity the list does not fill in these cases, since the expected output
        // has no full message.
        const std::string output = build_book_captured("games.pgn", BOOK_LIST_CAPACITY);
        // The whole output is checked: the dots, then the summary, and nothing else.
        EXPECT_EQ(output, c.progress + builder_summary(c.tagged, c.records, c.games, c.positions));
        expect_book(expected_book(c.played));
        expect_start_position();
    }
}

TEST(BookBuilder, TwoGamesWithTheSameOpeningCountEachPositionTwice) {
    const std::vector<Move> prefix = random_game(5, 30);
    const Sans first = san_moves(random_game(6, 36, prefix));
    // Each game has 36 plies, and the first 30 are shared and are all that is recorded. That gives
    // 60 records, 30 tagged, and 30 keys each counted twice.
    const Sans second = san_moves(random_game(7, 36, prefix));
    ScratchWorkDir dir;
    write_file("games.pgn", pgn_game(first, 70) + pgn_game(second, 70));
    const std::string output = build_book_captured("games.pgn", BOOK_LIST_CAPACITY);
    EXPECT_NE(output.find("done, tagged 30 of 60 records.\n"), std::string::npos) << output;
    const BookFileContents book = read_book_file("book.dat");
    EXPECT_EQ(book.count, 30);
    ASSERT_EQ(book.records.size(), 30u);
    for (const BookEntry& record : book.records) EXPECT_EQ(record.frequency, 2);
    // The empty file case leaves nothing but the count.
    write_file("empty.pgn", "");
    build_book_captured("empty.pgn", BOOK_LIST_CAPACITY);
    EXPECT_EQ(read_file("book.dat"), std::string(4, '\0'));
}

TEST(BookBuilder, AFullListStopsRecordingButNotCounting) {
    const Sans a = san_moves(random_game(11, 40));
    const Sans b = san_moves(random_game(12, 40));
    const Sans c = san_moves(random_game(13, 40));
    ScratchWorkDir dir;
    write_file("games.pgn", pgn_game(a, 78) + pgn_game(b, 78) + pgn_game(c, 78));
    // With a 45-entry list, the first game fills 30 entries and the second 15 more. The full
    // message then appears once, and the third game's plies are still counted: 3 × 40 = 120
    // positions.
    const std::string output = build_book_captured("games.pgn", 45);
    const std::string full = "\nbook entry list full after 2 games; further positions are not recorded\n";
    ASSERT_NE(output.find(full), std::string::npos) << output;
    EXPECT_EQ(output.find(full, output.find(full) + 1), std::string::npos) << "said more than once";
    EXPECT_NE(output.find("processed 3 games, 120 positions\n"), std::string::npos) << output;
    // Everything of the first game, the first 15 positions of the second.
    const std::map<uint64_t, int32_t> first_game = expected_book({a});
    std::map<uint64_t, int32_t> recorded = first_game;
    const std::vector<uint64_t> keys_b = keys_after(b);
    for (int i = 0; i < 15; ++i) ++recorded[keys_b[i]];
    // Among the 45 entries, each repeated key is tagged: with n distinct keys, 45 - n are tagged,
    // which is 0 if all differ.
    const int32_t tagged = 45 - static_cast<int32_t>(recorded.size());
    EXPECT_NE(output.find("done, tagged " + std::to_string(tagged) + " of 45 records.\n"), std::string::npos) << output;
    expect_book(recorded);
    expect_start_position();
}

TEST(BookBuilder, AnEndlessGameStopsAtTheEndOfTheHistory) {
    std::string line;
    Sans played;
    const Sans cycle = {"Nf3", "Nf6", "Ng1", "Ng8"};
    // 3300 cycles of four plies make 13200 plies, more than MAX_GAME_PLIES; played keeps only the
    // plies that fit.
    for (int i = 0; i < 3300; ++i) {
        for (const std::string& san : cycle) {
            line += san + " ";
            if (played.size() < static_cast<size_t>(MAX_GAME_PLIES)) played.push_back(san);
        }
    }
    ScratchWorkDir dir;
    write_file("games.pgn", "[Event \"x\"]\n\n" + line + "\n\n[Event \"y\"]\n\n1. d4 *\n\n");
    const std::string output = build_book_captured("games.pgn", BOOK_LIST_CAPACITY);
    EXPECT_NE(output.find("\ngame 1 is longer than 12000 plies; its further moves are not played\n"),
              std::string::npos);
    EXPECT_EQ(output.find("game 2 is longer"), std::string::npos);
    // The first game's 12000 plies and the second game's single ply give 12001 positions.
    EXPECT_NE(output.find("processed 2 games, 12001 positions\n"), std::string::npos) << output.substr(0, 400);
    // Only the first 30 plies of the long game reach the book, plus d4 from the second game, which
    // is unaffected by the first game's overflow.
    expect_book(expected_book({Sans(played.begin(), played.begin() + 30), {"d4"}}));
    expect_start_position();
}

TEST(BookBuilder, AnUnreadablePgnFileLeavesTheBookAlone) {
    ScratchWorkDir dir;
    write_file("games.pgn", pgn_game({"e4", "c5"}, 0));
    build_book_captured("games.pgn", BOOK_LIST_CAPACITY);
    const std::string old_book = read_file("book.dat");
    FILE* const old_handle = game.book_file;
    ASSERT_NE(old_handle, nullptr);
    // A directory named like a PGN file must fail to open just as a missing file does.
    ASSERT_EQ(mkdir("folder.pgn", 0700), 0);
    for (const char* path : {"missing.pgn", "folder.pgn"}) {
        SCOPED_TRACE(path);
        // The open error is the only output: nothing is built or written.
        EXPECT_EQ(build_book_captured(path, BOOK_LIST_CAPACITY), "couldn't open PGN file.\n");
        EXPECT_EQ(read_file("book.dat"), old_book);
        // The open book handle is neither reopened nor replaced.
        EXPECT_EQ(game.book_file, old_handle);
    }
    // The old book still answers: the position after e4 c5 has count 1.
    EXPECT_EQ(lookup_key(key_after({"e4", "c5"})).frequency, 1);
}

TEST(BookBuilder, AFailedWriteKeepsTheOldBook) {
    ScratchWorkDir dir;
    write_file("old.pgn", pgn_game({"e4", "c5"}, 0));
    build_book_captured("old.pgn", BOOK_LIST_CAPACITY);
    const std::string old_book = read_file("book.dat");
    // e4 c5 gives two positions, so the file holds two records after the 4-byte count.
    ASSERT_EQ(old_book.size(), 4u + 2 * BOOK_RECORD_SIZE);

    // A directory in the way of the new file: it cannot be created.
    ASSERT_EQ(mkdir("book.dat.tmp", 0700), 0);
    write_file("new.pgn", pgn_game({"d4", "d5", "c4"}, 0));
    const std::string output = build_book_captured("new.pgn", BOOK_LIST_CAPACITY);
    // The failure is reported with its reason in parentheses, yet the PGN was still read: 1 game
    // and 3 positions.
    EXPECT_NE(output.find("writing to file...failed.\ncouldn't create book.dat.tmp ("), std::string::npos) << output;
    EXPECT_NE(output.find("); the old book is kept.\n"), std::string::npos) << output;
    EXPECT_NE(output.find("processed 1 games, 3 positions\n"), std::string::npos) << output;
    EXPECT_EQ(read_file("book.dat"), old_book);
    // The open book is still the old one and still answers.
    EXPECT_EQ(lookup_key(key_after({"e4", "c5"})).frequency, 1);
    // A key not in the book comes back as key 0, so none of the new build's positions are served.
    EXPECT_EQ(lookup_key(key_after({"d4", "d5"})).key, 0u);
    expect_start_position();

    // Once the way is clear the new book replaces the old one and is served.
    ASSERT_EQ(rmdir("book.dat.tmp"), 0);
    // With the directory gone, the same PGN builds normally.
    build_book_captured("new.pgn", BOOK_LIST_CAPACITY);
    expect_book(expected_book({{"d4", "d5", "c4"}}));
    // The old book's position is gone, so the new file replaced the old one rather than merging
    // with it.
    EXPECT_EQ(lookup_key(key_after({"e4", "c5"})).key, 0u);
}

}  // namespace
