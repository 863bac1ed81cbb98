// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/uci.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/input.h"
#include "app/log.h"
#include "app/startup.h"
#include "app/version.h"
#include "board/make_move.h"
#include "book/book.h"
#include "engine/game_state.h"
#include "engine/protocol.h"
#include "engine/timeman.h"
#include "moves/movegen.h"
#include "moves/validate.h"
#include "search/draw.h"
#include "search/iterate.h"
#include "search/multipv.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/style.h"
#include "search/threads.h"
#include "search/tt.h"

namespace {

bool is(const char* token, const char* word) { return std::strcmp(token, word) == 0; }

bool same_text_ignoring_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

void send(const char* line) { EngineLog(LOG_UCI, line); }

// "info string" and the formatted text, as one line. The options are also
// set from XBoard, whose interface shows the same text after "telluser".
void info_string(const char* format, ...) __attribute__((format(printf, 1, 2)));
void info_string(const char* format, ...) {
    const bool uci = game.uci_mode.load() != 0;
    const char* const prefix = uci ? "info string " : "telluser ";
    const size_t start = std::strlen(prefix);
    char text[1024];
    std::memcpy(text, prefix, start);
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text + start, sizeof text - start - 1, format, arguments);
    va_end(arguments);
    const size_t end = start + std::min<size_t>(length < 0 ? 0 : static_cast<size_t>(length), sizeof text - start - 2);
    text[end] = '\n';
    text[end + 1] = '\0';
    if (uci)
        send(text);
    else
        EngineLog(0, text);
}

// The rest of the command's line, word by word, is dropped.
void skip_line() {
    char token[TOKEN_SIZE];
    while (read_line_token(token)) {
    }
}

