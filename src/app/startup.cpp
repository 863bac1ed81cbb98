// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/input.h"
#include "app/log.h"
#include "app/usage.h"
#include "app/version.h"
#include "board/bittables.h"
#include "board/zobrist.h"
#include "engine/console.h"
#include "engine/game_state.h"
#include "engine/options.h"
#include "engine/protocol.h"
#include "engine/search_thread.h"
#include "engine/uci.h"
#include "book/book.h"
#include "moves/move.h"
#include "search/tt.h"

namespace {

void print_greeting() {
    print_stdoutf(
        "Hello!  This is the Corvane Chess Engine, version %s.\n"
        "Written by the Corvane developers.\n"
        "Home page and contact: see the README that comes with the engine.\n"
        "This program is free software; the README states its licence.\n"
        "\n"
        "Type \"help\" for a list of commands.\n",
        CORVANE_VERSION);
}

}  // namespace

void init_engine_tables() {
    static bool built = false;
    if (built) return;  // the hash keys must be drawn exactly once per process
    built = true;
    init_bit_tables();
    init_piece_values();
    init_hash_keys();
    ply_moves[0] = move_stack;
}

void engine_init(const char* book_path) {
    // 1. The semaphores of the game state exist from static initialisation with
    //    their start counts (position_lock 1, output_lock 1, go_signal 0).
    // 2. Unbuffered input.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    // 3. The log.
    open_log_file();
    // 4. The opening book: the one named on the command line, else book.dat.
    if (book_path != nullptr)
        select_book(book_path);
    else
        open_book_file();
    // 5-8. Tables, piece values, hash keys, the ply-0 move list.
    init_engine_tables();
    // 9. The starting position.
    settspos(game.game_position, START_FEN);
    // 10. The search thread, which waits on go_signal at once.
    start_search_thread();
}

int corvane_main(int argc, char** argv) {
    if (answer_info_option(argc, argv) == 1) return 0;
    print_greeting();
    engine_init(book_argument(argc, argv));
    if (parse_command_line(argc, argv) == 1) {
        cleanup();
        return 0;
    }
    allocate_trans_table();
    command_loop();
}

namespace {

// In UCI mode the UCI handler takes every token. Otherwise a token goes to
// the protocol handler, then (outside xboard mode) to the console handler or,
// for "uci", into UCI mode; one that none takes is reported.
void dispatch_command(const char* token) {
    if (game.uci_mode.load()) {
        handle_uci_command(token);
        return;
    }
    if (handle_protocol_command(token)) return;
    if (game.xboard_mode.load() == 0) {
        if (handle_console_command(token)) return;
        if (std::strcmp(token, "uci") == 0) {
            enter_uci_mode();
            return;
        }
    }
    EngineLogf(0, "Error (unknown command): %s\n", token);
}

}  // namespace

void command_loop() {
    char token[TOKEN_SIZE];
    for (;;) {
        if (!read_token(token)) {  // the interface closed the pipe
            if (game.uci_mode.load()) finish_uci_search_at_end_of_input();
            quit_engine();
        }
        dispatch_command(token);
    }
}

void run_commands(FILE* stream) {
    set_command_input(stream);
    char token[TOKEN_SIZE];
    while (read_token(token)) dispatch_command(token);
    set_command_input(nullptr);
}

namespace {

// Stops any search for good and waits (boundedly) until the search thread is
// idle; true when it is. The search reports nothing (the game has changed for
// it), and position_lock is then kept: no search starts again and nothing of
// one is printed from here on. The stop request is repeated, since a ponder
// search starting just now clears it.
bool stop_searching_for_good() {
    static bool search_idle = false;
    if (search_idle) return true;
    search_idle = game.position_lock.try_acquire();
    if (!search_idle) EngineLog(LOG_ONLY, "stopping the search for shutdown...\n");
    game.analyzing = 0;
    game_changed();
    game.position_wanted = 1;
    for (int attempt = 0; attempt < 500 && !search_idle; ++attempt) {
        game.stop_search = 1;
        search_idle = game.position_lock.try_acquire_for(std::chrono::milliseconds(10));
    }
    return search_idle;
}

}  // namespace

void cleanup() {
    if (!game.uci_mode.load()) print_stdout("cleaning up...\n");  // not a UCI line
    // A search still running would go on using the tables and the log.
    const bool search_idle = stop_searching_for_good();
    // The chess-server relay never stops and may write to the log at any time,
    // so with it running the log is only flushed; the process end closes it.
    const bool log_writers_idle = search_idle && game.ics_mode.load() == 0;
    if (log_file != nullptr) {
        if (log_writers_idle) {
            std::fclose(log_file);
            log_file = nullptr;
        } else {
            std::fflush(log_file);
        }
    }
    if (search_idle) free_trans_table();
}

void quit_engine() {
    // The search ends before the goodbye, so that nothing of it follows.
    stop_searching_for_good();
    EngineLog(0, "bye...\n");
    cleanup();
    std::exit(0);
}
