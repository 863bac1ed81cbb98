// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/protocol.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "app/input.h"
#include "app/log.h"
#include "app/startup.h"
#include "app/version.h"
#include "board/draw_board.h"
#include "board/make_move.h"
#include "engine/game_state.h"
#include "engine/ics.h"
#include "engine/uci.h"
#include "engine/timeman.h"
#include "moves/notation.h"
#include "search/threads.h"

namespace {

bool is(const char* token, const char* command) { return std::strcmp(token, command) == 0; }

int32_t clamp_product(int32_t value, int64_t factor) {
    return static_cast<int32_t>(std::clamp<int64_t>(value * factor, INT32_MIN, INT32_MAX));
}

// Reads one word argument into a scratch buffer (cut to the token size).
const char* read_word(char* buffer) {
    if (!read_token(buffer)) buffer[0] = '\0';
    return buffer;
}

// "new", "setboard", "undo" and "remove" change the game (engine/game_state.h).
void take_position_lock() { take_game_for_change(); }

void release_position_lock() { game.position_lock.release(); }

// The features, "done=1" last: the interface waits for it (after the "done=0"
// that answered "xboard") before it goes on, so the settings it sends next
// ("memory", "cores", "option") find every option announced.
void send_features() {
    static const char* const features[] = {
        "feature ping=1\n",      "feature setboard=1\n", "feature draw=0\n",     "feature analyze=1\n",
        "feature setboard=1\n",  "feature colors=0\n",   "feature usermove=1\n", "feature sigint=0\n",
        "feature sigterm=0\n",   "feature variants=\"normal,fischerandom\"\n", "feature ics=1\n",
        "feature memory=1\n",    "feature smp=1\n"};
    for (const char* line : features) EngineLog(0, line);
    EngineLogf(0, "feature myname=\"Corvane %s\"\n", CORVANE_VERSION);
    send_xboard_option_features();
    EngineLog(0, "feature done=1\n");
}

// A whole number and nothing after it (at most 9 digits), for "memory" and
// "cores".
bool parse_count(const char* text, int32_t& value) {
    const size_t digits = std::strspn(text, "0123456789");
    if (digits == 0 || digits > 9 || text[digits] != '\0') return false;
    value = std::atoi(text);
    return true;
}

// "memory N": the megabytes of both tables together, as UCI's Hash. More than
// the tables can take is an allowance, and they take what they can.
void command_memory() {
    char line[TOKEN_SIZE];
    read_rest_of_line(line);
    int32_t megabytes = 0;
    if (!parse_count(line, megabytes) || megabytes < UCI_HASH_MIN) {
        EngineLogf(0, "Error (memory must be a whole number of megabytes, at least %d; nothing changed): memory%s%s\n",
                   UCI_HASH_MIN, line[0] ? " " : "", line);
        return;
    }
    char value[16];
    std::snprintf(value, sizeof value, "%d", std::min(megabytes, UCI_HASH_MAX));
    set_engine_option("Hash", value);
}

// "cores N": the search threads, as UCI's Threads (more cores than threads
// can be are an allowance too).
void command_cores() {
    char line[TOKEN_SIZE];
    read_rest_of_line(line);
    int32_t cores = 0;
    if (!parse_count(line, cores) || cores < 1) {
        EngineLogf(0, "Error (cores must be a whole number, at least 1; nothing changed): cores%s%s\n",
                   line[0] ? " " : "", line);
        return;
    }
    char value[16];
    std::snprintf(value, sizeof value, "%d", std::min(cores, MAX_SEARCH_THREADS));
    set_engine_option("Threads", value);
}

// The search of the moment ends as far as it must for a setting: a ponder
// search or an analysis stops (an analysis starts again afterwards), the
// engine's own search ends by its clock.
bool analysis_stopped_for_setting = false;

// In analysis mode a changed position is analysed afresh: the running analysis
// (already stopped, or stopped here) ends and a new cycle starts on the game.
void restart_analysis() {
    if (!game.analyzing.load()) return;
    game.stop_search = 1;
    request_search();
}

// A ponder search ends when the engine may no longer ponder ("easy"), makes no
// moves ("force") or is told to move now ("go"). Decided under output_lock, as
// the search thread starts a ponder search under it; an analysis goes on.
void stop_ponder_search() {
    game.output_lock.acquire();
    if (game.pondering.load() && !game.analyzing.load()) game.stop_search = 1;
    game.output_lock.release();
}

void command_new() {
    game.analyzing = 0;
    take_position_lock();
    game.game_position.chess960 = 0;  // "new" is standard chess until a variant is named
    settspos(game.game_position, START_FEN);
    game.max_depth = DEFAULT_MAX_DEPTH;
    game.game_over = 0;
    game.force_mode = 0;
    game.pondering = 0;
    game.opponent_is_computer = 0;
    release_position_lock();
}

// "variant fischerandom" (after "new"; the interface sends the start with
// setboard) plays on in Chess960: rights held so far are those of the corner
// rooks. "variant normal" leaves a standard game as it is and starts a Chess960
// one again from the initial position. Anything else is refused.
void command_variant(const char* name) {
    const bool fischer = is(name, "fischerandom");
    if (!fischer && !is(name, "normal")) {
        EngineLog(0, "Error: unsupported variant.\n");
        return;
    }
    Position& position = game.game_position;
    if (position.chess960 == (fischer ? 1 : 0)) return;
    take_position_lock();
    if (fischer) {
        position.chess960 = 1;
        position.castling_letters = 0;
        static const int8_t corners[4] = {H1, A1, H8, A8};
        for (int i = 0; i < 4; ++i) position.castle_rook[i] = corners[i];
    } else {
        position.chess960 = 0;
        settspos(position, START_FEN);
    }
    release_position_lock();
    restart_analysis();
}

// Splits a line into at most max blank-separated fields, in place; returns
// their number.
int split_fields(char* line, char* fields[], int max) {
    int count = 0;
    char* c = line;
    while (count < max) {
        while (*c == ' ' || *c == '\t') ++c;
        if (*c == '\0') break;
        fields[count++] = c;
        while (*c != '\0' && *c != ' ' && *c != '\t') ++c;
        if (*c != '\0') *c++ = '\0';
    }
    return count;
}

// The position is the rest of the line. Its fields are joined with single
// blanks; a position without move counters (as EPD writes it) gets 0 and 1.
void command_setboard() {
    char line[TOKEN_SIZE];
    read_rest_of_line(line);
    char* fields[6];
    const int count = split_fields(line, fields, 6);
    char fen[TOKEN_SIZE + 8];
    fen[0] = '\0';
    for (int field = 0; field < 6; ++field) {
        if (field > 0) std::strcat(fen, " ");
        std::strcat(fen, field < count ? fields[field] : field == 4 ? "0" : field == 5 ? "1" : "");
    }
    take_position_lock();
    // Read into a copy: the game changes only when every field is good.
    Position placed;
    copy_position(game.game_position, placed);
    char reason[160];
    if (count < 4 || settspos(placed, fen) == nullptr) {
        EngineLog(0, "tellusererror Illegal position\n");
    } else if (!check_fen_fields(fen, placed, reason, sizeof reason)) {
        EngineLogf(1, "illegal position in setboard (%s)\n", reason);
        EngineLog(0, "tellusererror Illegal position\n");
    } else {
        copy_position(placed, game.game_position);
    }
    release_position_lock();
    restart_analysis();
}

// "undo" takes back one move, "remove" two (the interface takes back a whole
// move of its user); neither goes back beyond the position that was set up.
void command_take_back(int plies, const char* command) {
    take_position_lock();
    if (game.game_position.ply_count < plies) {
        EngineLogf(0, "Error (no move to undo): %s\n", command);
    } else {
        for (int n = 0; n < plies; ++n) {
            EngineLog(0, "undoing last move...\n");
            Unmake(game.game_position);
        }
    }
    release_position_lock();
    restart_analysis();
}

void command_result() {
    char word[TOKEN_SIZE];
    read_word(word);  // the result itself
    // Then the comment, up to and including the word that closes it.
    while (read_token(word) && std::strchr(word, '}') == nullptr) {
    }
    game.game_over = 1;
    stop_current_search();
}

bool predicted(Move move) {
    const Move expected = game.ponder_move.load();
    return move_from(move) == move_from(expected) && move_to(move) == move_to(expected) &&
           move_promotion(move) == move_promotion(expected);
}

void command_usermove() {
    game.output_lock.acquire();
    char word[TOKEN_SIZE];
    read_word(word);
    Position& position = game.game_position;
    const Move move = parse_move(word, position).move;
    const bool was_predicted = predicted(move);
    // Whole lines in one write each, so that the thinking lines of a ponder
    // search cannot tear them.
    char coord[5];
    move_to_coord(coord, move);
    EngineLogf(0, "parsed: %s%s", coord, was_predicted ? " (predicted)\n" : " (not predicted)\n");
    if (move == 0) {
        EngineLogf(0, "Illegal move: %s\n", word);
        draw_board(position);
    } else if (!history_has_room(position)) {
        EngineLogf(0, "Illegal move (the game is too long): %s\n", word);
    } else {
        make_move(position, move);
        if (game.force_mode.load()) {
            EngineLog(1, "skipping search (in force mode)\n");
            restart_analysis();
        } else if (game.pondering.load() && was_predicted) {
            EngineLog(1, "pondering and predicted response, setting search times...\n");
            set_time_limits();
            game.pondering = 0;
        } else {
            EngineLog(1, "starting new search...\n");
            game_changed_locked();
            request_search();
        }
    }
    game.output_lock.release();
}

}  // namespace

