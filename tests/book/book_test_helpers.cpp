// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/book_test_helpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "board/make_move.h"
#include "board/zobrist.h"
#include "book/book_builder.h"
#include "book/polyglot.h"
#include "engine/game_state.h"
#include "moves/movegen.h"
#include "moves/notation.h"
#include "support/scratch.h"

ScratchWorkDir::ScratchWorkDir() : path_(make_scratch_dir("corvane-book")) {
    char here[4096];
    // If getcwd fails, previous_ stays empty and the destructor does not change directory back.
    if (getcwd(here, sizeof here) != nullptr) previous_ = here;
    // Entering the scratch directory makes relative names such as book.dat and games.pgn land
    // there.
    if (chdir(path_.c_str()) != 0) ADD_FAILURE() << "cannot enter " << path_;
}

ScratchWorkDir::~ScratchWorkDir() {
    // The book is closed and the shared game position reset before leaving, so the next test
    // starts from the standard position with no book open.
    close_book();
    settspos(game.game_position, START_FEN);
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << previous_;
    remove_scratch_dir(path_, testing::Test::HasFailure());
}

// Builds a reproducible game from the seed after playing the prefix. It never repeats a position's
// hash key, never plays a move that leaves the opponent no legal reply, and stops early when no
// move qualifies or none is legal.
std::vector<Move> random_game(uint32_t seed, int plies, const std::vector<Move>& prefix) {
    Position position;
    settspos(position, START_FEN);
    std::set<uint64_t> seen = {position.hash_key};
    std::vector<Move> moves;
    for (Move move : prefix) {
        make_move(position, move);
        seen.insert(position.hash_key);
        moves.push_back(move);
    }
    std::vector<MoveEntry> list(MAX_MOVES), replies(MAX_MOVES);
    uint32_t state = seed * 2654435761u + 12345u;
    while (static_cast<int>(moves.size()) < plies) {
        MoveEntry* const end = generate_legal_moves(list.data(), position);
        const int count = static_cast<int>(end - list.data());
        if (count == 0) break;
        state = state * 1664525u + 1013904223u;
        // The start index comes from the state with its low eight bits dropped. From there, moves
        // are tried cyclically until one qualifies.
        const int start = static_cast<int>((state >> 8) % static_cast<uint32_t>(count));
        Move chosen = 0;
        for (int tried = 0; tried < count && chosen == 0; ++tried) {
            const Move move = list[(start + tried) % count].move;
            make_move(position, move);
            const bool fresh = seen.count(position.hash_key) == 0;
            const bool has_reply = generate_legal_moves(replies.data(), position) != replies.data();
            // The trial move is undone before the next try, so each test starts from the same
            // position.
            Unmake(position);
            if (fresh && has_reply) chosen = move;
        }
        if (chosen == 0) break;
        make_move(position, chosen);
        seen.insert(position.hash_key);
        moves.push_back(chosen);
    }
    return moves;
}

std::vector<std::string> san_moves(const std::vector<Move>& moves) {
    Position position;
    settspos(position, START_FEN);
    std::vector<std::string> sans;
    for (Move move : moves) {
        char san[SAN_SIZE];
        // SAN depends on the position before the move, so it is written before make_move.
        move_to_san(san, move, position);
        sans.push_back(san);
        make_move(position, move);
    }
    return sans;
}

