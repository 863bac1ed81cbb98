// SPDX-License-Identifier: GPL-3.0-or-later
// The opening book "book.dat": positions (by hash key) with the number of times
// they occurred in the first 30 plies of a game collection.
//
// File layout, little-endian: a 32-bit signed count N, then N records of 32
// bytes sorted by key (unsigned), each key once and never 0:
//   offset  0  key (8 bytes)        offset 13  reserved, 1
//   offset  8  reserved, 0 (5 bytes) offset 14  reserved, 0 (14 bytes)
//   offset 28  frequency (32-bit, at least 1)
// A book is only readable with the hash keys that built it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "board/position.h"
#include "moves/move.h"

constexpr int BOOK_RECORD_SIZE = 32;
constexpr int BOOK_PLY_LIMIT = 30;      // positions recorded and probed per game
constexpr int32_t BOOK_MIN_FREQUENCY = 10;

struct BookEntry {
    uint64_t key;
    uint8_t reserved[20];  // bytes 8-27 of the record
    int32_t frequency;
};

// The record as it stands in the file, and back.
void encode_book_entry(const BookEntry& entry, unsigned char* bytes);
BookEntry decode_book_entry(const unsigned char* bytes);
// A record for a position reached in a game: frequency 1, reserved bytes set.
BookEntry new_book_entry(uint64_t key);

// Opens "book.dat" in the working directory as book_file (the book when no
// other is named). A missing file: "opening book book.dat NOT
// found."; a damaged one (its size is not 4 + 32 x count, or a negative count)
// is refused with a message. Either way the engine plays without a book.
void open_book_file();

// Opens the named book in place of the open one, of either format, and reports
// it: a file whose size is a multiple of 16 is a .bin book (book/polyglot.h),
// refused when it is empty or its keys are out of order; any other file is a
// book.dat file, refused when its size does not match its record count. A
// refused or missing file gets one message at level 0 and the engine plays
// without a book; the book in use is reported at level 1. Runs at start-up for
// the command line's book= and at any time no search runs.
void select_book(const char* path);

// The name of the book file last opened or refused ("book.dat" until another
// is named).
const char* book_name();

// Whether a book (of either format) is open.
bool book_is_open();

// Closes the open book, of either format: no book until the next is opened.
void close_book();

// Checks an open book file's layout; false for a damaged one.
bool book_file_is_sound(FILE* file);

// The record of the position's key, or one with key 0 when there is none (a
// read that comes back short counts as none).
BookEntry book_lookup(const Position& position);

// Chooses among the legal moves of the position, which the caller has just
// generated into [first, last), with one draw of random32(): by the frequencies
// (at least 10) of the positions they lead to in book.dat, or by the weights of
// the position's entries in a .bin book. Null when none qualifies, and always
// in a Chess960 game. On a chess
// server the choice is announced. The position is the same again on return.
MoveEntry* probe_book(Position& position, MoveEntry* first, MoveEntry* last);
