// SPDX-License-Identifier: GPL-3.0-or-later
// Shared helpers of the book tests: scratch working directories, generated
// games written as PGN, and reading "book.dat" back.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "book/book.h"
#include "moves/move.h"

// Makes a fresh scratch directory the working directory for the object's
// lifetime. On the way out it closes the open book (either format), puts
// game_position back to the starting position, returns to the previous
// directory and removes the scratch one (kept, and its path printed, when the
// test has failed).
class ScratchWorkDir {
  public:
    ScratchWorkDir();
    ~ScratchWorkDir();
    ScratchWorkDir(const ScratchWorkDir&) = delete;
    ScratchWorkDir& operator=(const ScratchWorkDir&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::string previous_;
};

// A legal game of `plies` moves from the starting position: `prefix` first,
// then moves picked by a seeded generator. No position repeats and no move
// leaves the opponent without a reply, so every key of the game is new. Fewer
// moves come back only if the walk gets stuck.
std::vector<Move> random_game(uint32_t seed, int plies, const std::vector<Move>& prefix = {});

// The SAN texts of a game from the starting position.
std::vector<std::string> san_moves(const std::vector<Move>& moves);

// Movetext with move numbers ("1. e4 e5 2. Nf3"), broken into lines of at most
// `width` characters (0: one line), each ending with "\n".
std::string movetext(const std::vector<std::string>& sans, size_t width);

// A whole game: four tags, a blank line, the movetext, the result "*" and the
// blank line that ends the game.
std::string pgn_game(const std::vector<std::string>& sans, size_t width);

// Plays the SAN texts from the starting position (each must be legal) and
// returns the key after each move.
std::vector<uint64_t> keys_after(const std::vector<std::string>& sans);

// The book the builder should write for these games: the keys of the first 30
// plies of each, with the number of times each occurred.
std::map<uint64_t, int32_t> expected_book(const std::vector<std::vector<std::string>>& games);

struct BookFileContents {
    bool readable = false;
    int32_t count = -1;
    size_t size = 0;  // bytes in the file
    std::vector<BookEntry> records;
};
BookFileContents read_book_file(const std::string& path);

// A book.dat file of the records, count first.
std::string book_dat_bytes(const std::vector<BookEntry>& records);

// build_book with standard output captured; returns what it printed.
std::string build_book_captured(const std::string& path, int32_t capacity);

// The lines the builder prints after reading the games.
std::string builder_summary(int32_t tagged, int32_t records, int64_t games, int64_t positions);

// Key of the position after the SAN moves from the start.
uint64_t key_after(const std::vector<std::string>& sans);

// Plays the SAN moves from the start on game_position and generates its legal
// moves at ply 0, as the "book" command does before it probes.
void set_up_book_position(const std::vector<std::string>& sans);

// A move of game_position from its SAN text (0 when it names none), and back.
Move move_of(const std::string& san);
std::string san_of(Move move);

// Probes game_position once, with its legal moves at ply_moves[0]..ply_moves[1],
// and says whether exactly one draw of the generator was used (true) or none
// (false); anything else, or a probe that leaves the position changed, fails
// the test.
bool probe_used_one_draw(const MoveEntry*& choice);

// .bin books written by the tests themselves. The encoding here is written
// apart from the engine's reader, so that a fault in one shows against the other.
struct BinEntry {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
    uint32_t learn = 0;
};

// The move word of coordinate text: "e2e4", "e7e8q"; castling as the king
// taking its rook, "e1h1".
uint16_t bin_move(const std::string& coord);

// The entries as the file holds them (16 big-endian bytes each), in the order given.
std::string bin_bytes(const std::vector<BinEntry>& entries);

// The .bin key of a position given by FEN, or after SAN moves from the start.
uint64_t bin_key_of_fen(const std::string& fen);
uint64_t bin_key_after(const std::vector<std::string>& sans);

// A small .bin book: 1. e4 from the start, 2. Nf3 after 1... e5, and Nc6
// (weight 3) or Nf6 (weight 1) after that; entries sorted by key.
std::string small_bin_book();