// Puts a move number before each white move, so {"e4","e5","Nf3"} gives "1. e4 e5 2. Nf3\n". A
// width of 0 means no wrapping.
std::string movetext(const std::vector<std::string>& sans, size_t width) {
    std::vector<std::string> words;
    for (size_t i = 0; i < sans.size(); ++i) {
        if (i % 2 == 0) words.push_back(std::to_string(i / 2 + 1) + ".");
        words.push_back(sans[i]);
    }
    std::string text, line;
    for (const std::string& word : words) {
        // Wraps when the next word would pass the width; a word on an empty line is kept even if
        // longer than the width.
        if (width > 0 && !line.empty() && line.size() + 1 + word.size() > width) {
            text += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) text += line + "\n";
    return text;
}

std::string pgn_game(const std::vector<std::string>& sans, size_t width) {
    // Each game has four header tags, its movetext and a "*" result followed by a blank line.
    return "[Event \"book test\"]\n[White \"one\"]\n[Black \"two\"]\n[Result \"*\"]\n\n" + movetext(sans, width) +
           "*\n\n";
}

// Gives one hash key per ply played, never the start position's. An illegal move records a failure
// and ends the list.
std::vector<uint64_t> keys_after(const std::vector<std::string>& sans) {
    Position position;
    settspos(position, START_FEN);
    std::vector<uint64_t> keys;
    for (const std::string& san : sans) {
        const Move move = parse_move(san.c_str(), position).move;
        EXPECT_NE(move, 0u) << "not legal here: " << san;
        if (move == 0) break;
        make_move(position, move);
        keys.push_back(position.hash_key);
    }
    return keys;
}

uint64_t key_after(const std::vector<std::string>& sans) {
    const std::vector<uint64_t> keys = keys_after(sans);
    // An empty move list gives the start position's key.
    if (!keys.empty()) return keys.back();
    Position position;
    settspos(position, START_FEN);
    return position.hash_key;
}

std::map<uint64_t, int32_t> expected_book(const std::vector<std::vector<std::string>>& games) {
    std::map<uint64_t, int32_t> book;
    for (const std::vector<std::string>& sans : games) {
        const std::vector<uint64_t> keys = keys_after(sans);
        // Counts only the first BOOK_PLY_LIMIT positions of each game; two games both opening e4
        // give that key a count of 2.
        for (size_t i = 0; i < keys.size() && i < static_cast<size_t>(BOOK_PLY_LIMIT); ++i) ++book[keys[i]];
    }
    return book;
}

BookFileContents read_book_file(const std::string& path) {
    BookFileContents contents;
    const std::string bytes = read_file(path);
    // A missing file leaves readable false and every other field at its default.
    if (!file_exists(path)) return contents;
    contents.readable = true;
    contents.size = bytes.size();
    if (bytes.size() < 4) return contents;
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    // The count is little-endian; the top byte is widened to uint32_t so that a byte of 0x80 or
    // more shifts without overflowing int.
    contents.count = static_cast<int32_t>(raw[0] | raw[1] << 8 | raw[2] << 16 | static_cast<uint32_t>(raw[3]) << 24);
    // Only whole records are decoded: trailing partial bytes are ignored, and the count is not
    // checked against them.
    for (size_t at = 4; at + BOOK_RECORD_SIZE <= bytes.size(); at += BOOK_RECORD_SIZE)
        contents.records.push_back(decode_book_entry(raw + at));
    return contents;
}

std::string book_dat_bytes(const std::vector<BookEntry>& records) {
    // Same layout that read_book_file reads: a four-byte little-endian count, then the encoded
    // records.
    std::string bytes(4 + records.size() * BOOK_RECORD_SIZE, '\0');
    const uint32_t count = static_cast<uint32_t>(records.size());
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((count >> (8 * i)) & 0xFF);
    for (size_t i = 0; i < records.size(); ++i)
        encode_book_entry(records[i], reinterpret_cast<unsigned char*>(&bytes[4 + i * BOOK_RECORD_SIZE]));
    return bytes;
}

std::string build_book_captured(const std::string& path, int32_t capacity) {
    testing::internal::CaptureStdout();
    build_book(path.c_str(), capacity);
    return testing::internal::GetCapturedStdout();
}

// Gives the builder's closing messages with the given tallies, for comparison with captured
// output.
std::string builder_summary(int32_t tagged, int32_t records, int64_t games, int64_t positions) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "\n\nsorting list...done\n"
                  "tagging duplicate entries...done, tagged %d of %d records.\n"
                  "writing to file...done.\n"
                  "freeing memory used for book entry list...done.\n"
                  "\n\nprocessed %lld games, %lld positions\n",
                  tagged, records, static_cast<long long>(games), static_cast<long long>(positions));
    return text;
}

uint16_t bin_move(const std::string& coord) {
    EXPECT_TRUE(coord.size() == 4 || coord.size() == 5) << coord;
    if (coord.size() < 4) return 0;
    const int from_file = coord[0] - 'a', from_row = coord[1] - '1';
    const int to_file = coord[2] - 'a', to_row = coord[3] - '1';
    int promotion = 0;
    if (coord.size() == 5) promotion = static_cast<int>(std::string("nbrq").find(coord[4])) + 1;
    // Packs the destination file and row into bits 0-5, the source into bits 6-11 and the
    // promotion piece (n=1 to q=4) from bit 12. For example, e2e4 gives 4 | 3<<3 | 4<<6 | 1<<9 =
    // 796.
    return static_cast<uint16_t>(to_file | to_row << 3 | from_file << 6 | from_row << 9 | promotion << 12);
}

