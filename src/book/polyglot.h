// SPDX-License-Identifier: GPL-3.0-or-later
// Opening books in the common .bin format, read beside book.dat.
//
// A .bin book is a sequence of 16-byte entries sorted by key (unsigned), all
// fields big-endian:
//   offset  0  key (8 bytes): the position's .bin key (polyglot_key)
//   offset  8  move (2 bytes): to-file bits 0-2, to-row 3-5, from-file 6-8,
//              from-row 9-11 (row 0 is rank 1, file 0 is file a), promotion
//              12-14 (0 none, 1 knight, 2 bishop, 3 rook, 4 queen); castling is
//              written as the king taking its own rook (e1h1, e1a1, e8h8, e8a8)
//   offset 10  weight (2 bytes): the move's share of the choice
//   offset 12  learn (4 bytes): not used
// A position has one entry per book move, so a key may occur many times.
//
// The book is read through an open file, never loaded: a probe is a binary
// search for the first entry of the key and a short run of reads after it.
// Only the root probes it, so its key is computed from the position when needed
// and costs the search nothing.
#pragma once

#include <cstdint>
#include <cstdio>

#include "board/position.h"
#include "moves/move.h"

constexpr int POLYGLOT_ENTRY_SIZE = 16;

// Entries read per probe at most; a sound book has one per legal move.
constexpr int POLYGLOT_MAX_ENTRIES = MAX_MOVES;

// A book of up to this many entries is checked entry by entry when it is opened;
// a larger one is checked on an evenly spread sample (see polyglot_check_file).
constexpr int64_t POLYGLOT_FULL_CHECK_ENTRIES = 8 * 1024 * 1024;  // 128 MB

struct PolyglotEntry {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
    uint32_t learn;
};

PolyglotEntry decode_polyglot_entry(const unsigned char* bytes);

// The position's .bin key: the exclusive-or of the format's constants for every
// piece on its square, each castling right held, the en-passant file when a pawn
// of the side to move stands beside the pawn that has just made a double step,
// and White to move. Unrelated to the engine's own hash_key.
uint64_t polyglot_key(const Position& position);

// The legal move of the list first..last that the book's move word names, with
// castling as the king taking its rook translated to the engine's castling move;
// 0 when the word is impossible (an unused bit set, a promotion code above 4,
// from-square equal to to-square) or names no legal move of the position.
Move polyglot_move(uint16_t word, const Position& position, const MoveEntry* first, const MoveEntry* last);

// Whether a file may be used as a .bin book. The size must be a non-zero
// multiple of 16 and the keys must never decrease. Up to full_check_entries
// entries every key is compared with the one before (a sequential read: a
// fraction of a second for the largest such book); a larger book is checked on
// 4096 runs of 64 entries at its start, its end and evenly between, so disorder
// elsewhere may pass: the probe then finds fewer entries, never a wrong one,
// since every entry it uses has the exact key and a move legal in the position.
enum class PolyglotVerdict { sound, empty, bad_size, out_of_order, unreadable };
struct PolyglotCheck {
    PolyglotVerdict verdict;
    int64_t entries;       // size / 16
    int64_t disorder_at;   // out_of_order: the first entry found below the one before it
};
PolyglotCheck polyglot_check_file(FILE* file, int64_t full_check_entries = POLYGLOT_FULL_CHECK_ENTRIES);

// The open .bin book (none at first). polyglot_open takes over a file that
// polyglot_check_file found sound; polyglot_close closes it. The book is read
// by one thread at a time: the search thread, or the main thread while no
// search runs (as book.dat).
void polyglot_open(FILE* file, int64_t entries);
void polyglot_close();
bool polyglot_book_open();

// Reads the entries of the key from the open book, at most `capacity`, in file
// order; returns how many. 0 without a book or when a read fails at once.
int polyglot_entries(uint64_t key, PolyglotEntry* entries, int capacity);

// The weight of every move of the list first..last (the position's legal
// moves, as the caller generated them): the sum of the weights of its book entries. Entries of weight 0
// count only when every matching entry has weight 0; then each of their moves
// weighs 1, so that they are chosen alike. Returns the total (0: no book move).
int64_t polyglot_weights(const Position& position, const MoveEntry* first, const MoveEntry* last, int64_t* weights);

// For the console: lists at level 1 the book's moves for the position (among
// its legal moves first..last) with their weights and shares, and the entries
// skipped as impossible or not legal here. Prints nothing when no .bin book is
// open.
void list_polyglot_moves(Position& position, const MoveEntry* first, const MoveEntry* last);