// A decimal integer with an optional sign and nothing after it. Its size
// stops growing past INT64_MAX / 20 (a huge number stays huge, never wraps).
bool parse_integer(const char* text, int64_t& value) {
    const char* c = text;
    const bool negative = *c == '-';
    if (*c == '-' || *c == '+') ++c;
    if (*c == '\0') return false;
    int64_t magnitude = 0;
    for (; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        if (magnitude < INT64_MAX / 20) magnitude = magnitude * 10 + (*c - '0');
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

int32_t clamp32(int64_t value, int64_t low, int64_t high) { return static_cast<int32_t>(std::clamp(value, low, high)); }

// ---------------------------------------------------------------------------
// The search: one "go" at a time, each answered by one "bestmove".

// The ticket of the latest "go"'s search (0: none yet). Main thread only.
uint32_t go_ticket = 0;

// The clock reading of the latest line with the search's counters: a long
// iteration says where it stands once this is a second old.
std::atomic<int64_t> last_counters_line{0};

// Waits until the search of the last "go" has answered, stopping it first.
void finish_search() {
    if (!uci_search_running()) return;
    game.uci_stop = 1;
    game.stop_search = 1;
    notify_search_waiters();
    wait_search_finished(go_ticket);
}

// Starts a search with the limits set and waits until the search thread has
// copied the game, so that a "position" that follows cannot change it.
void start_search() {
    game.uci_stop = 0;
    const uint32_t started = game.searches_started.load();
    go_ticket = request_search();
    wait_search_started(started, go_ticket);
}

// Runs `change` while no search runs and none can start (under position_lock).
// Refused, with a message, while the search of a "go" runs: the tables and the
// book belong to it. Outside UCI mode the XBoard protocol's rules decide
// (engine/protocol.h: take_position_for_setting).
template <typename Change>
void while_no_search(const char* what, Change change) {
    if (!game.uci_mode.load()) {
        take_position_for_setting();
        change();
        give_back_position_after_setting();
        return;
    }
    if (uci_search_running()) {
        info_string("%s: not while a search runs (send \"stop\" first); nothing changed", what);
        return;
    }
    game.position_lock.acquire();
    change();
    game.position_lock.release();
}

// ---------------------------------------------------------------------------
// Options.

enum class OptionType { spin, check, button, string, combo };

struct OptionValue {
    int64_t number = 0;    // spin
    bool flag = false;     // check
    const char* text = "";  // string
};

struct UciOption {
    const char* name;
    OptionType type;
    int64_t min, max;                                  // spin
    void (*current)(char* buffer, size_t size);        // the value now, shown as the default
    void (*apply)(const char* name, const OptionValue& value);
    const char* const* choices = nullptr;              // combo: its values, then a null
};

int32_t hash_megabytes_now() {
    return static_cast<int32_t>(static_cast<int64_t>(game.hash_size) * 2 / 1048576);
}

void apply_hash(const char* name, const OptionValue& value) {
    const int32_t bytes = hash_bytes_per_table(static_cast<int32_t>(value.number));
    if (bytes == game.hash_size) return;
    while_no_search(name, [&] {
        game.hash_size = bytes;
        allocate_trans_table();  // halves the size until it can be had, and says so
    });
}

// The helpers are made (or ended) at once, so that no search pays for them;
// like Hash, the count belongs to the search of a "go" while that runs.
void apply_threads(const char* name, const OptionValue& value) {
    const int count = static_cast<int>(value.number);
    if (count == search_threads()) return;
    while_no_search(name, [&] { set_search_threads(count); });
}

void apply_clear_hash(const char* name, const OptionValue&) { while_no_search(name, [] { clear_hash_tables(); }); }

void apply_book_file(const char* name, const OptionValue& value) {
    while_no_search(name, [&] {
        if (value.text[0] == '\0') {
            close_book();
            info_string("no opening book");
            return;
        }
        select_book(value.text);  // a refused book is reported
        if (book_is_open()) info_string("opening book %s", value.text);
    });
}

const char* const style_choices[] = {"classic", "modern", nullptr};

// Read when a search starts, but like Threads it belongs to the search of a
// "go" while that runs.
void apply_style(const char* name, const OptionValue& value) {
    SearchStyle style = search_style();
    if (!parse_search_style(value.text, style)) return;  // the choices were checked
    while_no_search(name, [&] { set_search_style(style); });
}

const UciOption options[] = {
    {"Hash", OptionType::spin, UCI_HASH_MIN, UCI_HASH_MAX,
     [](char* b, size_t n) { std::snprintf(b, n, "%d", hash_megabytes_now()); }, apply_hash},
    {"Clear Hash", OptionType::button, 0, 0, nullptr, apply_clear_hash},
    {"Ponder", OptionType::check, 0, 0,
     [](char* b, size_t n) { std::snprintf(b, n, "%s", game.ponder_enabled.load() ? "true" : "false"); },
     [](const char*, const OptionValue& v) { game.ponder_enabled = v.flag ? 1 : 0; }},
    {"OwnBook", OptionType::check, 0, 0,
     [](char* b, size_t n) { std::snprintf(b, n, "%s", game.book_enabled.load() ? "true" : "false"); },
     [](const char*, const OptionValue& v) { game.book_enabled = v.flag ? 1 : 0; }},
    {"Book File", OptionType::string, 0, 0, [](char* b, size_t n) { std::snprintf(b, n, "%s", book_name()); },
     apply_book_file},
    {"Move Overhead", OptionType::spin, 0, 5000,
     [](char* b, size_t n) { std::snprintf(b, n, "%d", game.time_margin.load()); },
     [](const char*, const OptionValue& v) { game.time_margin = static_cast<int32_t>(v.number); }},
    {"Threads", OptionType::spin, 1, MAX_SEARCH_THREADS,
     [](char* b, size_t n) { std::snprintf(b, n, "%d", search_threads()); }, apply_threads},
    {"UCI_Chess960", OptionType::check, 0, 0,
     [](char* b, size_t n) { std::snprintf(b, n, "%s", game.uci_chess960.load() ? "true" : "false"); },
     [](const char*, const OptionValue& v) { game.uci_chess960 = v.flag ? 1 : 0; }},
    {"Style", OptionType::combo, 0, 0,
     [](char* b, size_t n) { std::snprintf(b, n, "%s", search_style_name(search_style())); }, apply_style,
     style_choices},
    {"MultiPV", OptionType::spin, 1, MAX_MULTI_PV,
     [](char* b, size_t n) { std::snprintf(b, n, "%d", game.multi_pv.load()); },
     [](const char*, const OptionValue& v) { game.multi_pv = static_cast<int32_t>(v.number); }},
    {"UCI_LimitStrength", OptionType::check, 0, 0,
     [](char* b, size_t n) { std::snprintf(b, n, "%s", game.limit_strength.load() ? "true" : "false"); },
     [](const char*, const OptionValue& v) { game.limit_strength = v.flag ? 1 : 0; }},
    {"UCI_Elo", OptionType::spin, STRENGTH_ELO_MIN, STRENGTH_ELO_MAX,
     [](char* b, size_t n) { std::snprintf(b, n, "%d", game.uci_elo.load()); },
     [](const char*, const OptionValue& v) { game.uci_elo = static_cast<int32_t>(v.number); }},
    {"Skill Level", OptionType::spin, 0, SKILL_LEVEL_MAX,
     [](char* b, size_t n) { std::snprintf(b, n, "%d", game.skill_level.load()); },
     [](const char*, const OptionValue& v) { game.skill_level = static_cast<int32_t>(v.number); }},
};

void print_option(const UciOption& option) {
    char current[4400] = "";
    if (option.current) option.current(current, sizeof current);
    char line[4600];
    switch (option.type) {
        case OptionType::spin:
            std::snprintf(line, sizeof line, "option name %s type spin default %s min %lld max %lld\n", option.name,
                          current, static_cast<long long>(option.min), static_cast<long long>(option.max));
            break;
        case OptionType::check:
            std::snprintf(line, sizeof line, "option name %s type check default %s\n", option.name, current);
            break;
        case OptionType::button:
            std::snprintf(line, sizeof line, "option name %s type button\n", option.name);
            break;
        case OptionType::string:
            std::snprintf(line, sizeof line, "option name %s type string default %s\n", option.name,
                          current[0] ? current : "<empty>");
            break;
        case OptionType::combo: {
            int length = std::snprintf(line, sizeof line, "option name %s type combo default %s", option.name, current);
            for (const char* const* choice = option.choices; *choice != nullptr; ++choice)
                length += std::snprintf(line + length, sizeof line - static_cast<size_t>(length), " var %s", *choice);
            std::snprintf(line + length, sizeof line - static_cast<size_t>(length), "\n");
            break;
        }
    }
    send(line);
}

void command_uci() {
    char line[128];
    std::snprintf(line, sizeof line, "id name Corvane %s\n", CORVANE_VERSION);
    send(line);
    send("id author the Corvane developers\n");
    for (const UciOption& option : options) print_option(option);
    send("uciok\n");
}

// Splits "name N... [value V...]" (the command's line, blanks already cut at
// both ends) into the option's name, its words joined by single blanks, and the
// value as written. False when there is no name.
bool split_setoption(char* line, char* name, size_t name_size, const char*& value) {
    value = nullptr;
    char* c = line;
    auto next_word = [&](char*& start, char*& end) {
        while (*c == ' ' || *c == '\t') ++c;
        if (*c == '\0') return false;
        start = c;
        while (*c != '\0' && *c != ' ' && *c != '\t') ++c;
        end = c;
        return true;
    };
    char *start, *end;
    if (!next_word(start, end) || end - start != 4 || std::strncmp(start, "name", 4) != 0) return false;
    name[0] = '\0';
    size_t length = 0;
    while (next_word(start, end)) {
        const size_t word = static_cast<size_t>(end - start);
        if (word == 5 && std::strncmp(start, "value", 5) == 0) {
            while (*c == ' ' || *c == '\t') ++c;
            value = c;
            break;
        }
        if (length > 0 && length + 1 < name_size) name[length++] = ' ';
        const size_t room = name_size - 1 - length;
        std::memcpy(name + length, start, std::min(word, room));
        length += std::min(word, room);
        name[length] = '\0';
    }
    return length > 0;
}

// The option of that name (any case), or null.
const UciOption* find_option(const char* name) {
    for (const UciOption& candidate : options)
        if (same_text_ignoring_case(candidate.name, name)) return &candidate;
    return nullptr;
}

// Checks the value's text against the option's type and range and applies it;
// a refused value is reported and changes nothing.
void set_option(const UciOption& option, const char* text) {
    OptionValue parsed;
    switch (option.type) {
        case OptionType::spin:
            if (!parse_integer(text, parsed.number)) {
                info_string("option %s: \"%s\" is not a whole number; nothing changed", option.name, text);
                return;
            }
            if (parsed.number < option.min || parsed.number > option.max) {
                info_string("option %s: %s is outside %lld to %lld; nothing changed", option.name, text,
                            static_cast<long long>(option.min), static_cast<long long>(option.max));
                return;
            }
            break;
        case OptionType::check:
            if (same_text_ignoring_case(text, "true")) {
                parsed.flag = true;
            } else if (!same_text_ignoring_case(text, "false")) {
                info_string("option %s: \"%s\" is neither true nor false; nothing changed", option.name, text);
                return;
            }
            break;
        case OptionType::button:
            break;
        case OptionType::string:
            parsed.text = same_text_ignoring_case(text, "<empty>") ? "" : text;
            break;
        case OptionType::combo:
            for (const char* const* choice = option.choices; *choice != nullptr; ++choice)
                if (same_text_ignoring_case(text, *choice)) parsed.text = *choice;
            if (parsed.text[0] == '\0') {
                info_string("option %s: \"%s\" is not one of its values; nothing changed", option.name, text);
                return;
            }
            break;
    }
    option.apply(option.name, parsed);
}

void command_setoption() {
    static char line[4400];
    read_rest_of_line(line, sizeof line);
    char name[TOKEN_SIZE];
    const char* value = nullptr;
    if (!split_setoption(line, name, sizeof name, value)) {
        info_string("setoption: expected \"setoption name NAME [value VALUE]\"");
        return;
    }
    const UciOption* option = find_option(name);
    if (option == nullptr) {
        info_string("no such option: %s", name);
        return;
    }
    set_option(*option, value ? value : "");
}

// The options that XBoard sets with commands of its own ("memory", "cores",
// "hard" and "easy", "variant") are not offered to it again as options.
bool offered_to_xboard(const UciOption& option) {
    for (const char* own : {"Hash", "Threads", "Ponder", "UCI_Chess960"})
        if (std::strcmp(option.name, own) == 0) return false;
    return true;
}

// A string option that names a file gets XBoard's file chooser.
bool names_a_file(const UciOption& option) {
    const size_t length = std::strlen(option.name);
    return length >= 4 && std::strcmp(option.name + length - 4, "File") == 0;
}

// ---------------------------------------------------------------------------
// Positions.

// The position being read: the game is replaced by it only when it is read.
Position reading;
UndoRecord reading_history[MAX_UNDO];

// The game becomes the position read, its history with it. Under output_lock:
// the search thread copies the game under it.
void commit_position() {
    game.output_lock.acquire();
    std::copy(reading_history, reading_history + reading.ply_count, undo_stack);
    copy_position(reading, game.game_position);
    game.game_position.history = undo_stack;
    game.output_lock.release();
}

// "position startpos | fen F1 ... F6 [moves M1 M2 ...]". A refused position
// keeps the game as it was; an illegal move keeps the position before it. The
// moves are read and played one at a time, so a long game is one pass.
void command_position() {
    reading.history = reading_history;
    reading.chess960 = game.uci_chess960.load();
    char token[TOKEN_SIZE];
    bool more = read_line_token(token);
    if (more && is(token, "startpos")) {
        settspos(reading, START_FEN);
        more = read_line_token(token);
    } else if (more && is(token, "fen")) {
        // Up to the word "moves": six fields, or four with the counters 0 and 1.
        char fen[8 * TOKEN_SIZE] = "";
        char halfmoves[TOKEN_SIZE] = "0";
        int fields = 0;
        while ((more = read_line_token(token)) && !is(token, "moves")) {
            if (fields < 6) {
                if (fields > 0) std::strcat(fen, " ");
                std::strcat(fen, token);
                if (fields == 4) std::snprintf(halfmoves, sizeof halfmoves, "%s", token);
            }
            ++fields;
        }
        if (fields == 4) std::strcat(fen, " 0 1");
        if (fields == 5) std::strcat(fen, " 1");
        int64_t clock = 0;
        if (fields < 4 || fields > 6 || !parse_integer(halfmoves, clock) || clock < 0 ||
            settspos(reading, fen) == nullptr) {
            info_string("illegal position (refused; the position stays as it was): %s", fen);
            if (more) skip_line();
            return;
        }
        char reason[160];
        if (!check_fen_fields(fen, reading, reason, sizeof reason)) {
            info_string("illegal position (%s; refused, the position stays as it was): %s", reason, fen);
            if (more) skip_line();
            return;
        }
        // The halfmove clock counts toward the fifty-move rule of the search.
        reading.fifty_count = clamp32(clock, 0, 1000);
    } else {
        info_string("position: expected \"startpos\" or \"fen\"%s%s; the position stays as it was",
                    more ? ", not " : "", more ? token : "");
        if (more) skip_line();
        return;
    }

    if (more && !is(token, "moves")) {
        info_string("position: expected \"moves\", not %s", token);
        skip_line();
        more = false;
    }
    while (more && read_line_token(token)) {
        const Move move = history_has_room(reading) ? parse_uci_move(token, reading) : 0;
        if (move == 0) {
            info_string(history_has_room(reading) ? "illegal move: %s (the position is the one before it)"
                                                  : "the game is too long: %s and the moves after it are ignored",
                        token);
            skip_line();
            break;
        }
        make_move(reading, move);
    }
    commit_position();
}

// ---------------------------------------------------------------------------
// "go".

void read_go(GoCommand& go) {
    char token[TOKEN_SIZE];
    bool more = read_line_token(token);
    struct NumberWord {
        const char* word;
        int64_t* value;
    };
    const NumberWord numbers[] = {
        {"wtime", &go.time_left[WHITE]}, {"btime", &go.time_left[BLACK]}, {"winc", &go.increment[WHITE]},
        {"binc", &go.increment[BLACK]},  {"movestogo", &go.moves_to_go},  {"movetime", &go.move_time},
        {"depth", &go.depth},            {"nodes", &go.nodes},            {"mate", &go.mate},
    };
    auto number_word = [&](const char* text) -> const NumberWord* {
        for (const NumberWord& candidate : numbers)
            if (is(text, candidate.word)) return &candidate;
        return nullptr;
    };
    auto keyword = [&](const char* text) {
        return number_word(text) != nullptr || is(text, "infinite") || is(text, "ponder") || is(text, "searchmoves");
    };
    while (more) {
        if (const NumberWord* number = number_word(token)) {
            char word[TOKEN_SIZE];
            std::snprintf(word, sizeof word, "%s", token);
            more = read_line_token(token);
            int64_t value = 0;
            if (more && parse_integer(token, value)) {
                *number->value = value;
                more = read_line_token(token);
            } else {
                info_string("go: %s needs a number; ignored", word);
            }
        } else if (is(token, "infinite")) {
            go.infinite = true;
            more = read_line_token(token);
        } else if (is(token, "ponder")) {
            go.ponder = true;
            more = read_line_token(token);
        } else if (is(token, "searchmoves")) {
            // The moves up to the next word of the command.
            while ((more = read_line_token(token)) && !keyword(token)) {
                const Move move = parse_uci_move(token, game.game_position);
                if (move == 0) {
                    info_string("go: searchmoves: %s is not a legal move here; ignored", token);
                    continue;
                }
                if (go.search_move_count < MAX_MOVES &&
                    std::find(go.search_moves, go.search_moves + go.search_move_count, move) ==
                        go.search_moves + go.search_move_count)
                    go.search_moves[go.search_move_count++] = move;
            }
        } else {
            info_string("go: unknown word %s; ignored", token);
            more = read_line_token(token);
        }
    }
}

void command_go() {
    GoCommand go;
    read_go(go);
    finish_search();
    last_counters_line = read_clock();
    const int side = game.game_position.side_to_move;
    apply_go_limits(go, side);
    start_search();
}

void command_stop() {
    if (!uci_search_running()) return;
    game.uci_stop = 1;
    game.stop_search = 1;
    notify_search_waiters();
}

// The ponder search becomes the search for the move: the clock of its "go"
// applies from now on, measured from the start of the ponder search. Decided
// under output_lock, where the search thread decides how its search ends.
void command_ponderhit() {
    game.output_lock.acquire();
    const bool pondering = uci_search_running() && game.uci_go.load() == UCI_GO_PONDER;
    if (pondering) {
        set_time_limits();
        game.uci_go = UCI_GO_TIMED;
        game.pondering = 0;
    }
    game.output_lock.release();
    if (pondering) notify_search_waiters();
    if (!pondering) info_string("ponderhit: no ponder search runs");
}

void command_ucinewgame() {
    finish_search();
    reading.history = reading_history;
    reading.chess960 = game.uci_chess960.load();
    settspos(reading, START_FEN);
    commit_position();
}

// ---------------------------------------------------------------------------
// Reports.

constexpr int64_t PROGRESS_EVERY_MS = 1000;  // the longest silence while a search runs
constexpr int64_t CURRMOVE_AFTER_MS = 3000;  // root moves are named once a search runs this long

// " nodes N nps N time N hashfull N", from the counters of a report.
int format_counters(char* line, size_t size, uint64_t nodes, int64_t elapsed_ms) {
    const int64_t ms = std::max<int64_t>(elapsed_ms, 0);
    const uint64_t nps = nodes * 1000 / static_cast<uint64_t>(ms + 1);
    return std::snprintf(line, size, " nodes %llu nps %llu time %lld hashfull %d", static_cast<unsigned long long>(nodes),
                         static_cast<unsigned long long>(nps), static_cast<long long>(ms), hash_full_permille());
}

// "info depth D seldepth S [score X [bound]] nodes ... time T pv M...", with
// the line lengthened from the tables up to the depth it comes from. `bound`:
// BOUND_EXACT, BOUND_LOWER, BOUND_UPPER, or BOUND_NONE for no score at all.
void send_line_report(const ThinkingReport& report, int bound) {
    PvLine pv = *report.pv;
    extend_pv_from_table(*report.root, pv, report.depth);
    char line[200 + MAX_PLY * 6];
    int length = std::snprintf(line, sizeof line, "info depth %d seldepth %d", report.depth,
                               std::max(report.seldepth, report.depth));
    if (report.multipv > 0)
        length += std::snprintf(line + length, sizeof line - static_cast<size_t>(length), " multipv %d", report.multipv);
    if (bound != BOUND_NONE) {
        char score[32];
        format_uci_score(score, sizeof score, report.score);
        length += std::snprintf(line + length, sizeof line - static_cast<size_t>(length), " score %s%s", score,
                                bound == BOUND_LOWER ? " lowerbound" : bound == BOUND_UPPER ? " upperbound" : "");
    }
    length += format_counters(line + length, sizeof line - static_cast<size_t>(length), report.nodes, report.elapsed_ms);
    length += std::snprintf(line + length, sizeof line - static_cast<size_t>(length), " pv");
    for (int i = 0; i < pv.count && length + 8 < static_cast<int>(sizeof line); ++i) {
        char move[6];
        move_to_uci(move, pv.moves[i].move);
        length += std::snprintf(line + length, sizeof line - static_cast<size_t>(length), " %s", move);
    }
    std::snprintf(line + length, sizeof line - static_cast<size_t>(length), "\n");
    last_counters_line = read_clock();
    send(line);
}

void uci_thinking(const ThinkingReport& report) {
    switch (report.kind) {
        case ThinkingKind::new_best: return;
        case ThinkingKind::fail_high: send_line_report(report, BOUND_LOWER); break;
        case ThinkingKind::fail_low: send_line_report(report, BOUND_UPPER); break;
        case ThinkingKind::iteration_done: send_line_report(report, BOUND_EXACT); break;
    }
}

// The counters once a second while no other line gives them, and the root
// move being searched once the search has run for a few seconds.
void uci_progress(const ProgressReport& report) {
    char line[200];
    if (report.current_move != 0) {
        if (report.elapsed_ms < CURRMOVE_AFTER_MS) return;
        char move[6];
        move_to_uci(move, report.current_move);
        std::snprintf(line, sizeof line, "info depth %d currmove %s currmovenumber %d\n", report.depth, move,
                      report.current_number);
        send(line);
        return;
    }
    const int64_t now = read_clock();
    if (now - last_counters_line.load() < PROGRESS_EVERY_MS) return;
    int length = std::snprintf(line, sizeof line, "info depth %d seldepth %d", std::max(report.depth, 1),
                               std::max({report.seldepth, report.depth, 1}));
    length += format_counters(line + length, sizeof line - static_cast<size_t>(length), report.nodes, report.elapsed_ms);
    std::snprintf(line + length, sizeof line - static_cast<size_t>(length), "\n");
    last_counters_line = now;
    send(line);
}

void uci_best_move(Position&, Move best, Move ponder) {
    char best_text[6], ponder_text[6];
    move_to_uci(best_text, best);
    char line[32];
    if (best != 0 && ponder != 0) {
        move_to_uci(ponder_text, ponder);
        std::snprintf(line, sizeof line, "bestmove %s ponder %s\n", best_text, ponder_text);
    } else {
        std::snprintf(line, sizeof line, "bestmove %s\n", best_text);
    }
    send(line);
}

void uci_game_result(int, bool) {}

}  // namespace

const SearchReporter uci_reporter = {uci_thinking, uci_progress, uci_best_move, uci_game_result};

Move ponder_move_after(const Position& position, const PvLine& line) {
    if (line.count == 0) return 0;
    Position after;
    copy_position(position, after);
    make_move(after, line.moves[0].move);
    if (line.count > 1 && is_move_valid(after, line.moves[1].move)) return line.moves[1].move;
    return table_move(after);
}

void answer_uci_search(Position& position, int result) {
    if (root_pv.count == 0 || root_pv.moves[0].move == 0) {
        // No move: mate or stalemate on the board.
        send(result == RESULT_CHECKMATE ? "info depth 0 score mate 0\n" : "info depth 0 score cp 0\n");
        uci_best_move(position, 0, 0);
        return;
    }
    PvLine line = root_pv;
    ThinkingReport report = root_line_report(main_worker, position);
    extend_pv_from_table(position, line, std::max(report.depth, 2));
    report.pv = &line;
    // After several lines the answer's line is line 1, unless a limited
    // strength chose another; a limited engine does not ponder. An analysis
    // is never limited.
    const bool limited = strength_limited() && !analysis_search();
    if (root_lines.count > 1 && !limited) report.multipv = 1;
    send_line_report(report, main_worker.line_bound);
    uci_best_move(position, line.moves[0].move, limited ? 0 : ponder_move_after(position, line));
}

int32_t hash_bytes_per_table(int32_t megabytes) {
    return static_cast<int32_t>(static_cast<int64_t>(std::clamp(megabytes, UCI_HASH_MIN, UCI_HASH_MAX)) * 1048576 / 2);
}

void move_to_uci(char* buffer, Move move) {
    if (move == 0) {
        std::memcpy(buffer, "0000", 5);
        return;
    }
    move_to_coord(buffer, move);
    const int promotion = move_promotion(move);
    buffer[4] = promotion == 0 ? '\0' : "  bnrq"[promotion];
    buffer[5] = '\0';
}

Move parse_uci_move(const char* text, Position& position) {
    const size_t length = std::strlen(text);
    if (length != 4 && length != 5) return 0;
    auto square = [](char file, char rank) {
        return file >= 'a' && file <= 'h' && rank >= '1' && rank <= '8' ? (file - 'a') + 8 * ('8' - rank) : -1;
    };
    const int from = square(text[0], text[1]), to = square(text[2], text[3]);
    if (from < 0 || to < 0) return 0;
    int promotion = 0;
    if (length == 5) {
        switch (std::tolower(static_cast<unsigned char>(text[4]))) {
            case 'q': promotion = QUEEN; break;
            case 'r': promotion = ROOK; break;
            case 'b': promotion = BISHOP; break;
            case 'n': promotion = KNIGHT; break;
            default: return 0;
        }
    }
    MoveEntry list[MAX_MOVES];
    MoveEntry* const end = generate_legal_moves(list, position);
    for (const MoveEntry* entry = list; entry != end; ++entry)
        if (move_from(entry->move) == from && move_to(entry->move) == to && move_promotion(entry->move) == promotion)
            return entry->move;
    return 0;
}

void format_uci_score(char* buffer, size_t size, int32_t score) {
    if (score >= MATE_BOUND)
        std::snprintf(buffer, size, "mate %d", (MATE_SCORE - score + 1) / 2);
    else if (score <= -MATE_BOUND)
        std::snprintf(buffer, size, "mate %d", -((MATE_SCORE + score + 1) / 2));
    else
        std::snprintf(buffer, size, "cp %d", score);
}

void apply_go_limits(const GoCommand& go, int side_to_move) {
    auto given = [](int64_t value) { return value != NOT_GIVEN; };
    const bool clock = given(go.time_left[WHITE]) || given(go.time_left[BLACK]) || given(go.increment[WHITE]) ||
                       given(go.increment[BLACK]) || given(go.moves_to_go);
    const bool bounded = given(go.depth) || given(go.nodes) || given(go.mate);
    const bool infinite = go.infinite || (!clock && !given(go.move_time) && !bounded && !go.ponder);

    // Time: a fixed time, the clock of the side to move, or none.
    game.level_increment_ms = 0;
    game.engine_time_left = 0;
    // "movetime" is spent to its end: no iteration is given up for want of time.
    game.whole_move_time = given(go.move_time) ? 1 : 0;
    game.moves_to_go = given(go.moves_to_go) ? clamp32(go.moves_to_go, 0, INT32_MAX) : 0;
    if (given(go.move_time)) {
        game.fixed_move_time = clamp32(go.move_time, 1, INT32_MAX);
    } else if (clock) {
        game.fixed_move_time = 0;
        if (given(go.time_left[side_to_move]))
            game.engine_time_left = clamp32(go.time_left[side_to_move], 0, INT32_MAX);
        if (given(go.increment[side_to_move]))
            game.level_increment_ms = clamp32(go.increment[side_to_move], 0, INT32_MAX);
    } else {
        game.fixed_move_time = INT32_MAX;  // no time limit
    }

    // Depth: the one given, a mate in N moves within 2N - 1 plies, or the usual.
    int64_t depth = infinite ? ANALYZE_MAX_DEPTH : DEFAULT_MAX_DEPTH;
    if (given(go.depth) || given(go.mate)) depth = MAX_PLY - 1;
    if (given(go.depth)) depth = std::min(depth, go.depth);
    if (given(go.mate)) depth = std::min<int64_t>(depth, 2 * std::clamp<int64_t>(go.mate, 1, MAX_PLY) - 1);
    game.max_depth = clamp32(depth, 1, MAX_PLY - 1);

    // Nodes: checked more often the smaller the budget. A limited strength
    // has a budget of its own, also while it ponders (a GUI may ask a limited
    // engine to ponder all the same: after "ponderhit" that search gives the
    // move), but not in an analysis.
    const uint64_t level_budget = infinite ? 0 : strength_node_budget();
    if (given(go.nodes) || level_budget > 0) {
        uint64_t nodes = given(go.nodes) ? static_cast<uint64_t>(std::max<int64_t>(go.nodes, 1)) : level_budget;
        if (level_budget > 0) nodes = std::min(nodes, level_budget);
        game.node_limit = nodes;
        game.check_interval = static_cast<uint32_t>(std::clamp<uint64_t>(nodes / 64, 1, DEFAULT_CHECK_INTERVAL));
    } else {
        game.node_limit = 0;
        game.check_interval = DEFAULT_CHECK_INTERVAL;
    }

    std::copy(go.search_moves, go.search_moves + go.search_move_count, game.search_moves);
    game.search_move_count = go.search_move_count;

    // An infinite search and a ponder search run without the clock (and
    // without the book); the answer of an infinite one waits for "stop".
    game.uci_go = infinite ? UCI_GO_INFINITE : go.ponder ? UCI_GO_PONDER : UCI_GO_TIMED;
}

bool uci_search_running() { return go_ticket != 0 && !search_finished(go_ticket); }

void wait_for_uci_search() {
    if (go_ticket == 0) return;
    wait_search_finished(go_ticket);
    game.output_lock.acquire();  // the answer is printed under it
    game.output_lock.release();
}

void enter_uci_mode() {
    // A search that a console user started ends first, reporting nothing, and
    // requests still queued are gone with their posts: nothing of the console
    // session wakes the search thread in UCI mode.
    take_game_for_change();
    reset_game_state();
    game.root_draw_claims = 0;
    set_search_reporter(uci_reporter);
    game.uci_mode = 1;
    game.position_lock.release();
    command_uci();
}

void finish_uci_search_at_end_of_input() {
    // An infinite or ponder search would wait for "stop" that cannot come.
    if (!uci_search_running()) return;
    if (game.uci_go.load() != UCI_GO_TIMED) command_stop();
    wait_search_finished(go_ticket);
}

void handle_uci_command(const char* token) {
    if (is(token, "uci")) {
        command_uci();
    } else if (is(token, "isready")) {
        send("readyok\n");
    } else if (is(token, "debug")) {
        skip_line();  // "on" or "off": the engine has no more to say either way
    } else if (is(token, "setoption")) {
        command_setoption();
    } else if (is(token, "register")) {
        skip_line();  // nothing to register
    } else if (is(token, "ucinewgame")) {
        command_ucinewgame();
    } else if (is(token, "position")) {
        command_position();
    } else if (is(token, "go")) {
        command_go();
    } else if (is(token, "stop")) {
        command_stop();
    } else if (is(token, "ponderhit")) {
        command_ponderhit();
    } else if (is(token, "quit")) {
        quit_engine();
    } else {
        info_string("unknown command: %s", token);
    }
}

void set_engine_option(const char* name, const char* value) {
    if (const UciOption* option = find_option(name)) set_option(*option, value);
}

void send_xboard_option_features() {
    for (const UciOption& option : options) {
        if (!offered_to_xboard(option)) continue;
        char current[4400] = "";
        if (option.current) option.current(current, sizeof current);
        char line[4600];
        int length = std::snprintf(line, sizeof line, "feature option=\"%s ", option.name);
        auto add = [&](const char* format, auto... values) {
            length += std::snprintf(line + length, sizeof line - static_cast<size_t>(length), format, values...);
            length = std::min(length, static_cast<int>(sizeof line) - 1);
        };
        switch (option.type) {
            case OptionType::spin:
                add("-spin %s %lld %lld", current, static_cast<long long>(option.min),
                    static_cast<long long>(option.max));
                break;
            case OptionType::check: add("-check %d", std::strcmp(current, "true") == 0 ? 1 : 0); break;
            case OptionType::button: add("-button"); break;
            case OptionType::string: add(names_a_file(option) ? "-file %s" : "-string %s", current); break;
            case OptionType::combo:
                add("-combo");
                for (const char* const* choice = option.choices; *choice != nullptr; ++choice)
                    add("%s %s%s", choice == option.choices ? "" : " ///", std::strcmp(*choice, current) == 0 ? "*" : "",
                        *choice);
                break;
        }
        add("\"\n");
        EngineLog(0, line);
    }
}

void set_xboard_option(const char* line) {
    // "NAME=VALUE", or "NAME" alone for a button.
    const char* equals = std::strchr(line, '=');
    char name[TOKEN_SIZE];
    const size_t name_length = std::min<size_t>(equals ? static_cast<size_t>(equals - line) : std::strlen(line),
                                                sizeof name - 1);
    std::memcpy(name, line, name_length);
    name[name_length] = '\0';
    const char* value = equals ? equals + 1 : "";
    const UciOption* option = find_option(name);
    if (option == nullptr || !offered_to_xboard(*option)) {
        EngineLogf(0, "Error (no such option): option %s\n", line);
        return;
    }
    if (option->type == OptionType::check) {
        // XBoard's check boxes are 1 and 0.
        if (std::strcmp(value, "1") != 0 && std::strcmp(value, "0") != 0) {
            info_string("option %s: \"%s\" is neither 1 nor 0; nothing changed", option->name, value);
            return;
        }
        value = value[0] == '1' ? "true" : "false";
    }
    set_option(*option, value);
}
