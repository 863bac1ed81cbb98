// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/startup.h"
#include "book/book_builder.h"
#include "engine/game_state.h"
#include "engine/protocol.h"
#include "fuzz_support.h"
#include "search/threads.h"
#include "search/tt.h"

namespace {

// The search resumes after the inserted text, so a replacement that contains the searched word is
// not rewritten again: "st" becomes "st 0 " once, not endlessly.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Puts `value` after every occurrence of the word, in any case.
void follow_word(std::string& text, const char* word, const char* value) {
    // Only the text is lowered before comparing, so `word` must be given in lower case; matches
    // are found inside longer words as well.
    const size_t length = std::strlen(word);
    for (size_t at = 0; at + length <= text.size(); ++at) {
        size_t i = 0;
        while (i < length && std::tolower(static_cast<unsigned char>(text[at + i])) == word[i]) ++i;
        if (i < length) continue;
        text.insert(at + length, value);
        // Skips the word and the inserted value; the minus one makes up for the loop's own
        // increment. For "hash" (4) and " value 2 " (9) at 0, at becomes 12, then 13, just past
        // the insertion.
        at += length + std::strlen(value) - 1;
    }
}

}  // namespace

void prepare_command_fuzzing() {
    // fuzz_init comes first, as capture_engine_output requires; the hash size is set before the
    // tables are allocated from it.
    fuzz_init(false);
    capture_engine_output();
    game.hash_size = 1 << 20;
    allocate_trans_table();
    install_small_book();
}

void check_game_after_stream() {
    fuzz_check(position_is_consistent(game.game_position), "the game is consistent after the stream");
    fuzz_check(game.game_position.ply_count >= 0 && game.game_position.ply_count <= MAX_GAME_PLIES,
               "the game's history stays in bounds");
}

void capture_engine_output() {
    if (std::freopen("stdout.txt", "w+", stdout) == nullptr) std::abort();
}

void clear_engine_output() {
    // Buffered output is flushed first, so it cannot land in the file after the truncation; rewind
    // then puts the next write at offset 0.
    std::fflush(stdout);
    if (ftruncate(fileno(stdout), 0) != 0) std::abort();
    std::rewind(stdout);
}

long output_end() {
    std::fflush(stdout);
    return std::ftell(stdout);
}

std::string output_since(long from) {
    // With the search thread printing too, part of what ftell counts may still
    // sit in the stream's buffer: keep what the file holds.
    const long end = output_end();
    std::string text(static_cast<size_t>(std::max(0L, end - from)), '\0');
    // pread reads at an offset without moving stdout's own file position, so the engine's later
    // writes still append; a failed read (negative) leaves an empty string.
    const ssize_t read = text.empty() ? 0 : pread(fileno(stdout), text.data(), text.size(), from);
    text.resize(read > 0 ? static_cast<size_t>(read) : 0);
    return text;
}

std::string rewrite_stream(const uint8_t* data, size_t size, bool short_searches) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // Replacements match anywhere in the text, not only whole tokens.
    replace_all(text, "quit", "qu_t");
    replace_all(text, "uci", "u_i");
    replace_all(text, "protover", "protover 2 ");
    replace_all(text, "perft", "perft 2 ");
    if (short_searches) {
        // This also hits "st" inside other words, so "post" becomes "post 0 ".
        replace_all(text, "st", "st 0 ");
        replace_all(text, "time", "time 50 ");
        replace_all(text, "level", "level 0 0 0 ");
    }
    return text;
}

std::string rewrite_uci_stream(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    replace_all(text, "quit", "qu_t");
    replace_all(text, "time", "time 50 ");
    replace_all(text, "inc", "inc 10 ");
    replace_all(text, "depth", "depth 3 ");
    replace_all(text, "nodes", "nodes 3000 ");
    replace_all(text, "mate", "mate 2 ");
    follow_word(text, "hash", " value 2 ");
    follow_word(text, "threads", " value 2 ");
    return text;
}

void install_small_book() {
    FILE* pgn = std::fopen("book.pgn", "w");
    fuzz_check(pgn != nullptr, "the book's PGN file can be written");
    for (int game_number = 0; game_number < 12; ++game_number)
        std::fputs("[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 *\n\n", pgn);
    std::fclose(pgn);
    build_book("book.pgn", 10000);
}

void run_stream(const std::string& text) {
    // The stream reads straight from text's buffer, so text must outlive the stream, which is
    // closed before returning.
    FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    fuzz_check(stream != nullptr, "fmemopen");
    run_commands(stream);
    std::fclose(stream);
}

void reset_game() {
    settspos(game.game_position, START_FEN);
    reset_game_state();
    game.xboard_mode = 0;
    game.ponder_enabled = 0;
    game.book_enabled = 1;
    game.post_thinking = 1;
    // Out of UCI mode, with every setting a "setoption" may have changed.
    game.uci_mode = 0;
    set_search_reporter(xboard_reporter);
    game.root_draw_claims = 1;
    game.time_margin = TIME_MARGIN_BASE;
    set_search_threads(1);
}
