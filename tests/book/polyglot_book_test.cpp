// SPDX-License-Identifier: GPL-3.0-or-later
// .bin books written by the tests: lookup, the weighted choice, entries that
// cannot be played, the console listing, and the files that are refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "book/book.h"
#include "book/book_test_helpers.h"
#include "book/polyglot.h"
#include "engine/game_state.h"
#include "support/scratch.h"

namespace {

using Sans = std::vector<std::string>;

// An entry for the position after the SAN moves.
struct Line {
    Sans position;
    const char* move;  // coordinate text; null: the raw word below
    uint16_t weight;
    uint16_t word = 0;
};

// Sorts by key (stable, so that a key's entries keep their order) and writes
// the book.
void write_bin(const std::string& name, const std::vector<Line>& lines) {
    std::vector<BinEntry> entries;
    for (const Line& line : lines)
        entries.push_back({bin_key_after(line.position), line.move ? bin_move(line.move) : line.word, line.weight});
    std::stable_sort(entries.begin(), entries.end(), [](const BinEntry& a, const BinEntry& b) { return a.key < b.key; });
    write_file(name, bin_bytes(entries));
}

// select_book with its output captured.
std::string select_captured(const std::string& path) {
    testing::internal::CaptureStdout();
    select_book(path.c_str());
    return testing::internal::GetCapturedStdout();
}

constexpr uint16_t IMPOSSIBLE_WORD = 0xF31C;  // e2e4 with promotion code 7

// The book of most tests: from the start e4 (30) and d4 (10), a move that is
// not legal and an impossible word, both heavy; one reply after 1. e4.
const std::vector<Line> main_book = {
    {{}, "e2e4", 30},
    {{}, "e2e5", 100},
    {{}, nullptr, 100, IMPOSSIBLE_WORD},
    {{}, "d2d4", 10},
    {{"e4"}, "e7e5", 5},
};

TEST(PolyglotBook, LookupFindsEveryEntryOfTheKeyInFileOrder) {
    ScratchWorkDir dir;
    std::vector<BinEntry> entries = {
        {0, bin_move("a2a3"), 1},
        {bin_key_after({}), bin_move("e2e4"), 30},
        {bin_key_after({}), bin_move("e2e5"), 100},
        {bin_key_after({}), bin_move("d2d4"), 10},
        {UINT64_MAX, bin_move("h2h3"), 2},
    };
    std::stable_sort(entries.begin(), entries.end(), [](const BinEntry& a, const BinEntry& b) { return a.key < b.key; });
    write_file("book.bin", bin_bytes(entries));
    select_captured("book.bin");
    ASSERT_TRUE(polyglot_book_open());

    struct Case {
        const char* what;
        uint64_t key;
        int capacity;
        std::vector<uint16_t> moves;
    };
    const std::vector<Case> cases = {
        {"the start position", bin_key_after({}), 10, {bin_move("e2e4"), bin_move("e2e5"), bin_move("d2d4")}},
        {"no more than asked for", bin_key_after({}), 2, {bin_move("e2e4"), bin_move("e2e5")}},
        {"the first entry of the file", 0, 10, {bin_move("a2a3")}},
        {"the last entry of the file", UINT64_MAX, 10, {bin_move("h2h3")}},
        {"a key that is not there", bin_key_after({"e4"}), 10, {}},
        {"a key just above the first", 1, 10, {}},
        {"a key just below the last", UINT64_MAX - 1, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PolyglotEntry found[16];
        const int count = polyglot_entries(c.key, found, c.capacity);
        ASSERT_EQ(count, static_cast<int>(c.moves.size()));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(found[i].key, c.key);
            EXPECT_EQ(found[i].move, c.moves[i]);
        }
    }
    PolyglotEntry found[4];
    ASSERT_EQ(polyglot_entries(bin_key_after({}), found, 4), 3);
    EXPECT_EQ(found[0].weight, 30);
    EXPECT_EQ(found[2].weight, 10);
}

// The choice over many probes: only legal moves of positive weight are chosen
// (every move alike when all weigh 0), in proportion to their weights, with one
// draw per probe; a position with nothing playable draws nothing.
TEST(PolyglotBook, ChoicesFollowTheWeights) {
    struct Case {
        const char* what;
        std::vector<Line> book;
        Sans position;
        std::map<std::string, double> shares;  // SAN -> expected share; empty: no book move
    };
    const Sans italian = {"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5"};
    const std::vector<Case> cases = {
        {"weights 30 and 10; the unplayable entries are skipped", main_book, {}, {{"e4", 0.75}, {"d4", 0.25}}},
        {"a move of weight 0 beside one of weight 5", {{{}, "e2e4", 0}, {{}, "d2d4", 5}}, {}, {{"d4", 1.0}}},
        {"every move of weight 0", {{{}, "e2e4", 0}, {{}, "d2d4", 0}}, {}, {{"e4", 0.5}, {"d4", 0.5}}},
        {"an unplayable heavy entry does not outweigh legal zeros",
         {{{}, "e2e5", 7}, {{}, "e2e4", 0}},
         {},
         {{"e4", 1.0}}},
        {"two entries of one move add up", {{{}, "e2e4", 10}, {{}, "d2d4", 10}, {{}, "e2e4", 20}}, {}, {{"e4", 0.75}, {"d4", 0.25}}},
        {"nothing playable", {{{}, "e2e5", 100}, {{}, nullptr, 100, IMPOSSIBLE_WORD}, {{}, "e7e5", 50}}, {}, {}},
        {"a position the book does not have", main_book, {"d4"}, {}},
        {"the reply after 1. e4", main_book, {"e4"}, {{"e5", 1.0}}},
        {"castling written as the king taking its rook", {{italian, "e1h1", 3}}, italian, {{"O-O", 1.0}}},
        {"castling that is not legal is skipped", {{{"e4", "e5", "Ke2", "Ke7", "Ke1", "Ke8"}, "e1h1", 3}},
         {"e4", "e5", "Ke2", "Ke7", "Ke1", "Ke8"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchWorkDir dir;
        write_bin("book.bin", c.book);
        select_captured("book.bin");
        ASSERT_TRUE(polyglot_book_open());
        set_up_book_position(c.position);
        std::map<std::string, int> chosen;
        const int probes = 400;
        for (int i = 0; i < probes; ++i) {
            const MoveEntry* choice = nullptr;
            const bool drew = probe_used_one_draw(choice);
            EXPECT_EQ(drew, choice != nullptr);
            if (choice == nullptr) continue;
            ++chosen[san_of(choice->move)];
        }
        if (c.shares.empty()) {
            EXPECT_TRUE(chosen.empty());
            continue;
        }
        for (const auto& [san, count] : chosen) EXPECT_TRUE(c.shares.count(san)) << san << " chosen " << count << " times";
        for (const auto& [san, share] : c.shares) {
            const double seen = static_cast<double>(chosen[san]) / probes;
            EXPECT_NEAR(seen, share, 0.1) << san;
        }
    }
}

TEST(PolyglotBook, TheConsoleListsTheMovesWeightsAndSkippedEntries) {
    ScratchWorkDir dir;
    write_bin("book.bin", main_book);
    select_captured("book.bin");
    set_up_book_position({});
    testing::internal::CaptureStdout();
    list_polyglot_moves(game.game_position, ply_moves[0], ply_moves[1]);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "book moves: 2\n"
              "  e4      weight     30   75%\n"
              "  d4      weight     10   25%\n"
              "  skipped e2e5: not legal here\n"
              "  skipped move word 0xf31c: impossible\n");

    write_bin("zeros.bin", {{{}, "d2d4", 0}, {{}, "e2e4", 0}, {{}, "g1f3", 0}});
    select_captured("zeros.bin");
    testing::internal::CaptureStdout();
    list_polyglot_moves(game.game_position, ply_moves[0], ply_moves[1]);
    const std::string zeros = testing::internal::GetCapturedStdout();
    EXPECT_NE(zeros.find("book moves: 3\n"), std::string::npos) << zeros;
    EXPECT_NE(zeros.find("  Nf3     weight      0   33%\n"), std::string::npos) << zeros;

    set_up_book_position({"d4"});
    testing::internal::CaptureStdout();
    list_polyglot_moves(game.game_position, ply_moves[0], ply_moves[1]);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "book moves: 0\n");

    // book.dat lists nothing: its "book" command is as it always was.
    close_book();
    testing::internal::CaptureStdout();
    list_polyglot_moves(game.game_position, ply_moves[0], ply_moves[1]);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(PolyglotBook, OnAChessServerTheChoiceIsAnnouncedAsForBookDat) {
    ScratchWorkDir dir;
    write_bin("book.bin", main_book);
    select_captured("book.bin");
    set_up_book_position({});
    game.ics_mode = 1;
    game.opponent_is_computer = 1;
    for (int i = 0; i < 8; ++i) {
        testing::internal::CaptureStdout();
        const MoveEntry* choice = probe_book(game.game_position, ply_moves[0], ply_moves[1]);
        const std::string said = testing::internal::GetCapturedStdout();
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(said, choice->move == move_of("e4") ? "tellics kibitz book move: e4, freq=30 (75%)\n"
                                                       : "tellics kibitz book move: d4, freq=10 (25%)\n");
    }
    game.ics_mode = 0;
    game.opponent_is_computer = 0;
}

// Every file book= may name: the book is taken, or refused with one line and
// then there is no book at all (not even the one open before).
TEST(PolyglotBook, SelectingABookTakesItOrRefusesItWithOneMessage) {
    struct Case {
        const char* what;
        const char* name;
        std::string bytes;  // written unless the case makes a directory or nothing
        const char* message;
        enum { none, bin, dat } result;
    };
    std::vector<BinEntry> sound = {{bin_key_after({}), bin_move("e2e4"), 30}, {bin_key_after({"e4"}), bin_move("e7e5"), 5}};
    std::stable_sort(sound.begin(), sound.end(), [](const BinEntry& a, const BinEntry& b) { return a.key < b.key; });
    // Equal keys side by side are in order; a smaller one after them is not.
    std::vector<BinEntry> disorder = sound;
    disorder.push_back({sound[1].key, bin_move("d7d5"), 5});
    disorder.push_back({sound[0].key, bin_move("d7d5"), 5});
    BookEntry dat_entry = new_book_entry(key_after({"e4"}));
    dat_entry.frequency = 20;
    const std::string dat = book_dat_bytes({dat_entry});

    const std::vector<Case> cases = {
        {"a sound .bin book", "sound.bin", bin_bytes(sound), "opening book sound.bin: .bin book, 2 entries.\n", Case::bin},
        {"a sound book.dat file", "mine.dat", dat, "opening book mine.dat: book.dat format, 1 positions.\n", Case::dat},
        {"a missing file", "missing.bin", "", "opening book missing.bin NOT found.\n", Case::none},
        {"a directory", "folder.bin", "", "opening book folder.bin cannot be read (not a regular file); playing without a book.\n",
         Case::none},
        {"an empty file", "empty.bin", "", "opening book empty.bin is empty; playing without a book.\n", Case::none},
        {"a size not a multiple of 16", "short.bin", bin_bytes(sound).substr(0, 29),
         "opening book short.bin is damaged: its size fits neither a .bin book (a multiple of 16 bytes) nor book.dat"
         " (4 bytes and 32 per record); playing without a book.\n",
         Case::none},
        {"a damaged book.dat file", "broken.dat", dat + "xyz",
         "opening book broken.dat is damaged: its size fits neither a .bin book (a multiple of 16 bytes) nor book.dat"
         " (4 bytes and 32 per record); playing without a book.\n",
         Case::none},
        {"keys out of order", "disorder.bin", bin_bytes(disorder),
         "opening book disorder.bin is not a usable .bin book: its keys are out of order at entry 3; playing without a "
         "book.\n",
         Case::none},
        {"no name", "", "", "Error (no book file named); playing without a book.\n", Case::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchWorkDir dir;
        write_file("before.bin", bin_bytes(sound));
        select_captured("before.bin");
        ASSERT_TRUE(polyglot_book_open());
        const std::string name = c.name;
        if (name == "folder.bin")
            ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
        else if (name != "missing.bin" && !name.empty())
            write_file(name, c.bytes);

        EXPECT_EQ(select_captured(name), c.message);
        EXPECT_EQ(polyglot_book_open(), c.result == Case::bin);
        EXPECT_EQ(game.book_file != nullptr, c.result == Case::dat);
        set_up_book_position({});
        const MoveEntry* choice = probe_book(game.game_position, ply_moves[0], ply_moves[1]);
        if (c.result == Case::none) {
            EXPECT_EQ(choice, nullptr);
        } else {
            ASSERT_NE(choice, nullptr);
            EXPECT_EQ(san_of(choice->move), "e4");
        }
    }
}

// A book larger than the full-check limit is checked on a sample. A disorder
// between the sampled runs may or may not be found; either way the reader
// stays safe: a refused book names the entry, and a book taken gives, for
// every key probed, that key's entries and nothing of another key.
TEST(PolyglotBook, LargeBooksAreCheckedOnASample) {
    ScratchWorkDir dir;
    const int64_t count = 300000;  // above the 4096 runs of 64 entries of the sample
    std::vector<BinEntry> entries;
    for (int64_t i = 0; i < count; ++i)
        entries.push_back({static_cast<uint64_t>(i) * 1000003u + 17u, bin_move("e2e4"), 1});
    struct Case {
        const char* what;
        int64_t broken;  // the entry whose key is made smaller than its predecessor's; -1: none
        int64_t full_check_limit;
        PolyglotVerdict verdict;
        int64_t disorder_at;
        bool sample_decides = false;  // found or not, both are right: only what is found is checked
    };
    const int64_t stride = (count - 64) / 4095;
    const int64_t between_runs = 100 * stride + 70;  // past the 64 entries of run 100
    const std::vector<Case> cases = {
        {"sound, sampled", -1, 0, PolyglotVerdict::sound, -1},
        {"sound, read whole", -1, POLYGLOT_FULL_CHECK_ENTRIES, PolyglotVerdict::sound, -1},
        {"disorder in the last entry, sampled", count - 1, 0, PolyglotVerdict::out_of_order, count - 1},
        {"disorder inside a sampled run", 100 * stride + 5, 0, PolyglotVerdict::out_of_order, 100 * stride + 5},
        {"disorder between runs, read whole", between_runs, POLYGLOT_FULL_CHECK_ENTRIES, PolyglotVerdict::out_of_order,
         between_runs},
        {"disorder between runs, sampled", between_runs, 0, PolyglotVerdict::out_of_order, between_runs, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BinEntry> book = entries;
        if (c.broken >= 0) book[c.broken].key = book[c.broken - 1].key - 1;
        write_file("large.bin", bin_bytes(book));
        FILE* file = std::fopen("large.bin", "rb");
        ASSERT_NE(file, nullptr);
        const PolyglotCheck check = polyglot_check_file(file, c.full_check_limit);
        if (c.sample_decides) {
            ASSERT_TRUE(check.verdict == PolyglotVerdict::sound || check.verdict == PolyglotVerdict::out_of_order);
            EXPECT_EQ(check.disorder_at, check.verdict == PolyglotVerdict::sound ? -1 : c.disorder_at);
        } else {
            EXPECT_EQ(check.verdict, c.verdict);
            EXPECT_EQ(check.disorder_at, c.disorder_at);
        }
        EXPECT_EQ(check.entries, count);
        if (check.verdict != PolyglotVerdict::sound) {
            std::fclose(file);
            continue;
        }
        // Probed, the book gives exactly the entries of each key that the
        // search can reach, and nothing of another key.
        polyglot_open(file, check.entries);
        for (int64_t i : {int64_t{0}, count / 2, between_runs, between_runs + 1, count - 1}) {
            PolyglotEntry found[4];
            const int n = polyglot_entries(book[i].key, found, 4);
            for (int k = 0; k < n; ++k) EXPECT_EQ(found[k].key, book[i].key);
            if (i != between_runs) {
                EXPECT_EQ(n, 1) << "entry " << i;
            }
        }
        polyglot_close();
    }
}

// A book that changes under the engine after it was taken (cut short here)
// yields no book move instead of a bad read.
TEST(PolyglotBook, ABookCutShortAfterOpeningGivesNoMove) {
    ScratchWorkDir dir;
    write_bin("book.bin", main_book);
    select_captured("book.bin");
    set_up_book_position({});
    ASSERT_NE(probe_book(game.game_position, ply_moves[0], ply_moves[1]), nullptr);
    ASSERT_EQ(truncate("book.bin", 24), 0);
    const MoveEntry* choice = nullptr;
    EXPECT_FALSE(probe_used_one_draw(choice));
    EXPECT_EQ(choice, nullptr);
    ASSERT_EQ(truncate("book.bin", 0), 0);
    EXPECT_EQ(probe_book(game.game_position, ply_moves[0], ply_moves[1]), nullptr);
}

}  // namespace
