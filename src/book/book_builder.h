// SPDX-License-Identifier: GPL-3.0-or-later
// Building "book.dat" from a PGN game collection.
#pragma once

#include <cstdint>

// Records the list holds: one block of 64,000,000 bytes, allocated once per build.
constexpr int32_t BOOK_LIST_CAPACITY = 2000000;

// Reads the games of the PGN file, records the key of every position within the
// first 30 plies of each game, counts the repeats and writes "book.dat" in the
// working directory, replacing the old book only once the new one is complete.
// Reports progress and a summary on standard output.
//
// Every game is played from the standard starting position on game_position,
// which is the starting position again on return. Every token of the movetext
// that is a legal move is played, wherever it stands (comments and variations
// included); a game stops taking moves when the game history is full. Lines may
// be of any length.
void build_book(const char* path);

// The same with a list of `capacity` records; tests use a small list to see the
// builder fill it.
void build_book(const char* path, int32_t capacity);
