// SPDX-License-Identifier: GPL-3.0-or-later
// The test-suite runner on an arbitrary file, with a millisecond per position
// and small tables. A best move that does not parse ends the run by design, so
// inputs with such a line are passed over: each line is first read the way the
// runner reads it, with the best-move reader that reports instead of ending.
#include <cstdio>
#include <string>

#include "engine/game_state.h"
#include "fuzz_support.h"
#include "suites/testsuite.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether the runner would end the process on one of the lines.
bool ends_the_run(const std::string& contents) {
    size_t start = 0;
    while (start < contents.size()) {
        size_t end = contents.find('\n', start);
        end = end == std::string::npos ? contents.size() : end + 1;
        std::string line = contents.substr(start, end - start);
        start = end;
        if (line.size() > MAX_SUITE_LINE) continue;  // skipped by the runner
        bool blank = true;
        for (char c : line) blank = blank && is_blank(c);
        if (blank) continue;
        while (!line.empty() && is_blank(line.back())) line.pop_back();
        const char* fields = line.c_str();
        while (is_blank(*fields)) ++fields;
        const char* rest = settspos(game.game_position, fields);
        if (rest == nullptr) continue;
        Move list[MAX_BEST_MOVES] = {};
        bool unreadable = false;
        read_best_moves(rest, list, unreadable);
        if (unreadable) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_init(true);
    game.hash_size = 1 << 20;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string contents(reinterpret_cast<const char*>(data), size);
    if (ends_the_run(contents)) return 0;
    {
        FILE* file = std::fopen("suite.epd", "wb");
        fuzz_check(file != nullptr, "the suite file can be written");
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    game.fixed_move_time = 1;
    run_test_suite("suite.epd");
    fuzz_check(position_is_consistent(game.game_position), "the last position searched is consistent");
    return 0;
}
