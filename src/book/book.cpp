// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/book.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "app/log.h"
#include "board/make_move.h"
#include "board/zobrist.h"
#include "book/polyglot.h"
#include "engine/game_state.h"
#include "moves/notation.h"

namespace {

// Builds the number from the last byte backwards, so the bytes are read little-endian: bytes 01 02
// give 0x0201.
uint64_t read_le(const unsigned char* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// Stores the low count bytes of value, least significant first, as read_le expects; any higher
// bytes are dropped.
void write_le(unsigned char* bytes, uint64_t value, int count) {
    for (int i = 0; i < count; ++i, value >>= 8) bytes[i] = static_cast<unsigned char>(value & 0xFF);
}

// The record count at the start of the file; false when it cannot be read.
bool read_count(FILE* file, int32_t& count) {
    unsigned char bytes[4];
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(bytes, 1, 4, file) != 4) return false;
    // The count is an unsigned 32-bit field on disk. A value of 2^31 or more becomes negative
    // here, which book_file_is_sound rejects and book_lookup treats as an empty book.
    count = static_cast<int32_t>(static_cast<uint32_t>(read_le(bytes, 4)));
    return true;
}

// Read and update, as the design has it; a read-only book still plays.
FILE* open_book_for_reading(const char* path) {
    FILE* file = std::fopen(path, "r+b");
    if (file == nullptr) file = std::fopen(path, "rb");
    return file;
}

// "opening book NAME" and the rest of the message, in one write when it fits
// (a UCI interface gets it as one line); the name goes whole, whatever its
// length.
void book_message(int level, const char* path, const char* rest) {
    char text[4400];
    // The 16 covers the 13-character "opening book " prefix and the terminating null with room to
    // spare. A longer text goes out in three writes, so the path is never cut.
    if (std::strlen(path) + std::strlen(rest) + 16 < sizeof text) {
        std::snprintf(text, sizeof text, "opening book %s%s", path, rest);
        EngineLog(level, text);
        return;
    }
    EngineLog(level, "opening book ");
    EngineLog(level, path);
    EngineLog(level, rest);
}

// The book file last named: "book.dat" or the one of book= or the interface.
char named_book[4400] = "book.dat";

// Truncates to the buffer, so an overlong name is cut in named_book even though book_message still
// logs it whole.
void remember_book_name(const char* path) { std::snprintf(named_book, sizeof named_book, "%s", path); }

// The weight of each move of the list: the frequency of the position it leads
// to, when that is at least BOOK_MIN_FREQUENCY. Returns the sum.
int64_t book_dat_weights(Position& position, const MoveEntry* first, const MoveEntry* last, int64_t* weight) {
    int64_t sum = 0;  // wide: frequencies are trusted only to be 32-bit numbers
    for (const MoveEntry* entry = first; entry != last; ++entry) {
        const size_t index = static_cast<size_t>(entry - first);
        weight[index] = 0;
        // Each move is made and then unmade, so that book_lookup sees the child position's
        // hash_key and the position is back as it was after each pass.
        make_move(position, entry->move);
        const BookEntry found = book_lookup(position);
        // A key of 0 is the empty not-found entry. A child below BOOK_MIN_FREQUENCY keeps weight 0
        // and can never be chosen.
        if (found.key != 0 && found.frequency >= BOOK_MIN_FREQUENCY) {
            weight[index] = found.frequency;
            sum += found.frequency;
        }
        Unmake(position);
    }
    return sum;
}

// Takes a sound .bin book into use, or refuses it with its reason.
void select_polyglot_book(const char* path, FILE* file) {
    // Only the sound verdict keeps the file, handing it to polyglot_open. Every other verdict logs
    // its reason and falls through to the fclose below.
    const PolyglotCheck check = polyglot_check_file(file);
    char text[160];
    switch (check.verdict) {
    case PolyglotVerdict::sound:
        polyglot_open(file, check.entries);
        std::snprintf(text, sizeof text, ": .bin book, %lld entries.\n", static_cast<long long>(check.entries));
        book_message(1, path, text);
        return;
    case PolyglotVerdict::empty:
        book_message(LOG_NOTICE, path, " is empty; playing without a book.\n");
        break;
    case PolyglotVerdict::out_of_order:
        std::snprintf(text, sizeof text,
                      " is not a usable .bin book: its keys are out of order at entry %lld; playing without a book.\n",
                      static_cast<long long>(check.disorder_at));
        book_message(LOG_NOTICE, path, text);
        break;
    case PolyglotVerdict::bad_size:
    case PolyglotVerdict::unreadable:
        book_message(LOG_NOTICE, path, " cannot be read (a read failed); playing without a book.\n");
        break;
    }
    std::fclose(file);
}

}  // namespace

