// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/book_builder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/log.h"
#include "board/make_move.h"
#include "book/book.h"
#include "engine/game_state.h"
#include "moves/notation.h"

namespace {

constexpr const char* BOOK_NAME = "book.dat";
// The new book is written beside the old one and renamed over it, so a failed
// write never costs the book already there.
constexpr const char* BOOK_TEMP_NAME = "book.dat.tmp";

// Characters of a token kept from its first letter on. parse_move reads fewer
// than this, so a longer token's tail cannot change what it parses to.
constexpr int TOKEN_KEEP = 255;

// The PGN file, read a block at a time. The reader never holds more than one
// token, so lines of any length cost no memory.
struct PgnReader {
    FILE* file = nullptr;
    size_t size = 0;
    size_t next = 0;
    unsigned char block[65536];
};

int pgn_getc(PgnReader& reader) {
    if (reader.next == reader.size) {
        reader.size = std::fread(reader.block, 1, sizeof reader.block, reader.file);
        reader.next = 0;
        if (reader.size == 0) return EOF;
    }
    return reader.block[reader.next++];
}

// Consumes the line whose first character has been read; false when the file
// ended before a line end.
bool skip_rest_of_line(PgnReader& reader, int c) {
    while (c != '\n') {
        if (c == EOF) return false;
        c = pgn_getc(reader);
    }
    return true;
}

// One movetext token as the builder sees it: cut at its first carriage return,
// the characters before its first letter dropped (move numbers, results,
// comment and variation brackets, numeric annotations).
struct PgnToken {
    char text[TOKEN_KEEP + 1];
    int length = 0;
    bool started = false;  // a letter has been seen
    bool cut = false;      // a carriage return has been seen
};

constexpr bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_blank(int c) { return c == ' ' || c == '\t'; }

void token_add(PgnToken& token, int c) {
    if (token.cut) return;
    if (c == '\r') {
        token.cut = true;
        return;
    }
    if (!token.started) {
        if (!is_letter(c)) return;
        token.started = true;
    }
    if (token.length < TOKEN_KEEP) token.text[token.length++] = static_cast<char>(c);
}

struct BookBuild {
    BookEntry* list = nullptr;
    int32_t capacity = 0;
    int32_t used = 0;
    int64_t games = 0;
    int64_t positions = 0;     // every move played, in all plies
    bool full_reported = false;
    bool game_cut = false;     // this game has filled the game history
};

// Plays the token on game_position when it is a legal move there, and records
// the position reached within the first plies of the game.
void play_token(BookBuild& build, PgnToken& token) {
    if (token.length == 0) return;
    token.text[token.length] = '\0';
    Position& position = game.game_position;
    if (!history_has_room(position)) {
        // A file can hold endless legal moves; the history has a fixed size.
        if (!build.game_cut) {
            EngineLogf(1, "\ngame %" PRId64 " is longer than %d plies; its further moves are not played\n", build.games,
                       MAX_GAME_PLIES);
            build.game_cut = true;
        }
        return;
    }
    const Move move = parse_move(token.text, position).move;
    if (move == 0) return;
    make_move(position, move);
    ++build.positions;
    if (position.ply_count > BOOK_PLY_LIMIT) return;
    if (build.used < build.capacity) {
        build.list[build.used++] = new_book_entry(position.hash_key);
    } else if (!build.full_reported) {
        EngineLogf(1, "\nbook entry list full after %" PRId64 " games; further positions are not recorded\n",
                   build.games);
        build.full_reported = true;
    }
}

enum class GameEnd { game_ended, stop };

// The movetext of one game, line by line: a blank line ends the game, the end of
// the file ends the reading. Tokens end at blanks, tabs and the line end.
GameEnd read_game_moves(PgnReader& reader, BookBuild& build) {
    for (;;) {
        int c = pgn_getc(reader);
        if (c == EOF) return GameEnd::stop;
        if (c == '\r' || c == '\n') {
            skip_rest_of_line(reader, c);
            return GameEnd::game_ended;
        }
        PgnToken token;
        for (; c != '\n' && c != EOF; c = pgn_getc(reader)) {
            if (is_blank(c)) {
                play_token(build, token);
                token = PgnToken{};
            } else {
                token_add(token, c);
            }
        }
        play_token(build, token);
        if (c == EOF) return GameEnd::stop;  // a last line without a line end
    }
}

// Reads the tag lines (those beginning with '[') and the first line after them,
// which is dropped: in a well-formed file the blank line before the movetext.
// False at the end of the file.
bool skip_tag_section(PgnReader& reader) {
    for (;;) {
        const int first = pgn_getc(reader);
        if (first == EOF) return false;
        skip_rest_of_line(reader, first);
        if (first != '[') return true;
    }
}

void read_games(PgnReader& reader, BookBuild& build) {
    for (;;) {
        settspos(game.game_position, START_FEN);
        build.game_cut = false;
        if (!skip_tag_section(reader)) return;
        ++build.games;
        if (read_game_moves(reader, build) == GameEnd::stop) return;
        if (build.games % 100 == 0) EngineLog(1, ".");
    }
}

// Keeps the first record of each run of equal keys, with the run's length as its
// frequency; the others get key 0. Returns how many were tagged.
int32_t tag_duplicates(BookEntry* list, int32_t used) {
    int32_t tagged = 0;
    int32_t first = 0;
    while (first < used) {
        int32_t next = first + 1;
        if (list[first].key != 0) {
            for (; next < used && list[next].key == list[first].key; ++next) {
                ++list[first].frequency;
                list[next].key = 0;
                ++tagged;
            }
        }
        first = next;
    }
    return tagged;
}

bool write_all(FILE* file, const unsigned char* bytes, size_t count) {
    return std::fwrite(bytes, 1, count, file) == count;
}

// The records whose key is not 0, after their count, in list order.
bool write_records(FILE* file, const BookEntry* list, int32_t used) {
    int32_t count = 0;
    for (int32_t i = 0; i < used; ++i) count += list[i].key != 0;
    const uint32_t raw = static_cast<uint32_t>(count);
    const unsigned char head[4] = {static_cast<unsigned char>(raw), static_cast<unsigned char>(raw >> 8),
                                   static_cast<unsigned char>(raw >> 16), static_cast<unsigned char>(raw >> 24)};
    if (!write_all(file, head, sizeof head)) return false;
    constexpr int CHUNK_RECORDS = 1024;
    unsigned char chunk[CHUNK_RECORDS * BOOK_RECORD_SIZE];
    int filled = 0;
    for (int32_t i = 0; i < used; ++i) {
        if (list[i].key == 0) continue;
        encode_book_entry(list[i], chunk + filled * BOOK_RECORD_SIZE);
        if (++filled == CHUNK_RECORDS) {
            if (!write_all(file, chunk, sizeof chunk)) return false;
            filled = 0;
        }
    }
    return write_all(file, chunk, static_cast<size_t>(filled) * BOOK_RECORD_SIZE);
}

void report_write_failure(const char* what, int error) {
    print_stdout("failed.\n");
    EngineLogf(1, "couldn't %s %s (%s); the old book is kept.\n", what, BOOK_TEMP_NAME, std::strerror(error));
}

// Opens the book just written as book_file.
void reopen_book_file() {
    FILE* file = std::fopen(BOOK_NAME, "r+b");
    if (file == nullptr) file = std::fopen(BOOK_NAME, "rb");
    if (file != nullptr && !book_file_is_sound(file)) {
        std::fclose(file);
        file = nullptr;
    }
    if (file == nullptr) EngineLogf(1, "couldn't open the new %s; playing without a book.\n", BOOK_NAME);
    game.book_file = file;
}

// Writes the new book beside the old one and renames it into place. On failure
// the old book and its open handle stay as they were.
bool write_book_file(const BookEntry* list, int32_t used) {
    FILE* file = std::fopen(BOOK_TEMP_NAME, "wb");
    if (file == nullptr) {
        report_write_failure("create", errno);
        return false;
    }
    bool written = write_records(file, list, used) && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    int error = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        std::remove(BOOK_TEMP_NAME);
        report_write_failure("write", error);
        return false;
    }
    if (std::rename(BOOK_TEMP_NAME, BOOK_NAME) != 0) {
        error = errno;
        std::remove(BOOK_TEMP_NAME);
        report_write_failure("rename", error);
        return false;
    }
    // The old handle still reads the replaced file; let it go (and any other
    // book: the new book.dat is the book from now on).
    close_book();
    reopen_book_file();
    return true;
}

