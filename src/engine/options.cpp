// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/options.h"

#include <cstdlib>
#include <cstring>

#include "app/log.h"
#include "book/book_builder.h"
#include "engine/bench.h"
#include "engine/game_state.h"
#include "moves/move.h"
#include "search/style.h"
#include "search/threads.h"
#include "suites/testsuite.h"

namespace {

constexpr int32_t MAX_HASH_MEGABYTES = 2047;  // the byte count is a signed 32-bit number

// Leading decimal digits of a value; 0 when there are none. Saturates instead of
// overflowing on absurd lengths.
int64_t leading_number(const char* value) {
    int64_t number = 0;
    for (const char* c = value; *c >= '0' && *c <= '9'; ++c) {
        number = number * 10 + (*c - '0');
        if (number > INT32_MAX) return INT32_MAX + 1LL;
    }
    return number;
}

// The value as a number when it is digits only; -1 otherwise.
int64_t whole_number(const char* value) {
    if (*value == '\0' || std::strspn(value, "0123456789") != std::strlen(value)) return -1;
    return leading_number(value);
}

void batch_banner(const char* what, const char* value) {
    EngineLog(1, what);
    EngineLog(1, value);
    EngineLog(1, "  ...\n\n");
}

}  // namespace

const char* book_argument(int argc, char** argv) {
    const char* book = nullptr;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "book=", 5) == 0) book = argv[i] + 5;
    return book;
}

int parse_command_line(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        const char* argument = argv[i];
        const char* equals = std::strchr(argument, '=');
        if (equals == nullptr) {
            if (std::strcmp(argument, "noponder") == 0) game.ponder_enabled = 0;
            if (std::strcmp(argument, "bench") == 0 && i > 0) {
                // "bench" or "bench DEPTH"
                int64_t depth = BENCH_DEFAULT_DEPTH;
                if (i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') depth = leading_number(argv[i + 1]);
                run_bench(static_cast<int>(depth < 1 ? 1 : depth > MAX_PLY - 1 ? MAX_PLY - 1 : depth));
                return 1;
            }
            continue;
        }
        const size_t name_length = static_cast<size_t>(equals - argument);
        const char* value = equals + 1;
        auto named = [&](const char* name) { return std::strlen(name) == name_length && !std::strncmp(argument, name, name_length); };
        if (named("hash")) {
            const int64_t megabytes = leading_number(value);
            if (megabytes < 1 || megabytes > MAX_HASH_MEGABYTES) {
                EngineLogf(0, "Error (hash must be 1 to %d megabytes; keeping %d bytes): %s\n", MAX_HASH_MEGABYTES,
                           game.hash_size, argument);
            } else {
                game.hash_size = static_cast<int32_t>(megabytes * 1048576);
            }
        } else if (named("threads")) {
            const int64_t count = whole_number(value);
            if (count >= 1 && count <= MAX_SEARCH_THREADS)
                set_search_threads(static_cast<int>(count));
            else
                EngineLogf(0, "Error (threads must be 1 to %d; keeping %d): %s\n", MAX_SEARCH_THREADS,
                           search_threads(), argument);
        } else if (named("style")) {
            SearchStyle style = search_style();
            if (parse_search_style(value, style))
                set_search_style(style);
            else
                EngineLogf(0, "Error (style must be classic or modern; keeping %s): %s\n",
                           search_style_name(search_style()), argument);
        } else if (named("book")) {
            // Opened at start-up (book_argument), in place of book.dat.
        } else if (named("pgntobook")) {
            batch_banner("processing pgn file ", value);
            build_book(value);
            EngineLog(1, "execution complete, terminating process...\n");
            return 1;
        } else if (named("time")) {
            const int64_t seconds = leading_number(value);
            game.fixed_move_time = static_cast<int32_t>(seconds * 1000 > INT32_MAX ? INT32_MAX : seconds * 1000);
        } else if (named("bench")) {
            const int64_t depth = leading_number(value);
            run_bench(static_cast<int>(depth < 1 ? 1 : depth > MAX_PLY - 1 ? MAX_PLY - 1 : depth));
            return 1;
        } else if (named("ts")) {
            batch_banner("processing test suite ", value);
            run_test_suite(value);
            EngineLog(1, "execution complete, terminating process...\n");
            return 1;
        }
    }
    return 0;
}