// Lays out one record as 8 key bytes, 20 reserved bytes copied unchanged and a 4-byte frequency,
// all little-endian, 32 bytes in all.
void encode_book_entry(const BookEntry& entry, unsigned char* bytes) {
    write_le(bytes, entry.key, 8);
    std::memcpy(bytes + 8, entry.reserved, 20);
    write_le(bytes + 28, static_cast<uint32_t>(entry.frequency), 4);
}

BookEntry decode_book_entry(const unsigned char* bytes) {
    BookEntry entry;
    entry.key = read_le(bytes, 8);
    std::memcpy(entry.reserved, bytes + 8, 20);
    // The frequency is unsigned on disk; a value of 2^31 or more reads back negative.
    entry.frequency = static_cast<int32_t>(static_cast<uint32_t>(read_le(bytes + 28, 4)));
    return entry;
}

// The reserved bytes start as zeros except the one set to 1, and the frequency starts at 1.
BookEntry new_book_entry(uint64_t key) {
    BookEntry entry{};
    entry.key = key;
    entry.reserved[13 - 8] = 1;
    entry.frequency = 1;
    return entry;
}

// Sound means a non-negative header count and a file of exactly 4 bytes plus one record per count:
// 10 records need 4 + 32 * 10 = 324 bytes. The file is left positioned at its end.
bool book_file_is_sound(FILE* file) {
    int32_t count = 0;
    if (!read_count(file, count) || count < 0) return false;
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file);
    return size == 4 + static_cast<long>(BOOK_RECORD_SIZE) * count;
}

const char* book_name() { return named_book; }

// A missing or damaged book.dat leaves game.book_file null, so every lookup finds nothing. Unlike
// select_book, this function never tries the .bin format.
void open_book_file() {
    remember_book_name("book.dat");
    FILE* file = std::fopen("book.dat", "r+b");
    if (file == nullptr) file = std::fopen("book.dat", "rb");  // a read-only book still plays
    if (file == nullptr) {
        EngineLogf(LOG_NOTICE, "opening book %s NOT found.\n", "book.dat");
    } else if (!book_file_is_sound(file)) {
        std::fclose(file);
        file = nullptr;
        EngineLogf(LOG_NOTICE, "opening book %s is damaged (its size does not match its record count); playing without a book.\n",
                   "book.dat");
    }
    game.book_file = file;
}

bool book_is_open() { return game.book_file != nullptr || polyglot_book_open(); }

// Closes both formats, so select_book starts from no book whatever was open before.
void close_book() {
    if (game.book_file != nullptr) std::fclose(game.book_file);
    game.book_file = nullptr;
    polyglot_close();
}

