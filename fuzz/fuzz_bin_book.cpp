// SPDX-License-Identifier: GPL-3.0-or-later
// .bin books from arbitrary bytes, named as book= names them. A file is taken
// exactly when it is whole 16-byte entries in key order; probing and the
// console listing never leave the legal moves, never choose a move the book
// does not name for the position, and leave the position as it was, also on a
// file damaged after it was opened.
//
// So that entries meet real positions, an entry whose first byte has its top
// bit set gets the key of one of the probe positions (chosen by that byte), and
// when the first byte of the input is odd the entries are sorted by key.
#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <vector>

#include "book/book.h"
#include "book/polyglot.h"
#include "engine/game_state.h"
#include "fuzz_support.h"
#include "moves/movegen.h"

namespace {

constexpr const char* probe_fens[] = {
    START_FEN,
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1",
    "r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R b KQkq - 0 1",
    "1n2k3/P6P/8/8/8/8/p6p/1N2K3 w - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
    "r3k3/8/8/8/8/8/8/4K3 b q - 0 1",
};
constexpr size_t PROBE_COUNT = std::size(probe_fens);

uint64_t read_key(const unsigned char* bytes) {
    uint64_t key = 0;
    for (int i = 0; i < 8; ++i) key = key << 8 | bytes[i];
    return key;
}

// Probes every position; checks the choice against the entries of the file.
// A file out of order (damaged after it was opened) may hide entries from the
// probe, so then only the move's being named is checked.
void probe_all(const std::vector<unsigned char>& file, bool in_order) {
    for (const char* fen : probe_fens) {
        Position position;
        settspos(position, fen);
        const Position before = position;
        ply_moves[1] = generate_legal_moves(ply_moves[0], position);
        const MoveEntry* chosen = probe_book(position, ply_moves[0], ply_moves[1]);
        list_polyglot_moves(position, ply_moves[0], ply_moves[1]);
        fuzz_check_same(position, before, "probing leaves the position as it was");
        if (chosen == nullptr) continue;
        fuzz_check(chosen >= ply_moves[0] && chosen < ply_moves[1], "a book move is one of the legal moves");
        if (!polyglot_book_open()) continue;
        // The file may have changed since it was opened: a named move is only
        // required while the bytes are those the test wrote.
        const uint64_t key = polyglot_key(position);
        bool named = false, heavy = false, heavy_chosen = false;
        int of_key = 0;
        for (size_t at = 0; at + POLYGLOT_ENTRY_SIZE <= file.size(); at += POLYGLOT_ENTRY_SIZE) {
            const PolyglotEntry entry = decode_polyglot_entry(&file[at]);
            if (entry.key != key || of_key++ >= POLYGLOT_MAX_ENTRIES) continue;  // a probe reads no more
            const Move move = polyglot_move(entry.move, position, ply_moves[0], ply_moves[1]);
            if (move == 0) continue;
            named |= move == chosen->move;
            heavy |= entry.weight > 0;
            heavy_chosen |= move == chosen->move && entry.weight > 0;
        }
        fuzz_check(named, "the chosen move is named by an entry of the position");
        fuzz_check(!in_order || !heavy || heavy_chosen, "a move of weight 0 is chosen only when all weigh 0");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_init(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::array<uint64_t, PROBE_COUNT> probe_keys = [] {
        std::array<uint64_t, PROBE_COUNT> keys{};
        for (size_t i = 0; i < PROBE_COUNT; ++i) {
            Position position;
            settspos(position, probe_fens[i]);
            keys[i] = polyglot_key(position);
        }
        return keys;
    }();

    std::vector<unsigned char> bytes(data, data + size);
    const size_t whole = size / POLYGLOT_ENTRY_SIZE;
    for (size_t i = 0; i < whole; ++i) {
        unsigned char* entry = &bytes[i * POLYGLOT_ENTRY_SIZE];
        if ((entry[0] & 0x80) == 0) continue;
        const uint64_t key = probe_keys[entry[0] % PROBE_COUNT];
        for (int b = 0; b < 8; ++b) entry[b] = static_cast<unsigned char>(key >> (56 - 8 * b));
    }
    if (size > 0 && (data[0] & 1) != 0) {
        std::vector<std::array<unsigned char, POLYGLOT_ENTRY_SIZE>> entries(whole);
        for (size_t i = 0; i < whole; ++i) std::copy_n(&bytes[i * POLYGLOT_ENTRY_SIZE], POLYGLOT_ENTRY_SIZE, entries[i].begin());
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return read_key(a.data()) < read_key(b.data()); });
        for (size_t i = 0; i < whole; ++i) std::copy_n(entries[i].begin(), POLYGLOT_ENTRY_SIZE, &bytes[i * POLYGLOT_ENTRY_SIZE]);
    }
    {
        FILE* file = std::fopen("book.bin", "wb");
        fuzz_check(file != nullptr, "book.bin can be written");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    select_book("book.bin");
    if (size % POLYGLOT_ENTRY_SIZE == 0) {
        bool sorted = size > 0;
        for (size_t i = 1; i < whole && sorted; ++i)
            sorted = read_key(&bytes[(i - 1) * POLYGLOT_ENTRY_SIZE]) <= read_key(&bytes[i * POLYGLOT_ENTRY_SIZE]);
        fuzz_check(polyglot_book_open() == sorted, "a .bin book is taken exactly when it is whole and in key order");
        fuzz_check(game.book_file == nullptr, "a multiple of 16 bytes is never read as book.dat");
    } else {
        fuzz_check(!polyglot_book_open(), "a size that is not a multiple of 16 is no .bin book");
    }
    probe_all(bytes, true);

    // The same file damaged under the open book: entries reversed, then cut.
    if (polyglot_book_open() && whole > 1) {
        std::vector<unsigned char> reversed(bytes.size());
        for (size_t i = 0; i < whole; ++i)
            std::copy_n(&bytes[i * POLYGLOT_ENTRY_SIZE], POLYGLOT_ENTRY_SIZE,
                        &reversed[(whole - 1 - i) * POLYGLOT_ENTRY_SIZE]);
        FILE* file = std::fopen("book.bin", "r+b");
        fuzz_check(file != nullptr, "book.bin opens for writing");
        std::fwrite(reversed.data(), 1, reversed.size(), file);
        std::fclose(file);
        probe_all(reversed, false);
        file = std::fopen("book.bin", "wb");  // cut to nothing
        fuzz_check(file != nullptr, "book.bin can be cut");
        std::fclose(file);
        probe_all({}, false);
    }
    close_book();
    return 0;
}