// A directory opens like a file but reads nothing; refuse it as unreadable.
FILE* open_pgn_file(const char* path) {
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) return nullptr;
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

}  // namespace

void build_book(const char* path) { build_book(path, BOOK_LIST_CAPACITY); }

void build_book(const char* path, int32_t capacity) {
    FILE* pgn = open_pgn_file(path);
    if (pgn == nullptr) {
        EngineLog(1, "couldn't open PGN file.\n");
        return;
    }
    BookBuild build;
    build.capacity = capacity < 0 ? 0 : capacity;
    build.list = new (std::nothrow) BookEntry[static_cast<size_t>(build.capacity)];
    if (build.list == nullptr) {
        std::fclose(pgn);
        EngineLog(1, "couldn't allocate memory for book entry list.\n");
        return;
    }

    static PgnReader reader;  // 64 KB of buffer: kept off the stack
    reader.file = pgn;
    reader.size = reader.next = 0;
    read_games(reader, build);
    if (std::ferror(pgn)) EngineLog(1, "\nerror reading the PGN file; the games read so far are used.\n");
    std::fclose(pgn);
    reader.file = nullptr;
    settspos(game.game_position, START_FEN);

    print_stdout("\n\nsorting list...");
    std::sort(build.list, build.list + build.used,
              [](const BookEntry& a, const BookEntry& b) { return a.key < b.key; });
    print_stdout("done\n");

    print_stdout("tagging duplicate entries...");
    const int32_t tagged = tag_duplicates(build.list, build.used);
    print_stdoutf("done, tagged %d of %d records.\n", tagged, build.used);

    print_stdout("writing to file...");
    if (write_book_file(build.list, build.used)) print_stdout("done.\n");

    print_stdout("freeing memory used for book entry list...");
    delete[] build.list;
    print_stdout("done.\n");

    print_stdoutf("\n\nprocessed %" PRId64 " games, %" PRId64 " positions\n", build.games, build.positions);
}