void select_book(const char* path) {
    close_book();
    // A null path is remembered as the empty name.
    remember_book_name(path == nullptr ? "" : path);
    if (path == nullptr || path[0] == '\0') {
        EngineLog(LOG_NOTICE, "Error (no book file named); playing without a book.\n");
        return;
    }
    FILE* file = open_book_for_reading(path);
    if (file == nullptr) {
        // errno from the failed fopen tells a missing file apart from other failures.
        if (errno == ENOENT) {
            book_message(LOG_NOTICE, path, " NOT found.\n");
        } else {
            char text[160];
            std::snprintf(text, sizeof text, " cannot be read (%s); playing without a book.\n", std::strerror(errno));
            book_message(LOG_NOTICE, path, text);
        }
        return;
    }
    struct stat status;
    // Directories and devices are refused before their size is used to pick a format.
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
        std::fclose(file);
        book_message(LOG_NOTICE, path, " cannot be read (not a regular file); playing without a book.\n");
        return;
    }
    // A book.dat size, 4 bytes plus a multiple of 32, is never a multiple of 16, so the size alone
    // decides which format is tried.
    if (status.st_size % POLYGLOT_ENTRY_SIZE == 0) {
        select_polyglot_book(path, file);
        return;
    }
    if (!book_file_is_sound(file)) {
        std::fclose(file);
        book_message(LOG_NOTICE, path,
                     " is damaged: its size fits neither a .bin book (a multiple of 16 bytes) nor book.dat"
                     " (4 bytes and 32 per record); playing without a book.\n");
        return;
    }
    game.book_file = file;
    char text[160];
    std::snprintf(text, sizeof text, ": book.dat format, %lld positions.\n",
                  static_cast<long long>((status.st_size - 4) / BOOK_RECORD_SIZE));
    book_message(1, path, text);
}

BookEntry book_lookup(const Position& position) {
    BookEntry not_found{};
    FILE* file = game.book_file;
    int32_t count = 0;
    // The count is read again on each lookup. No file, a failed read or a count of zero or less
    // finds nothing.
    if (file == nullptr || !read_count(file, count) || count <= 0) return not_found;
    // A binary search over records sorted by ascending key. lo and hi are 64-bit, so the offsets
    // below cannot overflow int.
    int64_t lo = 0, hi = static_cast<int64_t>(count) - 1;
    for (;;) {
        if (lo > hi) return not_found;
        const int64_t mid = lo + (hi - lo) / 2;
        unsigned char bytes[BOOK_RECORD_SIZE];
        if (std::fseek(file, static_cast<long>(4 + BOOK_RECORD_SIZE * mid), SEEK_SET) != 0 ||
            std::fread(bytes, 1, BOOK_RECORD_SIZE, file) != BOOK_RECORD_SIZE)
            return not_found;
        const BookEntry entry = decode_book_entry(bytes);
        if (entry.key == position.hash_key) return entry;
        // When the range is down to one record and it does not match, the key is absent.
        if (lo == hi) return not_found;
        if (entry.key < position.hash_key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
}

MoveEntry* probe_book(Position& position, MoveEntry* first, MoveEntry* last) {
    // Holds one slot per move of the list, so the list must hold at most MAX_MOVES moves.
    int64_t weight[MAX_MOVES];
    int64_t sum = 0;
    if (position.chess960) return nullptr;  // the books hold standard chess only
    // A .bin book is asked first; book.dat is asked only when no .bin book is open.
    if (polyglot_book_open())
        sum = polyglot_weights(position, first, last, weight);
    else if (game.book_file != nullptr)
        sum = book_dat_weights(position, first, last, weight);
    // No positive weight, or an empty list, means there is no book move.
    if (sum == 0) return nullptr;

    // r falls in 0..sum-1, and each move owns a run of r values as long as its weight. With
    // weights 3 and 5 (sum 8), r from 0 to 2 picks the first move and r from 3 to 7 picks the
    // second.
    int64_t r = static_cast<int64_t>(random32() % static_cast<uint64_t>(sum));
    MoveEntry* chosen = nullptr;
    int64_t chosen_weight = 0;
    for (MoveEntry* entry = first; entry != last; ++entry) {
        const int64_t w = weight[entry - first];
        if (w == 0) continue;
        if (r < w) {
            chosen = entry;
            chosen_weight = w;
            break;
        }
        r -= w;
    }
    // In ICS mode the choice is announced: a kibitz against a computer opponent, a whisper
    // otherwise. The percentage is the move's share of the summed weight, truncated.
    if (chosen != nullptr && game.ics_mode.load()) {
        char san[SAN_SIZE];
        move_to_san(san, chosen->move, position);
        print_stdout(game.opponent_is_computer.load() ? "tellics kibitz " : "tellics whisper ");
        print_stdoutf("book move: %s, freq=%d (%d%%)\n", san, static_cast<int>(chosen_weight),
                      static_cast<int>(chosen_weight * 100 / sum));
    }
    return chosen;
}
