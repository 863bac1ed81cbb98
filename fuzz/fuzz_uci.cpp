// SPDX-License-Identifier: GPL-3.0-or-later
// The UCI command stream with the search thread running: "uci" first, then the
// input, whose limits are pinned to short searches (rewrite_uci_stream); an
// infinite or ponder search runs until the stream stops it, and at the end of
// the stream the target sends "stop". Then:
// - the search thread answers within 20 seconds and is idle;
// - everything printed since "uci" is UCI lines;
// - the game is consistent;
// - "isready" is answered with exactly "readyok";
// - a last search on a known position gives exactly one "bestmove", a legal
//   move there.
// The interleaving of the two threads differs from run to run, so a finding
// may need a few runs to repeat.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "board/make_move.h"
#include "book/book.h"
#include "command_stream.h"
#include "engine/game_state.h"
#include "engine/search_thread.h"
#include "engine/uci.h"
#include "fuzz_support.h"

namespace {

bool starts(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

bool is_uci_line(const std::string& line) {
    for (const char* prefix : {"id name ", "id author ", "option name ", "info ", "bestmove "})
        if (starts(line, prefix)) return true;
    return line == "uciok" || line == "readyok";
}

// Waits until the search of the last "go" has answered: it has ended, and the
// search thread has let go of the position once its answer was out.
void wait_for_answer() {
    wait_for_uci_search();
    game.position_lock.acquire();
    game.position_lock.release();
}

// The lines of the output from `from` on; every one complete.
std::vector<std::string> lines_since(long from) {
    const std::string text = output_since(from);
    fuzz_check(text.empty() || text.back() == '\n', "the output ends with a whole line");
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prepare_command_fuzzing();
    start_search_thread();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The search thread is idle between inputs: every input ends with one
    // search answered and nothing started after it.
    game.position_lock.acquire();
    clear_engine_output();
    reset_game();
    select_book("book.dat");  // the stream may have named another
    game.position_lock.release();

    const long start = output_end();
    run_stream("uci\n" + rewrite_uci_stream(data, size));
    run_stream("\nstop\n");
    wait_for_answer();
    for (const std::string& line : lines_since(start))
        if (!is_uci_line(line)) {
            std::fprintf(stderr, "not a UCI line: \"%s\"\n", line.c_str());
            fuzz_check(false, "standard output carries UCI lines only");
        }

    game.position_lock.acquire();
    check_game_after_stream();
    game.position_lock.release();

    long before = output_end();
    run_stream("isready\n");
    fuzz_check(output_since(before) == "readyok\n", "\"isready\" is answered with \"readyok\"");

    before = output_end();
    run_stream("position startpos moves e2e4\ngo depth 1\n");
    wait_for_answer();
    int answers = 0;
    const std::vector<std::string> last_search = lines_since(before);
    for (const std::string& line : last_search) {
        if (!starts(line, "bestmove ")) continue;
        ++answers;
        Position position;
        settspos(position, START_FEN);
        make_move(position, parse_uci_move("e2e4", position));
        const size_t end = line.find(' ', 9);
        const std::string move = line.substr(9, end == std::string::npos ? std::string::npos : end - 9);
        fuzz_check(parse_uci_move(move.c_str(), position) != 0, "the last search answers with a legal move");
    }
    if (answers != 1) {
        for (const std::string& line : last_search) std::fprintf(stderr, "  %s\n", line.c_str());
        fuzz_check(false, "the last search answers once");
    }
    return 0;
}