int handle_protocol_command(const char* token) {
    game.last_command_time = read_clock();
    char word[TOKEN_SIZE];
    int32_t number = 0;

    if (is(token, "xboard")) {
        game.xboard_mode = 1;
        EngineLog(0, "feature done=0\n");
    } else if (is(token, "protover")) {
        int32_t version = 0;
        read_integer(version);
        if (version < 2) {
            EngineLog(0, "Error: invalid protocol version.\n");
            std::exit(1);
        }
        send_features();
    } else if (is(token, "accepted") || is(token, "rejected")) {
        read_word(word);
    } else if (is(token, "new")) {
        command_new();
    } else if (is(token, "variant")) {
        command_variant(read_word(word));
    } else if (is(token, "exit")) {
        game.analyzing = 0;
        stop_current_search();
    } else if (is(token, "quit")) {
        quit_engine();
    } else if (is(token, "random")) {
    } else if (is(token, "force")) {
        // The engine's own search or ponder search stops and plays nothing; an
        // analysis goes on.
        if (!game.analyzing.load()) game_changed();
        game.force_mode = 1;
    } else if (is(token, "go")) {
        game.force_mode = 0;
        stop_ponder_search();  // the real search starts on the game as it stands
        request_search();
    } else if (is(token, "playother") || is(token, "white") || is(token, "black")) {
    } else if (is(token, "level")) {
        // The base time (which may be minutes:seconds) is not used; the
        // increment may have a fraction of a second. The moves per control
        // serve the modern time rule.
        char line[TOKEN_SIZE];
        read_rest_of_line(line);
        char* fields[3];
        int32_t increment_ms = 0;
        if (split_fields(line, fields, 3) == 3 && parse_seconds_as_ms(fields[2], increment_ms)) {
            game.level_increment_ms = increment_ms;
            game.level_moves = std::max(0, std::atoi(fields[0]));
        }
        game.fixed_move_time = 0;
    } else if (is(token, "st")) {
        if (read_integer(number)) game.fixed_move_time = clamp_product(number, 1000);
        game.level_increment_ms = 0;
        game.level_moves = 0;
    } else if (is(token, "sd")) {
        if (read_integer(number)) {
            game.max_depth = number;
            game.sd_depth = number;
        }
    } else if (is(token, "time")) {
        if (read_integer(number)) game.engine_time_left = clamp_product(number, 10);
    } else if (is(token, "otim")) {
        read_integer(number);
    } else if (is(token, "usermove")) {
        command_usermove();
    } else if (is(token, "?")) {
        stop_current_search();
        EngineLog(1, "aborting search...\n");
    } else if (is(token, "ping")) {
        read_integer(number);
        // Under output_lock: a move the search thread is reporting comes out
        // whole (its result line included) before the pong.
        game.output_lock.acquire();
        EngineLogf(0, "pong %d\n", number);
        game.output_lock.release();
    } else if (is(token, "draw")) {
    } else if (is(token, "result")) {
        command_result();
    } else if (is(token, "setboard")) {
        command_setboard();
    } else if (is(token, "hint")) {
    } else if (is(token, "bk")) {
        const int32_t enabled = game.book_enabled.load() ? 0 : 1;
        game.book_enabled = enabled;
        EngineLog(0, enabled ? " book is on.\n\n" : " book is off.\n\n");
    } else if (is(token, "undo")) {
        command_take_back(1, token);
    } else if (is(token, "remove")) {
        command_take_back(2, token);
    } else if (is(token, "hard")) {
        game.ponder_enabled = 1;
    } else if (is(token, "easy")) {
        game.ponder_enabled = 0;
        stop_ponder_search();
    } else if (is(token, "analyze")) {
        game.analyzing = 1;
        game.pondering = 1;
        game.force_mode = 1;
        if (game.sd_depth.load() == 0) game.max_depth = ANALYZE_MAX_DEPTH;
        request_search();
    } else if (is(token, ".")) {
    } else if (is(token, "post")) {
        game.post_thinking = 1;
    } else if (is(token, "nopost")) {
        game.post_thinking = 0;
    } else if (is(token, "name")) {
        char line[TOKEN_SIZE];
        read_rest_of_line(line);
        EngineLogf(1, "opponent is: %s\n", line);
    } else if (is(token, "rating")) {
        read_integer(number);
        read_integer(number);
    } else if (is(token, "ics")) {
        // "ics -" is how the interface says that it is not on a chess server.
        if (!is(read_word(word), "-")) {
            if (game.ics_mode.load() == 0) start_ics_thread();
            game.ics_mode = 1;
        }
        game.xboard_mode = 1;
    } else if (is(token, "memory")) {
        command_memory();
    } else if (is(token, "cores")) {
        command_cores();
    } else if (is(token, "option")) {
        char line[TOKEN_SIZE];
        read_rest_of_line(line);
        set_xboard_option(line);
    } else if (is(token, "computer")) {
        game.opponent_is_computer = 1;
        EngineLog(1, "opponent is a computer.\n");
    } else {
        return 0;
    }
    return 1;
}

void take_position_for_setting() {
    analysis_stopped_for_setting = game.analyzing.load() != 0;
    want_position();
    // A search on the clock may be followed by a ponder search in the same
    // cycle: that one is stopped as soon as it runs (the search thread
    // notifies when it starts one, its stop flag cleared before).
    wait_for_search_event([] {
        if (game.position_lock.try_acquire()) return true;
        if (game.pondering.load()) game.stop_search = 1;
        return false;
    });
    position_taken();
}

void give_back_position_after_setting() {
    game.position_lock.release();
    if (analysis_stopped_for_setting && game.analyzing.load()) restart_analysis();
    analysis_stopped_for_setting = false;
}
