// SPDX-License-Identifier: GPL-3.0-or-later
// The committed opening book, tests/data/book.dat, and the games it was built
// from, tests/data/games.pgn: the engine rebuilds it byte for byte, and plays
// from it in a game. The file guards the hash keys, the builder and the file
// layout from the outside: a change to any of them shows here. The games are
// also played from a small .bin book.
//
// The games: 12 of a Ruy Lopez (1. e4 e5 2. Nf3 Nc6 ...), 10 of a Queen's
// Gambit (1. d4 d5 ...), 3 of 1. c4 e5, 2 of 1. e4 c5 and one long game that
// opens 1. e4 e5 2. Nf3 d6. So from the start e4 (15) and d4 (10) reach the
// book's threshold of 10 and c4 (3) does not; after 1. e4 e5 only Nf3, and
// after 1. e4 e5 2. Nf3 only Nc6.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "book/book_test_helpers.h"
#include "support/engine_process.h"

namespace {

const std::string DATA_DIR = CORVANE_TEST_DATA;

uint32_t little_endian_32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

uint64_t little_endian_64(const std::string& bytes, size_t at) {
    return static_cast<uint64_t>(little_endian_32(bytes, at + 4)) << 32 | little_endian_32(bytes, at);
}

// The first offset at which two byte strings differ (their shorter length
// when one is the start of the other).
size_t first_difference(const std::string& a, const std::string& b) {
    const size_t shorter = std::min(a.size(), b.size());
    for (size_t i = 0; i < shorter; ++i)
        if (a[i] != b[i]) return i;
    return shorter;
}

TEST(BookFile, TheEngineRebuildsTheCommittedBookByteForByte) {
    const std::string committed = read_file(DATA_DIR + "/book.dat");
    ASSERT_FALSE(committed.empty());
    const ScratchDir dir("corvane-book");
    write_file(dir.file("games.pgn"), read_file(DATA_DIR + "/games.pgn"));
    EngineProcess builder({"pgntobook=games.pgn"}, dir.path());
    const Lines lines = builder.read_all(120000);
    EXPECT_EQ(builder.wait_exit(), 0);
    EXPECT_TRUE(has_line(lines, "processed 28 games, 253 positions")) << last_lines(lines, 10);
    const std::string rebuilt = read_file(dir.file("book.dat"));
    EXPECT_EQ(rebuilt.size(), committed.size());
    EXPECT_TRUE(rebuilt == committed) << "the books differ from byte " << first_difference(rebuilt, committed);

    // The layout, read here without the engine's code: a little-endian count,
    // then that many 32-byte records sorted by key (unsigned), each key once
    // and none 0, the reserved bytes 8 to 27 all 0 but byte 13, which is 1, and
    // the frequency at 28. The builder's report says how many positions it
    // recorded and how many of those were repeats.
    int tagged = -1, records = -1;
    for (const std::string& line : lines)
        if (std::sscanf(line.c_str(), "tagging duplicate entries...done, tagged %d of %d records.", &tagged, &records) == 2)
            break;
    ASSERT_GT(records, 0) << last_lines(lines, 10);
    ASSERT_GE(committed.size(), 4u);
    const uint32_t count = little_endian_32(committed, 0);
    EXPECT_EQ(count, static_cast<uint32_t>(records - tagged));
    ASSERT_EQ(committed.size(), 4 + 32 * static_cast<size_t>(count));
    uint64_t previous_key = 0;
    int64_t frequencies = 0;
    int at_threshold = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t record = 4 + 32 * static_cast<size_t>(i);
        const uint64_t key = little_endian_64(committed, record);
        EXPECT_GT(key, previous_key) << "record " << i;  // sorted, unique, not 0
        previous_key = key;
        for (size_t byte = 8; byte < 28; ++byte)
            EXPECT_EQ(committed[record + byte], byte == 13 ? 1 : 0) << "record " << i << " byte " << byte;
        const int32_t frequency = static_cast<int32_t>(little_endian_32(committed, record + 28));
        EXPECT_GE(frequency, 1) << "record " << i;
        frequencies += frequency;
        at_threshold += frequency >= 10;
    }
    EXPECT_EQ(frequencies, records);
    // Ten positions of the Ruy Lopez line and eight of the Queen's Gambit.
    EXPECT_EQ(at_threshold, 18);
}

