// SPDX-License-Identifier: GPL-3.0-or-later
// The PGN reader and book builder on arbitrary text, with a small record list:
// the build ends, game_position is the starting position again, and the book it
// writes is sound, sorted, free of repeated and zero keys, and every record in
// it is found by a lookup.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "book/book.h"
#include "book/book_builder.h"
#include "engine/game_state.h"
#include "fuzz_support.h"

namespace {

constexpr int32_t LIST_CAPACITY = 64;

std::vector<unsigned char> file_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_init(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        FILE* pgn = std::fopen("games.pgn", "wb");
        fuzz_check(pgn != nullptr, "the PGN file can be written");
        std::fwrite(data, 1, size, pgn);
        std::fclose(pgn);
    }
    build_book("games.pgn", LIST_CAPACITY);

    Position start;
    settspos(start, START_FEN);
    fuzz_check_same(game.game_position, start, "the builder leaves the starting position");
    fuzz_check(game.book_file != nullptr && book_file_is_sound(game.book_file), "the new book is open and sound");

    const std::vector<unsigned char> book = file_bytes("book.dat");
    fuzz_check(book.size() >= 4 && (book.size() - 4) % BOOK_RECORD_SIZE == 0, "the book has whole records");
    const size_t count = (book.size() - 4) / BOOK_RECORD_SIZE;
    fuzz_check(count <= static_cast<size_t>(LIST_CAPACITY), "no more records than the list holds");
    int64_t frequencies = 0;
    uint64_t previous = 0;
    for (size_t i = 0; i < count; ++i) {
        const BookEntry entry = decode_book_entry(&book[4 + i * BOOK_RECORD_SIZE]);
        fuzz_check(entry.key != 0 && (i == 0 || entry.key > previous), "keys are non-zero, sorted and distinct");
        fuzz_check(entry.frequency >= 1, "every record counts at least once");
        const BookEntry fresh = new_book_entry(entry.key);
        fuzz_check(std::equal(entry.reserved, entry.reserved + 20, fresh.reserved), "reserved bytes as written");
        frequencies += entry.frequency;
        previous = entry.key;
        Position probe = start;
        probe.hash_key = entry.key;
        const BookEntry found = book_lookup(probe);
        fuzz_check(found.key == entry.key && found.frequency == entry.frequency, "a lookup finds every record");
    }
    fuzz_check(frequencies <= LIST_CAPACITY, "the counts add up to at most the records listed");
    return 0;
}
