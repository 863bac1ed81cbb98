#include "book/book.h"

#include <cstring>

#include "app/log.h"
#include "board/make_move.h"
#include "board/zobrist.h"
#include "engine/game_state.h"
#include "moves/notation.h"

namespace {

uint64_t read_le(const unsigned char* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

void write_le(unsigned char* bytes, uint64_t value, int count) {
    for (int i = 0; i < count; ++i, value >>= 8) bytes[i] = static_cast<unsigned char>(value & 0xFF);
}

// The record count at the start of the file; false when it cannot be read.
bool read_count(FILE* file, int32_t& count) {
    unsigned char bytes[4];
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(bytes, 1, 4, file) != 4) return false;
    count = static_cast<int32_t>(static_cast<uint32_t>(read_le(bytes, 4)));
    return true;
}

}  // namespace

void encode_book_entry(const BookEntry& entry, unsigned char* bytes) {
    write_le(bytes, entry.key, 8);
    std::memcpy(bytes + 8, entry.reserved, 20);
    write_le(bytes + 28, static_cast<uint32_t>(entry.frequency), 4);
}

BookEntry decode_book_entry(const unsigned char* bytes) {
    BookEntry entry;
    entry.key = read_le(bytes, 8);
    std::memcpy(entry.reserved, bytes + 8, 20);
    entry.frequency = static_cast<int32_t>(static_cast<uint32_t>(read_le(bytes + 28, 4)));
    return entry;
}

BookEntry new_book_entry(uint64_t key) {
    BookEntry entry{};
    entry.key = key;
    entry.reserved[13 - 8] = 1;
    entry.frequency = 1;
    return entry;
}

bool book_file_is_sound(FILE* file) {
    int32_t count = 0;
    if (!read_count(file, count) || count < 0) return false;
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file);
    return size == 4 + static_cast<long>(BOOK_RECORD_SIZE) * count;
}

void open_book_file() {
    FILE* file = std::fopen("book.dat", "r+b");
    if (file == nullptr) file = std::fopen("book.dat", "rb");  // a read-only book still plays
    if (file == nullptr) {
        EngineLogf(0, "opening book %s NOT found.\n", "book.dat");
    } else if (!book_file_is_sound(file)) {
        std::fclose(file);
        file = nullptr;
        EngineLogf(0, "opening book %s is damaged (its size does not match its record count); playing without a book.\n",
                   "book.dat");
    }
    game.book_file = file;
}

BookEntry book_lookup(const Position& position) {
    BookEntry not_found{};
    FILE* file = game.book_file;
    int32_t count = 0;
    if (file == nullptr || !read_count(file, count) || count <= 0) return not_found;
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
        if (lo == hi) return not_found;
        if (entry.key < position.hash_key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
}

MoveEntry* probe_book(Position& position, MoveEntry* first, MoveEntry* last) {
    if (game.book_file == nullptr) return nullptr;
    int32_t weight[MAX_MOVES];
    int64_t sum = 0;  // wide: frequencies are trusted only to be 32-bit numbers
    for (MoveEntry* entry = first; entry != last; ++entry) {
        const size_t index = static_cast<size_t>(entry - first);
        weight[index] = 0;
        make_move(position, entry->move);
        const BookEntry found = book_lookup(position);
        if (found.key != 0 && found.frequency >= BOOK_MIN_FREQUENCY) {
            weight[index] = found.frequency;
            sum += found.frequency;
        }
        Unmake(position);
    }
    if (sum == 0) return nullptr;

    int64_t r = static_cast<int64_t>(random32() % static_cast<uint64_t>(sum));
    MoveEntry* chosen = nullptr;
    int32_t chosen_weight = 0;
    for (MoveEntry* entry = first; entry != last; ++entry) {
        const int32_t w = weight[entry - first];
        if (w == 0) continue;
        if (r < w) {
            chosen = entry;
            chosen_weight = w;
            break;
        }
        r -= w;
    }
    if (chosen != nullptr && game.ics_mode.load()) {
        char san[SAN_SIZE];
        move_to_san(san, chosen->move, position);
        print_stdout(game.opponent_is_computer.load() ? "tellics kibitz " : "tellics whisper ");
        print_stdoutf("book move: %s, freq=%d (%d%%)\n", san, chosen_weight,
                      static_cast<int>(static_cast<int64_t>(chosen_weight) * 100 / sum));
    }
    return chosen;
}
