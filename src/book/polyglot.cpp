// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/polyglot.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>

#include "app/log.h"
#include "book/polyglot_keys.h"
#include "moves/notation.h"

namespace {

struct PolyglotBook {
    FILE* file = nullptr;
    int64_t entries = 0;
};
PolyglotBook polyglot_book;

uint64_t read_be(const unsigned char* bytes, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

// Kind of a piece code in the key table: black pawn 0, white pawn 1, black
// knight 2 ... white king 11. By code + 6.
constexpr int polyglot_kind[13] = {10, 8, 6, 2, 4, 0, -1, 1, 5, 3, 7, 9, 11};

// The format's row (0 = rank 1) and file of an engine square (a8 = 0).
constexpr int row_of(int square) { return 7 - square / 8; }
constexpr int file_of(int square) { return square % 8; }

// Whether the side to move has a pawn beside the pawn that has just made the
// double step over ep_square.
bool en_passant_counts(const Position& position) {
    if (position.ep_square == NO_SQUARE) return false;
    const bool white = position.side_to_move == WHITE;
    const int stepped = white ? position.ep_square + 8 : position.ep_square - 8;
    const int own_pawn = white ? PAWN : -PAWN;
    const int file = file_of(stepped);
    return (file > 0 && position.board[stepped - 1] == own_pawn) || (file < 7 && position.board[stepped + 1] == own_pawn);
}

// Engine promotion type of the format's promotion code 0-4.
constexpr int promotion_type[5] = {NO_PIECE, KNIGHT, BISHOP, ROOK, QUEEN};

constexpr int square_of(int row, int file) { return file + 8 * (7 - row); }

// One entry, read from the file itself (no stream buffer, no shared file
// position): what the file holds now.
bool read_entry(FILE* file, int64_t index, PolyglotEntry& entry) {
    unsigned char bytes[POLYGLOT_ENTRY_SIZE];
    if (pread(fileno(file), bytes, POLYGLOT_ENTRY_SIZE, static_cast<off_t>(index * POLYGLOT_ENTRY_SIZE)) !=
        POLYGLOT_ENTRY_SIZE)
        return false;
    entry = decode_polyglot_entry(bytes);
    return true;
}

// Compares the keys of entries first..first+count with each other and with
// `previous` (the last key seen before them). False on a read failure; sets
// disorder_at at the first key below its predecessor.
bool check_run(FILE* file, int64_t first, int64_t count, uint64_t& previous, int64_t& disorder_at) {
    constexpr int CHUNK = 1024;
    unsigned char bytes[CHUNK * POLYGLOT_ENTRY_SIZE];
    if (fseeko(file, static_cast<off_t>(first * POLYGLOT_ENTRY_SIZE), SEEK_SET) != 0) return false;
    for (int64_t done = 0; done < count && disorder_at < 0;) {
        const int chunk = static_cast<int>(std::min<int64_t>(CHUNK, count - done));
        if (std::fread(bytes, POLYGLOT_ENTRY_SIZE, static_cast<size_t>(chunk), file) != static_cast<size_t>(chunk))
            return false;
        for (int i = 0; i < chunk; ++i) {
            const uint64_t key = read_be(bytes + i * POLYGLOT_ENTRY_SIZE, 8);
            if (key < previous) {
                disorder_at = first + done + i;
                break;
            }
            previous = key;
        }
        done += chunk;
    }
    return true;
}

// Coordinate text of a move word whose codes are possible ("e7e8q").
void word_to_text(char* text, uint16_t word) {
    const int to = square_of((word >> 3) & 7, word & 7);
    const int from = square_of((word >> 9) & 7, (word >> 6) & 7);
    const int promotion = (word >> 12) & 7;
    text[0] = file_letter(from);
    text[1] = rank_digit(from);
    text[2] = file_letter(to);
    text[3] = rank_digit(to);
    text[4] = promotion > 0 && promotion <= 4 ? "nbrq"[promotion - 1] : '\0';
    text[5] = '\0';
}

bool word_is_possible(uint16_t word) {
    if ((word & 0x8000) != 0 || ((word >> 12) & 7) > 4) return false;
    return (word & 0x3F) != ((word >> 6) & 0x3F);
}

// Index in the list first..last of the legal move that the word names, -1 for
// none (see polyglot_move).
int move_index(uint16_t word, const Position& position, const MoveEntry* first, const MoveEntry* last) {
    if (!word_is_possible(word)) return -1;
    const int from = square_of((word >> 9) & 7, (word >> 6) & 7);
    int to = square_of((word >> 3) & 7, word & 7);
    const int promotion = promotion_type[(word >> 12) & 7];
    // Castling: the king on its home square takes its own rook in the corner.
    const bool white = position.side_to_move == WHITE;
    if (from == (white ? E1 : E8) && position.board[from] == (white ? KING : -KING)) {
        if (to == (white ? H1 : H8))
            to = white ? G1 : G8;
        else if (to == (white ? A1 : A8))
            to = white ? C1 : C8;
    }
    for (const MoveEntry* entry = first; entry != last; ++entry)
        if (move_from(entry->move) == from && move_to(entry->move) == to && move_promotion(entry->move) == promotion)
            return static_cast<int>(entry - first);
    return -1;
}

// The book's entries for a position and their weights per legal move.
struct BookMoves {
    PolyglotEntry entries[POLYGLOT_MAX_ENTRIES];
    int found;
    int64_t weights[MAX_MOVES];  // by index in the legal-move list
    bool matched[MAX_MOVES];     // some entry names the move, whatever its weight
    int64_t sum;
    int moves;                   // moves matched
};

void gather_book_moves(const Position& position, const MoveEntry* first, const MoveEntry* last, BookMoves& book) {
    const int count = static_cast<int>(last - first);
    std::fill(book.weights, book.weights + count, 0);
    std::fill(book.matched, book.matched + count, false);
    book.sum = 0;
    book.moves = 0;
    book.found = polyglot_entries(polyglot_key(position), book.entries, POLYGLOT_MAX_ENTRIES);
    for (int i = 0; i < book.found; ++i) {
        const int index = move_index(book.entries[i].move, position, first, last);
        if (index < 0) continue;
        if (!book.matched[index]) ++book.moves;
        book.matched[index] = true;
        book.weights[index] += book.entries[i].weight;
        book.sum += book.entries[i].weight;
    }
}

// The chance of the move in hundredths: by weight, or alike when every book
// move weighs 0.
int64_t share_percent(const BookMoves& book, int index) {
    if (!book.matched[index]) return 0;
    return book.sum > 0 ? book.weights[index] * 100 / book.sum : 100 / book.moves;
}

}  // namespace

PolyglotEntry decode_polyglot_entry(const unsigned char* bytes) {
    PolyglotEntry entry;
    entry.key = read_be(bytes, 8);
    entry.move = static_cast<uint16_t>(read_be(bytes + 8, 2));
    entry.weight = static_cast<uint16_t>(read_be(bytes + 10, 2));
    entry.learn = static_cast<uint32_t>(read_be(bytes + 12, 4));
    return entry;
}

uint64_t polyglot_key(const Position& position) {
    uint64_t key = 0;
    for (int square = 0; square < 64; ++square) {
        const int code = position.board[square];
        if (code == 0) continue;
        key ^= polyglot_random[64 * polyglot_kind[code + 6] + 8 * row_of(square) + file_of(square)];
    }
    constexpr int rights[4] = {WHITE_SHORT, WHITE_LONG, BLACK_SHORT, BLACK_LONG};
    for (int i = 0; i < 4; ++i)
        if (position.castling & rights[i]) key ^= polyglot_random[POLYGLOT_CASTLE_BASE + i];
    if (en_passant_counts(position)) key ^= polyglot_random[POLYGLOT_EP_BASE + file_of(position.ep_square)];
    if (position.side_to_move == WHITE) key ^= polyglot_random[POLYGLOT_TURN];
    return key;
}

Move polyglot_move(uint16_t word, const Position& position, const MoveEntry* first, const MoveEntry* last) {
    const int index = move_index(word, position, first, last);
    return index < 0 ? 0 : first[index].move;
}

PolyglotCheck polyglot_check_file(FILE* file, int64_t full_check_entries) {
    PolyglotCheck check{PolyglotVerdict::unreadable, 0, -1};
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return check;
    const int64_t size = status.st_size;
    check.entries = size / POLYGLOT_ENTRY_SIZE;
    if (size == 0) {
        check.verdict = PolyglotVerdict::empty;
        return check;
    }
    if (size % POLYGLOT_ENTRY_SIZE != 0) {
        check.verdict = PolyglotVerdict::bad_size;
        return check;
    }
    // The sample: runs at the start, at the end and spread evenly between, in
    // file order, so that their keys must also ascend from one run to the next.
    constexpr int64_t RUNS = 4096, RUN_LENGTH = 64;
    uint64_t previous = 0;
    bool read = true;
    if (check.entries <= std::max(full_check_entries, RUNS * RUN_LENGTH)) {
        read = check_run(file, 0, check.entries, previous, check.disorder_at);
    } else {
        const int64_t stride = (check.entries - RUN_LENGTH) / (RUNS - 1);
        for (int64_t run = 0; run < RUNS && read && check.disorder_at < 0; ++run) {
            const int64_t start = run == RUNS - 1 ? check.entries - RUN_LENGTH : run * stride;
            read = check_run(file, start, RUN_LENGTH, previous, check.disorder_at);
        }
    }
    if (!read) return check;
    check.verdict = check.disorder_at >= 0 ? PolyglotVerdict::out_of_order : PolyglotVerdict::sound;
    return check;
}

void polyglot_open(FILE* file, int64_t entries) {
    polyglot_close();
    polyglot_book.file = file;
    polyglot_book.entries = entries;
}

void polyglot_close() {
    if (polyglot_book.file != nullptr) std::fclose(polyglot_book.file);
    polyglot_book = PolyglotBook{};
}

bool polyglot_book_open() { return polyglot_book.file != nullptr; }

int polyglot_entries(uint64_t key, PolyglotEntry* entries, int capacity) {
    FILE* const file = polyglot_book.file;
    if (file == nullptr) return 0;
    // The first entry whose key is not below the key. The bounds hold whatever
    // the file holds, so a file that has changed since it was checked costs
    // entries, not safety.
    int64_t lo = 0, hi = polyglot_book.entries;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        PolyglotEntry entry;
        if (!read_entry(file, mid, entry)) return 0;
        if (entry.key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    int found = 0;
    PolyglotEntry entry;
    for (int64_t index = lo; found < capacity && index < polyglot_book.entries; ++index) {
        if (!read_entry(file, index, entry) || entry.key != key) break;
        entries[found++] = entry;
    }
    return found;
}

int64_t polyglot_weights(const Position& position, const MoveEntry* first, const MoveEntry* last, int64_t* weights) {
    BookMoves book;
    gather_book_moves(position, first, last, book);
    const int count = static_cast<int>(last - first);
    for (int index = 0; index < count; ++index)
        weights[index] = book.sum > 0 ? book.weights[index] : book.matched[index] ? 1 : 0;
    return book.sum > 0 ? book.sum : book.moves;
}

void list_polyglot_moves(Position& position, const MoveEntry* first, const MoveEntry* last) {
    if (!polyglot_book_open()) return;
    BookMoves book;
    gather_book_moves(position, first, last, book);

    // The book's moves, heaviest first (list order among equals).
    int order[MAX_MOVES];
    int moves = 0;
    for (int index = 0; index < last - first; ++index)
        if (book.matched[index]) order[moves++] = index;
    std::stable_sort(order, order + moves, [&](int a, int b) { return book.weights[a] > book.weights[b]; });
    EngineLogf(1, "book moves: %d\n", moves);
    for (int i = 0; i < moves; ++i) {
        char san[SAN_SIZE];
        move_to_san(san, first[order[i]].move, position);
        EngineLogf(1, "  %-7s weight %6lld  %3lld%%\n", san, static_cast<long long>(book.weights[order[i]]),
                   static_cast<long long>(share_percent(book, order[i])));
    }
    for (int e = 0; e < book.found; ++e) {
        const uint16_t word = book.entries[e].move;
        if (!word_is_possible(word)) {
            EngineLogf(1, "  skipped move word 0x%04x: impossible\n", word);
        } else if (move_index(word, position, first, last) < 0) {
            char text[6];
            word_to_text(text, word);
            EngineLogf(1, "  skipped %s: not legal here\n", text);
        }
    }
}
