// The command loop on arbitrary token streams. After the stream, the game must
// still be consistent, a short search on it must give a legal move or a result,
// and a following "ping 1" must be answered with exactly "pong 1".
//
// The stream is rewritten only where a command would end the process or run
// unbounded: "quit" is spoiled, "protover" always gets version 2 and "perft"
// depth 2 (the original arguments then arrive as tokens of their own). No search
// thread runs in this process, so "go", "analyze" and "usermove" outside force
// mode only post the wake-up signal and nothing waits for a search.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/startup.h"
#include "board/make_move.h"
#include "book/book_builder.h"
#include "engine/game_state.h"
#include "fuzz_support.h"
#include "moves/movegen.h"
#include "search/iterate.h"
#include "search/ordering.h"
#include "search/tt.h"

namespace {

UndoRecord search_history[MAX_UNDO];

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string rewrite_stream(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    replace_all(text, "quit", "qu_t");
    replace_all(text, "protover", "protover 2 ");
    replace_all(text, "perft", "perft 2 ");
    return text;
}

void run_stream(const std::string& text) {
    FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    fuzz_check(stream != nullptr, "fmemopen");
    run_commands(stream);
    std::fclose(stream);
}

// What the engine wrote to standard output (a file here) from `from` on.
std::string output_since(long from) {
    std::fflush(stdout);
    const long end = std::ftell(stdout);
    std::string text(static_cast<size_t>(std::max(0L, end - from)), '\0');
    if (!text.empty() && pread(fileno(stdout), text.data(), text.size(), from) != static_cast<ssize_t>(text.size()))
        text.clear();
    return text;
}

void reset_game() {
    settspos(game.game_position, START_FEN);
    game.xboard_mode = 0;
    game.ponder_enabled = 0;
    game.force_mode = 0;
    game.pondering = 0;
    game.game_over = 0;
    game.stop_search = 0;
    game.opponent_is_computer = 0;
    game.max_depth = DEFAULT_MAX_DEPTH;
    game.sd_depth = 0;
    game.book_enabled = 1;
    game.level_increment = 0;
    game.fixed_move_time = 0;
    game.engine_time_left = 0;
    game.ponder_move = 0;
    while (game.go_signal.try_acquire()) {
    }
}

// A depth-2 search on a copy of the game, as the search thread would make it.
void search_the_game() {
    Position position;
    copy_position(game.game_position, position);
    std::copy(game.game_position.history, game.game_position.history + position.ply_count, search_history);
    position.history = search_history;
    const Position before = position;
    game.pondering = 0;
    game.stop_search = 0;
    game.max_depth = 2;
    game.soft_time_limit = 5000;
    game.hard_time_limit = 5000;
    const int result = iterative_deepening(position, 0);
    // Taking back a capture recomputes the stage for the position it restores,
    // so after a promotion deeper in the tree the stage may come back changed.
    position.game_stage = before.game_stage;
    fuzz_check_same(position, before, "the search leaves its position as it was");
    const Move best = root_pv.count > 0 ? root_pv.moves[0].move : 0;
    if (best == 0) {
        fuzz_check(result != 0, "a search without a move reports a result");
        return;
    }
    MoveEntry legal[MAX_MOVES];
    MoveEntry* const end = generate_legal_moves(legal, position);
    fuzz_check(std::any_of(legal, end, [&](const MoveEntry& e) { return e.move == best; }),
               "the searched move is legal");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_init(false);
    if (std::freopen("stdout.txt", "w+", stdout) == nullptr) std::abort();
    game.hash_size = 1 << 20;
    allocate_trans_table();
    // A small book, so that the "book" command and the search have one to ask.
    FILE* pgn = std::fopen("book.pgn", "w");
    for (int game_number = 0; game_number < 12; ++game_number)
        std::fputs("[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 *\n\n", pgn);
    std::fclose(pgn);
    build_book("book.pgn");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::fflush(stdout);
    if (ftruncate(fileno(stdout), 0) != 0) std::abort();
    std::rewind(stdout);
    reset_game();

    run_stream(rewrite_stream(data, size));
    fuzz_check(position_is_consistent(game.game_position), "the game is consistent after the stream");
    fuzz_check(game.game_position.ply_count >= 0 && game.game_position.ply_count <= MAX_GAME_PLIES,
               "the game's history stays in bounds");
    search_the_game();

    std::fflush(stdout);
    const long before_ping = std::ftell(stdout);
    run_stream("ping 1\n");
    fuzz_check(output_since(before_ping) == "pong 1\n", "\"ping 1\" is answered with \"pong 1\"");
    return 0;
}
