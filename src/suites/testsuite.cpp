// SPDX-License-Identifier: GPL-3.0-or-later
#include "suites/testsuite.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/log.h"
#include "board/draw_board.h"
#include "board/position.h"
#include "engine/game_state.h"
#include "engine/timeman.h"
#include "moves/notation.h"
#include "search/iterate.h"
#include "search/ordering.h"
#include "search/tt.h"

namespace {

constexpr int32_t DEFAULT_SUITE_MOVE_TIME = 1000;  // milliseconds per position without "time="

struct SuiteScore {
    unsigned right = 0;
    unsigned wrong = 0;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* skip_blanks(const char* text) {
    while (is_blank(*text)) ++text;
    return text;
}

// One whole line with its line end; a last line without a line end counts too.
// Of a line longer than MAX_SUITE_LINE only the start is kept and too_long is
// set, so that a file without line ends cannot fill the memory. False at the
// end of the file.
bool read_suite_line(FILE* file, std::string& line, bool& too_long) {
    line.clear();
    too_long = false;
    for (int c = std::getc(file); c != EOF; c = std::getc(file)) {
        if (line.size() < MAX_SUITE_LINE)
            line.push_back(static_cast<char>(c));
        else
            too_long = true;
        if (c == '\n') return true;
    }
    return !line.empty();
}

bool is_blank_line(const std::string& line) {
    for (char c : line)
        if (!is_blank(c)) return false;
    return true;
}

// End of the token that starts at text: a blank, ";" or the end of the text.
const char* token_end(const char* text) {
    while (*text != '\0' && *text != ';' && !is_blank(*text)) ++text;
    return text;
}

bool is_number(const char* begin, const char* end) {
    for (const char* c = begin; c < end; ++c)
        if (*c < '0' || *c > '9') return false;
    return begin < end;
}

// Just after the "bm" opcode among the line's operations, or null when there is
// none. Other operations are passed over up to their closing ";", which may not
// be inside a quoted operand (id "a; b";). A bare number cannot be an opcode: it
// is a FEN move counter standing before the operations and is passed over alone.
const char* find_best_move_operation(const char* text) {
    for (const char* place = skip_blanks(text); *place != '\0'; place = skip_blanks(place)) {
        const char* opcode_end = token_end(place);
        if (opcode_end - place == 2 && place[0] == 'b' && place[1] == 'm') return opcode_end;
        if (is_number(place, opcode_end)) {
            place = opcode_end;
            continue;
        }
        bool quoted = false;
        const char* close = opcode_end;
        for (; *close != '\0' && (quoted || *close != ';'); ++close)
            if (*close == '"') quoted = !quoted;
        if (*close == '\0') return nullptr;
        place = close + 1;
    }
    return nullptr;
}

[[noreturn]] void best_move_unreadable() {
    EngineLog(1, "couldn't parse move!\n");
    draw_board(game.game_position);
    std::exit(1);
}

Move engine_choice() { return root_pv.count > 0 ? root_pv.moves[0].move : 0; }

// Fixed time per position, on empty tables so that no position depends on the
// ones before it.
void search_position() {
    if (game.fixed_move_time.load() == 0) game.fixed_move_time = DEFAULT_SUITE_MOVE_TIME;
    game.soft_time_limit = game.fixed_move_time.load();
    game.hard_time_limit = game.fixed_move_time.load();
    clear_hash_tables();
    game.stop_search = 0;
    set_time_limits();
    // Only the node search's clock check stops it: a suite position gets its
    // whole time.
    iterative_deepening(game.game_position, 0);
}

void run_line(const std::string& line, SuiteScore& score) {
    EngineLog(1, "\n======================================================================\n");
    EngineLog(1, line.c_str());
    if (line.back() != '\n') EngineLog(1, "\n");

    // The fields without the line end (settspos would take "\r" or "\n" into the
    // last field it reads) and without leading blanks.
    std::string fields = line;
    while (!fields.empty() && is_blank(fields.back())) fields.pop_back();
    const char* rest = settspos(game.game_position, skip_blanks(fields.c_str()));
    if (rest == nullptr) {
        EngineLog(1, "\nposition refused; line skipped.\n");
        return;
    }

    Move best_moves[MAX_BEST_MOVES] = {};
    const int reported = GetMoves(rest, best_moves);
    EngineLogf(1, "%d move(s) parsed.\n\n", reported);
    if (best_moves[0] == 0) {
        EngineLog(1, "no best move to compare with; line skipped.\n");
        return;
    }
    draw_board(game.game_position);

    search_position();

    const Move chosen = engine_choice();
    bool matched = false;
    for (Move best : best_moves)
        if (best != 0 && best == chosen) matched = true;
    if (matched) {
        EngineLog(1, "right! ");
        ++score.right;
    } else {
        EngineLog(1, "wrong. ");
        ++score.wrong;
    }
    EngineLogf(1, "(%u/%u)\n", score.right, score.right + score.wrong);
}

}  // namespace

void run_test_suite(const char* path) {
    // Batch modes run before the start-up allocates the tables.
    allocate_trans_table();
    game.book_enabled = 0;

    FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        EngineLog(1, "couldn't open test suite file.\n");
        return;
    }
    SuiteScore score;
    std::string line;
    bool too_long = false;
    while (read_suite_line(file, line, too_long)) {
        if (too_long) {
            EngineLogf(1, "\na line of more than %zu characters is no suite line; skipped.\n", MAX_SUITE_LINE);
            continue;
        }
        if (is_blank_line(line)) continue;
        run_line(line, score);
    }
    EngineLogf(1, "\n\nright: %u\nwrong: %u\n\n", score.right, score.wrong);
    std::fclose(file);
}

int GetMoves(const char* text, Move* list) {
    bool unreadable = false;
    const int count = read_best_moves(text, list, unreadable);
    if (unreadable) best_move_unreadable();
    return count;
}

int read_best_moves(const char* text, Move* list, bool& unreadable) {
    unreadable = false;
    const char* place = find_best_move_operation(text);
    if (place == nullptr) {
        EngineLog(1, "no best-move operation (bm) on this line\n");
        return 0;
    }
    int count = 0;
    for (;;) {
        place = skip_blanks(place);
        if (*place == ';') return count;  // the list is closed
        if (*place == '\0') {
            EngineLog(1, "early exit in GetMoves()");
            return 0;
        }
        const char* move_end = token_end(place);
        const char* after = skip_blanks(move_end);
        // A move that the line ends without ";" leaves the list unclosed.
        if (*after == '\0') {
            EngineLog(1, "early exit in GetMoves()");
            return 0;
        }
        const bool last = *after == ';';
        const std::string move_text(place, move_end);
        EngineLog(1, "parsing:");
        EngineLog(1, move_text.c_str());
        EngineLog(1, "\n");
        const Move move = parse_move(move_text.c_str(), game.game_position).move;
        if (move == 0) {
            unreadable = true;
            return 0;
        }
        list[count++] = move;
        if (count == MAX_BEST_MOVES || last) return count;
        place = after;
    }
}
