#include "book/book_test_helpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "board/make_move.h"
#include "book/book_builder.h"
#include "engine/game_state.h"
#include "moves/movegen.h"
#include "moves/notation.h"
#include "support/scratch.h"

ScratchWorkDir::ScratchWorkDir() : path_(make_scratch_dir("corvane-book")) {
    char here[4096];
    if (getcwd(here, sizeof here) != nullptr) previous_ = here;
    if (chdir(path_.c_str()) != 0) ADD_FAILURE() << "cannot enter " << path_;
}

ScratchWorkDir::~ScratchWorkDir() {
    if (game.book_file != nullptr) std::fclose(game.book_file);
    game.book_file = nullptr;
    settspos(game.game_position, START_FEN);
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << previous_;
    remove_scratch_dir(path_, testing::Test::HasFailure());
}

TempDir::TempDir() : path_(make_scratch_dir("corvane-bookrun")) {}

TempDir::~TempDir() { remove_scratch_dir(path_, testing::Test::HasFailure()); }

std::vector<Move> random_game(uint32_t seed, int plies, const std::vector<Move>& prefix) {
    Position position;
    settspos(position, START_FEN);
    std::set<uint64_t> seen = {position.hash_key};
    std::vector<Move> moves;
    for (Move move : prefix) {
        make_move(position, move);
        seen.insert(position.hash_key);
        moves.push_back(move);
    }
    std::vector<MoveEntry> list(MAX_MOVES), replies(MAX_MOVES);
    uint32_t state = seed * 2654435761u + 12345u;
    while (static_cast<int>(moves.size()) < plies) {
        MoveEntry* const end = generate_legal_moves(list.data(), position);
        const int count = static_cast<int>(end - list.data());
        if (count == 0) break;
        state = state * 1664525u + 1013904223u;
        const int start = static_cast<int>((state >> 8) % static_cast<uint32_t>(count));
        Move chosen = 0;
        for (int tried = 0; tried < count && chosen == 0; ++tried) {
            const Move move = list[(start + tried) % count].move;
            make_move(position, move);
            const bool fresh = seen.count(position.hash_key) == 0;
            const bool has_reply = generate_legal_moves(replies.data(), position) != replies.data();
            Unmake(position);
            if (fresh && has_reply) chosen = move;
        }
        if (chosen == 0) break;
        make_move(position, chosen);
        seen.insert(position.hash_key);
        moves.push_back(chosen);
    }
    return moves;
}

std::vector<std::string> san_moves(const std::vector<Move>& moves) {
    Position position;
    settspos(position, START_FEN);
    std::vector<std::string> sans;
    for (Move move : moves) {
        char san[SAN_SIZE];
        move_to_san(san, move, position);
        sans.push_back(san);
        make_move(position, move);
    }
    return sans;
}

std::string movetext(const std::vector<std::string>& sans, size_t width) {
    std::vector<std::string> words;
    for (size_t i = 0; i < sans.size(); ++i) {
        if (i % 2 == 0) words.push_back(std::to_string(i / 2 + 1) + ".");
        words.push_back(sans[i]);
    }
    std::string text, line;
    for (const std::string& word : words) {
        if (width > 0 && !line.empty() && line.size() + 1 + word.size() > width) {
            text += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) text += line + "\n";
    return text;
}

std::string pgn_game(const std::vector<std::string>& sans, size_t width) {
    return "[Event \"book test\"]\n[White \"one\"]\n[Black \"two\"]\n[Result \"*\"]\n\n" + movetext(sans, width) +
           "*\n\n";
}

std::vector<uint64_t> keys_after(const std::vector<std::string>& sans) {
    Position position;
    settspos(position, START_FEN);
    std::vector<uint64_t> keys;
    for (const std::string& san : sans) {
        const Move move = parse_move(san.c_str(), position).move;
        EXPECT_NE(move, 0u) << "not legal here: " << san;
        if (move == 0) break;
        make_move(position, move);
        keys.push_back(position.hash_key);
    }
    return keys;
}

uint64_t key_after(const std::vector<std::string>& sans) {
    const std::vector<uint64_t> keys = keys_after(sans);
    if (!keys.empty()) return keys.back();
    Position position;
    settspos(position, START_FEN);
    return position.hash_key;
}

std::map<uint64_t, int32_t> expected_book(const std::vector<std::vector<std::string>>& games) {
    std::map<uint64_t, int32_t> book;
    for (const std::vector<std::string>& sans : games) {
        const std::vector<uint64_t> keys = keys_after(sans);
        for (size_t i = 0; i < keys.size() && i < static_cast<size_t>(BOOK_PLY_LIMIT); ++i) ++book[keys[i]];
    }
    return book;
}

BookFileContents read_book_file(const std::string& path) {
    BookFileContents contents;
    const std::string bytes = read_file(path);
    if (!file_exists(path)) return contents;
    contents.readable = true;
    contents.size = bytes.size();
    if (bytes.size() < 4) return contents;
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    contents.count = static_cast<int32_t>(raw[0] | raw[1] << 8 | raw[2] << 16 | static_cast<uint32_t>(raw[3]) << 24);
    for (size_t at = 4; at + BOOK_RECORD_SIZE <= bytes.size(); at += BOOK_RECORD_SIZE)
        contents.records.push_back(decode_book_entry(raw + at));
    return contents;
}

std::string build_book_captured(const std::string& path, int32_t capacity) {
    testing::internal::CaptureStdout();
    build_book(path.c_str(), capacity);
    return testing::internal::GetCapturedStdout();
}

std::string builder_summary(int32_t tagged, int32_t records, int64_t games, int64_t positions) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "\n\nsorting list...done\n"
                  "tagging duplicate entries...done, tagged %d of %d records.\n"
                  "writing to file...done.\n"
                  "freeing memory used for book entry list...done.\n"
                  "\n\nprocessed %lld games, %lld positions\n",
                  tagged, records, static_cast<long long>(games), static_cast<long long>(positions));
    return text;
}