std::string bin_bytes(const std::vector<BinEntry>& entries) {
    std::string bytes;
    auto put = [&](uint64_t value, int count) {
        // Writes big-endian, so each entry takes 8 + 2 + 2 + 4 = 16 bytes.
        for (int i = count - 1; i >= 0; --i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    for (const BinEntry& entry : entries) {
        put(entry.key, 8);
        put(entry.move, 2);
        put(entry.weight, 2);
        put(entry.learn, 4);
    }
    return bytes;
}

uint64_t bin_key_of_fen(const std::string& fen) {
    Position position;
    // A null return from settspos marks the FEN as rejected.
    EXPECT_NE(settspos(position, fen.c_str()), nullptr) << fen;
    return polyglot_key(position);
}

uint64_t bin_key_after(const std::vector<std::string>& sans) {
    Position position;
    settspos(position, START_FEN);
    for (const std::string& san : sans) {
        const Move move = parse_move(san.c_str(), position).move;
        EXPECT_NE(move, 0u) << "not legal here: " << san;
        if (move == 0) break;
        make_move(position, move);
    }
    // Uses polyglot_key, not hash_key, so these keys match .bin books rather than book.dat.
    return polyglot_key(position);
}

void set_up_book_position(const std::vector<std::string>& sans) {
    settspos(game.game_position, START_FEN);
    for (const std::string& san : sans) {
        const Move move = parse_move(san.c_str(), game.game_position).move;
        // A failed ASSERT returns from this helper before the move list below is rebuilt.
        ASSERT_NE(move, 0u) << san;
        make_move(game.game_position, move);
    }
    // ply_moves[1] becomes the end of the legal moves written from ply_moves[0].
    ply_moves[1] = generate_legal_moves(ply_moves[0], game.game_position);
}

// Both conversions read the current global game position.
Move move_of(const std::string& san) { return parse_move(san.c_str(), game.game_position).move; }

std::string san_of(Move move) {
    char san[SAN_SIZE];
    move_to_san(san, move, game.game_position);
    return san;
}

namespace {
bool same_state(const RandomState& a, const RandomState& b) {
    // Generator states are equal only when every field matches.
    return std::memcmp(a.y, b.y, sizeof a.y) == 0 && a.j == b.j && a.k == b.k && a.seeded == b.seeded;
}
}  // namespace

bool probe_used_one_draw(const MoveEntry*& choice) {
    // after_one is the state one step past the current one, for judging how many draws the probe
    // made.
    const RandomState before = random_state;
    RandomState after_one = before;
    random32_step(after_one);
    const Position position_before = game.game_position;
    choice = probe_book(game.game_position, ply_moves[0], ply_moves[1]);
    const Position& after = game.game_position;
    // The probe must leave the board, hash key and ply count exactly as it found them.
    EXPECT_EQ(std::memcmp(position_before.board, after.board, sizeof after.board), 0) << "the position changed";
    EXPECT_EQ(position_before.hash_key, after.hash_key);
    EXPECT_EQ(position_before.ply_count, after.ply_count);
    EXPECT_TRUE(position_is_consistent(after));
    // Returns false when the generator did not move and true when it did; any advance other than
    // exactly one step also records a failure.
    if (same_state(random_state, before)) return false;
    EXPECT_TRUE(same_state(random_state, after_one)) << "more than one draw";
    return true;
}

std::string small_bin_book() {
    // A four-entry book: e4 from the start, Nf3 after 1. e4 e5, then Nc6 (weight 3) or Nf6 (weight
    // 1) after 2. Nf3.
    std::vector<BinEntry> entries = {
        {bin_key_after({}), bin_move("e2e4"), 1},
        {bin_key_after({"e4", "e5"}), bin_move("g1f3"), 1},
        {bin_key_after({"e4", "e5", "Nf3"}), bin_move("b8c6"), 3},
        {bin_key_after({"e4", "e5", "Nf3"}), bin_move("g8f6"), 1},
    };
    // Sorts by key; the stable sort keeps Nc6 ahead of Nf6 under their shared key, which is the
    // order the listing test expects.
    std::stable_sort(entries.begin(), entries.end(), [](const BinEntry& a, const BinEntry& b) { return a.key < b.key; });
    return bin_bytes(entries);
}
