// SPDX-License-Identifier: GPL-3.0-or-later
// The book through the real program: building one with pgntobook=, refusing a
// damaged book at start-up, the console command "book", and .bin books named
// by book= (the book games themselves are in engine/book_play_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/book.h"
#include "book/book_test_helpers.h"
#include "support/engine_process.h"
#include "support/scratch.h"

namespace {

std::vector<std::string> build_with_binary(const std::string& dir, const std::string& pgn_name, int& status) {
    // The program runs in dir with only the pgntobook= argument; closing its input keeps it from
    // waiting for console commands.
    EngineProcess builder({"pgntobook=" + pgn_name}, dir);
    builder.close_input();
    // The argument is the read timeout; wait_exit then gives the exit status back through
    // `status`.
    std::vector<std::string> lines = builder.read_all(120000);
    status = builder.wait_exit();
    return lines;
}

// Only the output lines of the session are kept.
std::vector<std::string> console_session(const std::string& dir, const std::vector<std::string>& commands) {
    return run_session(commands, {}, dir).lines;
}

// Reads lines until the engine plays its move ("move ..."); false on timeout.
bool wait_for_reply(EngineProcess& engine, std::vector<std::string>& lines) {
    std::string line;
    // A false return from read_line ends the wait without a move.
    while (engine.read_line(line, 30000)) {
        lines.push_back(line);
        // rfind at position 0 tests for the prefix only.
        if (line.rfind("move ", 0) == 0) return true;
    }
    return false;
}

TEST(BookProgram, PgnToBookBuildsTheBookThatTheBookCommandUses) {
    const ScratchDir temp("corvane-bookrun");
    const std::string& dir = temp.path();
    std::string pgn;
    // Ten four-ply games and three two-ply games give 10×4 + 3×2 = 46 positions. They share 4 + 2
    // = 6 distinct keys, so 40 records are tagged as duplicates and 6 are written.
    for (int i = 0; i < 10; ++i) pgn += pgn_game({"e4", "e5", "Nf3", "Nc6"}, 0);
    for (int i = 0; i < 3; ++i) pgn += pgn_game({"d4", "d5"}, 0);
    write_file(dir + "/games.pgn", pgn);

    int status = -1;
    const std::vector<std::string> lines = build_with_binary(dir, "games.pgn", status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(in_order(lines, {"processing pgn file games.pgn  ...", "", "", "", "sorting list...done",
                            "tagging duplicate entries...done, tagged 40 of 46 records.", "writing to file...done.",
                            "freeing memory used for book entry list...done.", "", "",
                            "processed 13 games, 46 positions", "execution complete, terminating process...",
                            "cleaning up..."}));
    EXPECT_EQ(read_book_file(dir + "/book.dat").count, 6);

    // force stops the engine from replying, so each "book" reports the choice for the side to
    // move. e4, e5 and Nf3 follow the ten games, and after Nc3 the position is out of book.
    const std::vector<std::string> session =
        console_session(dir, {"book", "force", "usermove e4", "book", "usermove e5", "book", "usermove Nc3", "book"});
    // Loading a sound book.dat prints no line naming it.
    EXPECT_FALSE(mentions(session, "opening book book.dat"));
    EXPECT_TRUE(in_order(session, {"selected book move: e4", "selected book move: e5", "selected book move: Nf3",
                              "no book move selected"}));
    // d4 was seen three times only: never chosen.
    EXPECT_FALSE(has_line(session, "selected book move: d4"));
}

TEST(BookProgram, PgnToBookWithAnUnreadableFile) {
    const ScratchDir temp("corvane-bookrun");
    const std::string& dir = temp.path();
    int status = -1;
    const std::vector<std::string> lines = build_with_binary(dir, "missing.pgn", status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(in_order(lines, {"processing pgn file missing.pgn  ...", "couldn't open PGN file.",
                            "execution complete, terminating process...", "cleaning up..."}));
    EXPECT_FALSE(mentions(lines, "sorting list"));
    EXPECT_FALSE(file_exists(dir + "/book.dat"));
}

struct DamageCase {
    const char* name;
    // The count is written as a four-byte little-endian field.
    int32_t count;        // the count field written
    int records;          // whole records written after it
    // A negative value instead trims that many bytes from the end of the file.
    int extra_bytes;      // stray bytes after the records
    // Whether the engine must reject the book.
    bool refused;
};

TEST(BookProgram, ADamagedBookIsRefusedAndTheEnginePlaysOn) {
    // One record for the position after 1. e4, seen 20 times: a sound book of it
    // makes "book" choose e4.
    BookEntry entry = new_book_entry(key_after({"e4"}));
    // A frequency of 20 is enough for "book" to choose e4 from a sound file.
    entry.frequency = 20;
    unsigned char record[BOOK_RECORD_SIZE];
    encode_book_entry(entry, record);

    const std::vector<DamageCase> cases = {
        {"sound", 1, 1, 0, false},
        {"truncated", 2, 1, 0, true},
        {"oversized", 1, 1, 7, true},
        {"a record too many", 1, 2, 0, true},
        {"negative count", -1, 1, 0, true},
        {"shorter than its count field", 0, 0, -2, true},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchDir temp("corvane-bookrun");
        const std::string& dir = temp.path();
        std::string bytes;
        const uint32_t raw = static_cast<uint32_t>(c.count);
        // Low byte first; a count of -1 becomes four 0xFF bytes.
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((raw >> (8 * i)) & 0xFF);
        for (int i = 0; i < c.records; ++i) bytes.append(reinterpret_cast<const char*>(record), BOOK_RECORD_SIZE);
        if (c.extra_bytes >= 0)
            bytes.append(static_cast<size_t>(c.extra_bytes), '\x5a');
        else
            bytes.resize(bytes.size() - static_cast<size_t>(-c.extra_bytes));
        write_file(dir + "/book.dat", bytes);

        // The engine starts with no arguments and finds book.dat in its working directory.
        EngineProcess engine({}, dir);
        engine.send("book");
        engine.send("st 1");
        // d4 is not in the book, so the engine must search and still reply after a refused book.
        engine.send("usermove d4");
        std::vector<std::string> lines;
        EXPECT_TRUE(wait_for_reply(engine, lines)) << "no move after d4";
        EXPECT_EQ(engine.quit(&lines), 0);

        // The damage message, the missing book move and the missing e4 choice must all match the
        // case's verdict.
        EXPECT_EQ(mentions(lines, "opening book book.dat is damaged"), c.refused);
        EXPECT_EQ(has_line(lines, "no book move selected"), c.refused);
        EXPECT_EQ(has_line(lines, "selected book move: e4"), !c.refused);
    }
}


// A searched move says so on the console: the search prints the root's game
// stage before its first iteration; a book move is played without it.
bool searched(const std::vector<std::string>& lines) { return mentions(lines, "game stage at root"); }

TEST(BookProgram, ABinBookNamedOnTheCommandLinePlaysAtTheConsole) {
    const ScratchDir temp("corvane-bookrun");
    write_file(temp.path() + "/openings.bin", small_bin_book());
    // book= names the book, so no book.dat is looked for.
    EngineProcess engine({"book=openings.bin"}, temp.path());
    std::vector<std::string> lines;
    // At the start the book's only move is e4.
    engine.send("go");
    ASSERT_TRUE(wait_for_reply(engine, lines));
    EXPECT_EQ(lines.back(), "move e4");
    // After 1. e4 e5 the book holds only Nf3.
    engine.send("usermove e5");
    ASSERT_TRUE(wait_for_reply(engine, lines));
    EXPECT_EQ(lines.back(), "move Nf3");
    // With black to move after Nf3, "book" lists Nc6 at 3/4 = 75% and Nf6 at 1/4 = 25%.
    engine.send("book");
    EXPECT_EQ(engine.quit(&lines), 0);

    EXPECT_TRUE(has_line(lines, "opening book openings.bin: .bin book, 4 entries."));
    EXPECT_FALSE(mentions(lines, "book.dat"));
    // Both engine moves came from the book, so no search ran.
    EXPECT_FALSE(searched(lines));
    EXPECT_TRUE(in_order(lines, {"book moves: 2", "  Nc6     weight      3   75%", "  Nf6     weight      1   25%"}));
    EXPECT_TRUE(has_line(lines, "selected book move: Nc6") || has_line(lines, "selected book move: Nf6"));
}

TEST(BookProgram, ABadBookNamedOnTheCommandLineIsRefusedAndTheEngineSearches) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file
        const char* message;
    };
    const std::string good = small_bin_book();
    // Each .bin entry is 16 bytes, so this moves the first entry to the end and breaks the key
    // order. An empty string for empty.bin writes a zero-byte file.
    const std::vector<Case> cases = {
        {"missing.bin", "", "opening book missing.bin NOT found."},
        {"disorder.bin", good.substr(16) + good.substr(0, 16),
         "opening book disorder.bin is not a usable .bin book: its keys are out of order at entry 3; playing without a "
         "book."},
        {"empty.bin", std::string(), "opening book empty.bin is empty; playing without a book."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchDir temp("corvane-bookrun");
        // missing.bin is the one case with no file written.
        if (std::string(c.name) != "missing.bin") write_file(temp.path() + "/" + c.name, c.bytes);
        // A sound book.dat beside it is not taken either: the named book is the book.
        BookEntry entry = new_book_entry(key_after({"e4"}));
        entry.frequency = 20;
        write_file(temp.path() + "/book.dat", book_dat_bytes({entry}));
        EngineProcess engine({std::string("book=") + c.name}, temp.path());
        // The depth limit keeps the fallback search short.
        engine.send("sd 2");
        engine.send("go");
        std::vector<std::string> lines;
        ASSERT_TRUE(wait_for_reply(engine, lines));
        EXPECT_EQ(engine.quit(&lines), 0);
        // The refusal message is expected as the seventh line of the engine's output.
        ASSERT_GE(lines.size(), 7u);
        EXPECT_EQ(lines[6], c.message);
        EXPECT_FALSE(mentions(lines, "book.dat"));
        EXPECT_TRUE(searched(lines));
    }
}

}  // namespace
