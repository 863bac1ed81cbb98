// SPDX-License-Identifier: GPL-3.0-or-later
// Book building speed: generates a PGN file of random legal games (written in
// SAN with the engine's own notation), builds "book.dat" from it and reports
// games per second. Everything happens in a fresh directory under /tmp, removed
// at the end.
//
// Usage: book_bench [games] [plies per game]   (default 5000 games of up to 100 plies)
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/startup.h"
#include "board/make_move.h"
#include "book/book_builder.h"
#include "engine/game_state.h"
#include "moves/movegen.h"
#include "moves/notation.h"

namespace {

// xorshift32: a fixed sequence, so every run builds from the same games.
uint32_t bench_random(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// One game as PGN. The opening plies pick among the first few moves of the list,
// so that games share openings the way a real collection does; later plies pick
// any legal move. The game ends at mate, stalemate or the ply limit.
void write_game(FILE* out, int number, int plies, uint32_t& state) {
    static MoveEntry list[MAX_MOVES];
    Position position;
    settspos(position, START_FEN);
    std::fprintf(out, "[Event \"bench %d\"]\n[White \"random\"]\n[Black \"random\"]\n[Result \"*\"]\n\n", number);
    std::string line;
    for (int ply = 0; ply < plies; ++ply) {
        MoveEntry* const end = generate_legal_moves(list, position);
        const int count = static_cast<int>(end - list);
        if (count == 0) break;
        const int choices = ply < 8 ? (count < 3 ? count : 3) : count;
        const Move move = list[bench_random(state) % static_cast<uint32_t>(choices)].move;
        char san[SAN_SIZE];
        move_to_san(san, move, position);
        std::string word = ply % 2 == 0 ? std::to_string(ply / 2 + 1) + ". " + san : san;
        if (line.size() + word.size() + 1 > 79) {
            std::fprintf(out, "%s\n", line.c_str());
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        make_move(position, move);
    }
    std::fprintf(out, "%s *\n\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const int games = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int plies = argc > 2 ? std::atoi(argv[2]) : 100;
    init_engine_tables();
    settspos(game.game_position, START_FEN);

    char dir[] = "/tmp/corvane-book-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
        std::fprintf(stderr, "cannot make a working directory\n");
        return 1;
    }
    FILE* out = std::fopen("bench.pgn", "w");
    if (out == nullptr) return 1;
    uint32_t state = 2463534242u;
    const auto generated = std::chrono::steady_clock::now();
    for (int n = 1; n <= games; ++n) write_game(out, n, plies, state);
    std::fclose(out);
    const double generate_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - generated).count();

    const auto start = std::chrono::steady_clock::now();
    build_book("bench.pgn");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::remove("bench.pgn");
    std::remove("book.dat");
    if (chdir("/") == 0) rmdir(dir);

    std::printf("generated %d games in %.2f s\n", games, generate_seconds);
    std::printf("built the book in %.3f s: %.0f games/second\n", seconds, games / seconds);
    return 0;
}
