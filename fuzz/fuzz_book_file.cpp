// SPDX-License-Identifier: GPL-3.0-or-later
// The book loader and lookups on arbitrary bytes as "book.dat": a damaged file
// is refused at start-up; a sound one answers lookups (a sorted one finds each
// of its records); probing never leaves the legal moves or changes the position,
// even on a file damaged after it was opened.
#include <cstdio>
#include <iterator>

#include "board/make_move.h"
#include "book/book.h"
#include "engine/game_state.h"
#include "fuzz_support.h"
#include "moves/movegen.h"

namespace {

constexpr const char* probe_fens[] = {
    START_FEN,
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
    "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1",
};

// Lookups and probes on every probe position; the position must come back as
// it was and a chosen move must be one of the listed ones.
void probe_all() {
    for (const char* fen : probe_fens) {
        Position position;
        settspos(position, fen);
        const Position before = position;
        const BookEntry found = book_lookup(position);
        fuzz_check(found.key == 0 || found.key == position.hash_key, "a lookup finds only its own key");
        ply_moves[1] = generate_legal_moves(ply_moves[0], position);
        const MoveEntry* chosen = probe_book(position, ply_moves[0], ply_moves[1]);
        fuzz_check(chosen == nullptr || (chosen >= ply_moves[0] && chosen < ply_moves[1]),
                   "a book move is one of the legal moves");
        fuzz_check_same(position, before, "probing leaves the position as it was");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_init(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    close_book();
    {
        FILE* file = std::fopen("book.dat", "wb");
        fuzz_check(file != nullptr, "book.dat can be written");
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    // A reserved byte of the first record, never read by the engine, picks
    // whether the choice is announced to a chess server.
    game.ics_mode = size > 13 && (data[13] & 2) != 0;
    game.opponent_is_computer = size > 13 && (data[13] & 4) != 0;

    open_book_file();
    if (game.book_file != nullptr) {
        fuzz_check(size >= 4, "a book without its count is refused");
        const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                                                   static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24);
        fuzz_check(count >= 0 && size == 4 + static_cast<size_t>(count) * BOOK_RECORD_SIZE,
                   "only a book of whole records is opened");
        bool sorted = true;
        for (int32_t i = 1; i < count && sorted; ++i)
            sorted = decode_book_entry(data + 4 + (i - 1) * BOOK_RECORD_SIZE).key <
                     decode_book_entry(data + 4 + i * BOOK_RECORD_SIZE).key;
        for (int32_t i = 0; sorted && i < count; ++i) {
            const BookEntry entry = decode_book_entry(data + 4 + i * BOOK_RECORD_SIZE);
            if (entry.key == 0) continue;
            Position position;
            settspos(position, START_FEN);
            position.hash_key = entry.key;
            const BookEntry found = book_lookup(position);
            fuzz_check(found.key == entry.key && found.frequency == entry.frequency, "a sorted book finds its records");
        }
        probe_all();
    }
    // A file damaged after it was opened must not hurt either.
    close_book();
    game.book_file = std::fopen("book.dat", "rb");
    fuzz_check(game.book_file != nullptr, "book.dat opens again");
    probe_all();
    close_book();
    game.ics_mode = 0;
    game.opponent_is_computer = 0;
    return 0;
}