// A game against the engine, in a directory holding a copy of the committed
// book, or with arguments (book=openings.bin) the small .bin book alone: the
// commands, then "go", then the engine's move and what it printed on the way.
struct Reply {
    std::string move;
    Lines lines;
};

Reply play(const std::vector<std::string>& arguments, const std::vector<std::string>& commands) {
    Reply reply;
    const ScratchDir dir("corvane-book");
    if (arguments.empty())
        write_file(dir.file("book.dat"), read_file(DATA_DIR + "/book.dat"));
    else
        write_file(dir.file("openings.bin"), small_bin_book());
    EngineProcess engine(arguments, dir.path());
    for (const std::string& command : commands) engine.send(command);
    engine.send("go");
    if (!engine.wait_for("move ", 60000, &reply.lines)) {
        ADD_FAILURE() << "no move; the output ends:\n" << last_lines(reply.lines, 30);
        return reply;
    }
    reply.move = reply.lines.back().substr(5);
    // Whether a ponder search follows shows before "new" is done: it stops a
    // ponder search and waits for it.
    engine.send("new");
    if (!engine.sync(1, 60000, &reply.lines)) ADD_FAILURE() << "no answer to ping";
    EXPECT_EQ(engine.quit(), 0);
    return reply;
}

// The knights out and home again, seven times: 28 plies back to the start.
std::vector<std::string> knights_shuffle() {
    std::vector<std::string> moves;
    for (int round = 0; round < 7; ++round)
        for (const char* move : {"usermove Nc3", "usermove Nc6", "usermove Nb1", "usermove Nb8"})
            moves.push_back(move);
    return moves;
}

std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST(BookGame, TheEnginePlaysItsBookMoveWithoutSearching) {
    const std::vector<std::string> quick = {"st 5", "sd 3"};  // for the positions it searches
    const std::vector<std::string> shuffle = joined({"force"}, knights_shuffle());
    const std::vector<std::string> bin = {"book=openings.bin"};
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> commands;
        std::vector<std::string> book_moves;  // empty: the engine searches
        std::vector<std::string> said;        // lines printed on the way, in this order
    } cases[] = {
        {"from the start", {}, {}, {"e4", "d4"}, {}},
        {"book off", {}, {"bk"}, {}, {" book is off.", ""}},
        {"book off and on again", {}, {"bk", "bk"}, {"e4", "d4"}, {" book is off.", "", " book is on.", ""}},
        // No ponder search after a book move, though pondering is on.
        {"pondering on", {}, {"hard"}, {"e4", "d4"}, {}},
        // The book answers while at most 30 plies have been played.
        {"at ply 30", {}, joined(shuffle, {"usermove e4", "usermove e5"}), {"Nf3"}, {}},
        {"at ply 31", {}, joined(shuffle, {"usermove e4", "usermove e5", "usermove Nf3"}), {}, {}},
        {"at ply 3", {}, {"force", "usermove e4", "usermove e5", "usermove Nf3"}, {"Nc6"}, {}},
        // A .bin book, here under an interface.
        {".bin book", bin, {"xboard", "new"}, {"e4"}, {}},
        {".bin book off", bin, {"xboard", "new", "bk"}, {}, {" book is off."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = play(c.arguments, joined(quick, c.commands));
        ASSERT_FALSE(reply.move.empty());
        EXPECT_EQ(count_prefix(reply.lines, "Illegal move"), 0u);
        const bool searched = has_prefix(reply.lines, " 1. ") || mentions(reply.lines, "nodes  ==> ");
        if (c.book_moves.empty()) {
            EXPECT_TRUE(searched) << last_lines(reply.lines, 30);
        } else {
            EXPECT_FALSE(searched) << last_lines(reply.lines, 30);
            EXPECT_TRUE(std::find(c.book_moves.begin(), c.book_moves.end(), reply.move) != c.book_moves.end())
                << reply.move;
        }
        EXPECT_FALSE(has_prefix(reply.lines, "=== ANALYZING")) << last_lines(reply.lines, 30);
        EXPECT_TRUE(in_order(reply.lines, c.said));
    }
}

}  // namespace
