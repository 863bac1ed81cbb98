// SPDX-License-Identifier: GPL-3.0-or-later
#include "tune/datagen.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include "app/log.h"
#include "board/attack.h"
#include "board/make_move.h"
#include "engine/game_state.h"
#include "eval/eval.h"
#include "moves/movegen.h"
#include "search/draw.h"
#include "search/iterate.h"
#include "search/modern/modern_node.h"
#include "search/modern/modern_search.h"
#include "search/search.h"
#include "search/style.h"
#include "search/tt.h"
#include "search/worker.h"
#include "tune/random.h"

namespace {

// The history of the game being played (and of the searches on it).
UndoRecord game_history[MAX_UNDO];

// A game's draws depend on nothing but its seed.
using GameRandom = TuneRandom;

// The generator depends only on the run's seed and the game's index: the seed generator's first
// draw is mixed with the index times a fixed constant, and one draw is discarded before use. A
// game therefore repeats whichever stream plays it.
GameRandom game_random(uint64_t seed, uint64_t index) {
    GameRandom mixer{seed};
    GameRandom random{mixer.next() ^ (index * 0xD1B54A32D192ED03ULL)};
    random.next();
    return random;
}

struct SearchOutcome {
    Move move;
    int32_t score;  // from the side to move
};

// The engine's own search of the position (modern style, node limit of datagen_prepare).
SearchOutcome search_position(Position& p) {
    // The flag is cleared first so that a stop left over from an earlier search does not end this
    // one at once.
    game.stop_search = 0;
    iterative_deepening(p, 0);
    const PvLine& line = main_worker.root_pv;
    // The result is the first entry of the main worker's root line; a line with no entries gives
    // move 0.
    return {line.count > 0 ? line.moves[0].move : 0, line.moves[0].score};
}

// The end of the game in the position, by the rules (RESULT_NONE while it goes on).
int game_over(Position& p) {
    MoveEntry list[MAX_MOVES];
    // No legal move is tested first, so mate and stalemate come before the draw rules below.
    if (generate_legal_moves(list, p) == list) return side_to_move_in_check(p) ? RESULT_CHECKMATE : RESULT_STALEMATE;
    if (is_insufficient_material(p)) return RESULT_NO_MATERIAL;
    // A repetition_count of 2 or more ends the game as a repetition, and fifty_count at 100 or
    // more ends it by the fifty-move rule.
    if (repetition_count(p) >= 2) return RESULT_REPETITION;
    if (p.fifty_count >= 100) return RESULT_FIFTY_MOVES;
    return RESULT_NONE;
}

// A start drawn at random, random_plies random legal moves from it, and a quick
// search that finds the result within opening_limit; drawn again otherwise.
bool make_opening(const DatagenOptions& o, const std::vector<std::string>& starts, GameRandom& random, Position& p) {
    // There are at most 1000 tries. A try is drawn again when it has no legal move, ends at once,
    // or is scored beyond opening_limit. The result is false when every try fails, or at once when
    // settspos refuses a start.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const char* fen = starts.empty() ? START_FEN : starts[random.below(starts.size())].c_str();
        // Every game in this process keeps its undo records in the one game_history array.
        p.history = game_history;
        if (settspos(p, fen) == nullptr) return false;
        bool playable = true;
        for (int ply = 0; ply < o.random_plies && playable; ++ply) {
            MoveEntry list[MAX_MOVES];
            MoveEntry* const end = generate_legal_moves(list, p);
            playable = end != list;
            // The random move is drawn from the game's own generator, so the opening repeats with
            // the seed and the game index.
            if (playable) make_move(p, list[random.below(static_cast<uint64_t>(end - list))].move);
        }
        if (!playable || game_over(p) != RESULT_NONE) continue;
        // The tables are emptied so that this check depends on this position alone, not on earlier
        // tries or games.
        clear_hash_tables();
        // Only the size of the score is compared. With opening_limit 300, a score of -250 keeps
        // the opening and a score of 320 draws again.
        if (std::abs(search_position(p).score) <= o.opening_limit) return true;
    }
    return false;
}

}  // namespace

// Runs the modern quiescence search on p with a full window at ply 0, on main_worker and modern
// thread 0. Its limits never stop it: depth 1, budget and deadline at their maximum, and flags
// that stay 0. It returns the thread so that its PV can be read, or null when there is no thread.
// The limits and flags are static, so the addresses handed to the thread stay valid after the call
// returns.
ModernThread* datagen_quiesce(Position& p, int32_t& score) {
    static std::atomic<int32_t> no_stop{0};
    static std::atomic<int32_t> not_pondering{0};
    static ModernLimits limits{};
    limits.max_depth = 1;
    limits.budget = {INT32_MAX, INT32_MAX};
    limits.deadline = INT32_MAX;
    limits.pondering = &not_pondering;
    limits.stop = &no_stop;
    SearchWorker& w = main_worker;
    // Every call points main_worker at no_stop again and clears its statistics.
    init_search_worker(w, 0, no_stop);
    clear_search_stats(w.stats);
    ModernThread* const t = modern_thread(0);
    if (t == nullptr) return nullptr;
    reset_modern_thread(*t, w, &limits);
    score = modern_quiesce(*t, p, -INFINITE_SCORE, INFINITE_SCORE, 0);
    return t;
}

namespace {

// The thresholds map the results 0, 0.5 and 1 to their text without comparing doubles for
// equality.
const char* result_text(double result) { return result > 0.75 ? "1" : result < 0.25 ? "0" : "0.5"; }

void finish(DatagenGame& g, double result, GameEnd end) {
    g.result = result;
    g.end = end;
}

GameEnd end_of(int result) {
    switch (result) {
        // Only results that game_over can return arrive here, so the default case stands for
        // RESULT_NO_MATERIAL.
        case RESULT_CHECKMATE: return GameEnd::checkmate;
        case RESULT_STALEMATE: return GameEnd::stalemate;
        case RESULT_REPETITION: return GameEnd::repetition;
        case RESULT_FIFTY_MOVES: return GameEnd::fifty_moves;
        default: return GameEnd::no_material;
    }
}

// The score is kept from White's side until the game's result is known and the samples are
// labelled.
struct Candidate {
    std::string fen;
    int32_t white_score;
};

// Up to `count` of the candidates drawn at random, in the order played.
std::vector<size_t> draw_samples(size_t candidates, int count, GameRandom& random) {
    // This is a partial Fisher-Yates shuffle: after keep swaps, the first keep indices are a
    // random choice with no repeats, and sorting restores the order of play. With 5 candidates and
    // count 2, the picks {3, 1} are written as {1, 3}. A negative count keeps none.
    std::vector<size_t> order(candidates);
    for (size_t i = 0; i < candidates; ++i) order[i] = i;
    const size_t keep = std::min(candidates, static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < keep; ++i) std::swap(order[i], order[i + random.below(candidates - i)]);
    order.resize(keep);
    std::sort(order.begin(), order.end());
    return order;
}

// Consecutive plies with the score beyond a bound (from White's side).
struct ScoreRuns {
    // resign_run counts the consecutive plies on which one side stays at or beyond resign_score.
    // For example, with resign_score 1000, the scores 1200, 1100 and -1300 give runs of 1, 2 and
    // then 1 for Black. A score inside the bound resets the run. draw_run counts consecutive plies
    // within draw_score.
    int resign_run = 0, resign_sign = 0, draw_run = 0;

    void add(const DatagenOptions& o, int32_t white) {
        const int sign = white >= o.resign_score ? 1 : white <= -o.resign_score ? -1 : 0;
        resign_run = sign != 0 && sign == resign_sign ? resign_run + 1 : sign != 0 ? 1 : 0;
        resign_sign = sign;
        draw_run = std::abs(white) <= o.draw_score ? draw_run + 1 : 0;
    }
};

// write may take only part of the text, so the loop goes on from where it stopped. An interrupted
// write is retried; any other error, or a write of 0 bytes, is a failure.
bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool parse_number(const char* text, uint64_t low, uint64_t high, uint64_t& value) {
    // A leading digit is required, so a sign or blank that strtoull would accept is refused; "-1"
    // would otherwise wrap to the largest value. The whole text must be the number, with no range
    // error, and it must lie within low to high.
    if (text == nullptr || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    value = v;
    return true;
}

}  // namespace

const char* datagen_usage() {
    return "usage: corvane-datagen [flags]\n"
           "Self-play of the modern style; writes quiet positions as \"FEN | result | score\" lines.\n"
           "  --output FILE        where to write (default: standard output)\n"
           "  --games N            games to play\n"
           "  --positions N        positions to write (with --games: whichever comes first)\n"
           "  --threads N          games at once, one process each (default: all cores)\n"
           "  --nodes N            nodes per move (default 5000)\n"
           "  --seed N             the run's seed (default 1); the same seed gives the same file\n"
           "  --openings FILE      start positions, one FEN a line (default: the standard start)\n"
           "  --random-plies N     random legal plies played from the start (default 8)\n"
           "  --skip N             plies after the opening that are never sampled (default 8)\n"
           "  --sample N           positions kept at most per game (default 10)\n"
           "  --hash MB            transposition tables of each game stream (default 16)\n"
           "  --max-plies N        a game this long is a draw (default 400)\n"
           "  --quiet              no progress lines on standard error\n";
}

bool parse_datagen_options(int argc, char** argv, DatagenOptions& o, std::string& error) {
    // hardware_concurrency may report 0, so at least one stream is used.
    o.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        uint64_t n = 0;
        // The value is the next argument; i moves past it only when it parses, so a bad value is
        // reported with the flag it belongs to.
        auto number = [&](uint64_t low, uint64_t high) {
            if (!parse_number(value, low, high, n)) {
                error = "bad value for " + flag + ": " + (value ? value : "(none)");
                return false;
            }
            ++i;
            return true;
        };
        if (flag == "--quiet") {
            o.progress = false;
        } else if (flag == "--output" || flag == "--openings") {
            if (value == nullptr) {
                error = flag + " needs a file name";
                return false;
            }
            (flag == "--output" ? o.output : o.openings) = value;
            ++i;
        } else if (flag == "--games") {
            if (!number(1, UINT64_MAX)) return false;
            o.games = n;
        } else if (flag == "--positions") {
            if (!number(1, UINT64_MAX)) return false;
            o.positions = n;
        } else if (flag == "--threads") {
            if (!number(1, 256)) return false;
            o.threads = static_cast<int>(n);
        } else if (flag == "--nodes") {
            if (!number(1, UINT64_MAX / 2)) return false;
            o.nodes = n;
        } else if (flag == "--seed") {
            if (!number(0, UINT64_MAX)) return false;
            o.seed = n;
        } else if (flag == "--random-plies" || flag == "--skip" || flag == "--sample") {
            if (!number(0, 200)) return false;
            (flag == "--random-plies" ? o.random_plies : flag == "--skip" ? o.skip_plies : o.sample) = static_cast<int>(n);
        } else if (flag == "--hash") {
            if (!number(1, 1024)) return false;
            o.hash_mb = static_cast<int32_t>(n);
        } else if (flag == "--max-plies") {
            if (!number(1, MAX_GAME_PLIES - 1000)) return false;
            o.max_plies = static_cast<int>(n);
        } else {
            error = "unknown flag: " + flag;
            return false;
        }
    }
    // With neither target set, the run would have no end.
    if (o.games == 0 && o.positions == 0) {
        error = "give --games or --positions";
        return false;
    }
    return true;
}

// Sets up a stream once, before its first game. Time and depth limits are at their maximum, so
// only node_limit ends a search. Book, pondering, strength limit and extra PV lines are off, and
// logging is quiet.
void datagen_prepare(const DatagenOptions& o) {
    set_search_style(SearchStyle::modern);
    engine_log_quiet = true;
    game.book_enabled = 0;
    game.pondering = 0;
    game.multi_pv = 1;
    game.limit_strength = 0;
    game.soft_time_limit = INT32_MAX;
    game.hard_time_limit = INT32_MAX;
    game.max_depth = MAX_PLY - 1;
    game.node_limit = o.nodes;
    // Each MB is 1048576 bytes. For the default of 16, hash_size is 16777216, so entry_count is
    // 349525 and slot_count is 262144.
    game.hash_size = o.hash_mb * 1048576;
    // The tables are allocated last because their size is taken from hash_size, set just above.
    allocate_trans_table();
}

int32_t datagen_stand_pat(const Position& p) { return modern_static_eval(p, main_worker); }

bool datagen_quiet_position(Position& position, Position& quiet) {
    Position p;
    // The game's own position is left untouched; the quiescence line is played on a copy.
    copy_position(position, p);
    int32_t score = 0;
    ModernThread* const t = datagen_quiesce(p, score);
    if (t == nullptr) return false;
    // The quiescence PV is played out to reach the position it ends in; a check or a search draw
    // there rejects the candidate.
    const PvLine line = t->pv[0];
    for (int i = 0; i < line.count; ++i) make_move(p, line.moves[i].move);
    if (side_to_move_in_check(p) || is_search_draw(p)) return false;
    // Quiet as its record will be read: set up afresh from its FEN (no game
    // history, every derived field from the board), no capture or promotion
    // raises the score above standing pat.
    static UndoRecord fresh_history[MAX_PLY + 2];
    char fen[128];
    Position fresh;
    fresh.history = fresh_history;
    if (!write_fen(p, fen, sizeof fen) || settspos(fresh, fen) == nullptr) return false;
    // The quiescence score must equal the static evaluation of the rebuilt position, so no capture
    // or promotion line improves on standing pat.
    if (datagen_quiesce(fresh, score) == nullptr || score != datagen_stand_pat(fresh)) return false;
    copy_position(fresh, quiet);
    return true;
}

// Plays one self-play game. Each ply may add a candidate, the sample is drawn at the end, and
// every sampled line carries the final result. When no opening can be made, the game comes back as
// a default DatagenGame.
DatagenGame datagen_play_game(const DatagenOptions& o, const std::vector<std::string>& starts, uint64_t index) {
    DatagenGame g;
    GameRandom random = game_random(o.seed, index);
    Position p;
    if (!make_opening(o, starts, random, p)) return g;
    char fen[128];
    write_fen(p, fen, sizeof fen);
    g.opening = fen;
    // Emptying the tables makes the game's searches independent of earlier games in this stream,
    // so a game plays the same whichever stream plays it.
    clear_hash_tables();
    std::vector<Candidate> candidates;
    ScoreRuns runs;
    for (int ply = 0;; ++ply) {
        // 1. The rules end the game, or its length does.
        if (const int over = game_over(p)) {
            // The side to move is the side that is mated, so a mate with White to move scores 0.
            const double loser_white = p.side_to_move == WHITE ? 0.0 : 1.0;
            finish(g, over == RESULT_CHECKMATE ? loser_white : 0.5, end_of(over));
            break;
        }
        if (ply >= o.max_plies) {
            finish(g, 0.5, GameEnd::too_long);
            break;
        }
        // 2. The search's move and score.
        const SearchOutcome s = search_position(p);
        // The search scores from the side to move; the score is turned to White's view for
        // adjudication and the record.
        const int32_t white = p.side_to_move == WHITE ? s.score : -s.score;
        // 3. A candidate: past the first plies, not in check, a quiet best move,
        //    no mate score, and a quiet position at the end of its quiescence line.
        Position quiet;
        if (ply >= o.skip_plies && !side_to_move_in_check(p) && !is_capture(s.move) && move_promotion(s.move) == 0 &&
            std::abs(s.score) < MATE_BOUND && datagen_quiet_position(p, quiet)) {
            // The record holds the quiet position at the end of the quiescence line, labelled with
            // the search score of the position actually played.
            write_fen(quiet, fen, sizeof fen);
            candidates.push_back({fen, white});
        }
        // 4. Adjudication by the score.
        runs.add(o, white);
        if (runs.resign_run >= o.resign_plies) {
            // A run with a positive sign means White was ahead on every ply of it, so White wins
            // 1.0. For example, with resign_plies 4, four plies in a row at or beyond resign_score
            // end the game.
            finish(g, runs.resign_sign > 0 ? 1.0 : 0.0, GameEnd::resigned);
            break;
        }
        // Draw adjudication waits until draw_after plies have been played.
        if (ply >= o.draw_after && runs.draw_run >= o.draw_plies) {
            finish(g, 0.5, GameEnd::drawn_by_score);
            break;
        }
        // The move is played only when the game goes on; g.plies counts the plies made after the
        // opening.
        make_move(p, s.move);
        ++g.plies;
    }
    // The samples are drawn after the game, from the same generator, so the choice also repeats
    // with the seed.
    for (size_t i : draw_samples(candidates.size(), o.sample, random))
        g.lines.push_back(candidates[i].fen + " | " + result_text(g.result) + " | " +
                          std::to_string(candidates[i].white_score));
    return g;
}

// Empty lines and lines starting with "#" are skipped. Any other line must set up as a position,
// or the error names the file and the line number, counted from 1. A file with no positions fails.
bool datagen_read_openings(const std::string& path, std::vector<std::string>& starts, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        Position p;
        if (settspos(p, line.c_str()) == nullptr) {
            error = path + ":" + std::to_string(number) + ": not a position";
            return false;
        }
        starts.push_back(line);
    }
    if (starts.empty()) {
        error = path + ": no positions";
        return false;
    }
    return true;
}

namespace {

// One game stream (a child process): games k, k + threads, ... each sent as
// "game INDEX COUNT\n" and its COUNT lines.
[[noreturn]] void run_stream(const DatagenOptions& o, const std::vector<std::string>& starts, int k, int fd) {
    // Runs in a forked child and plays games k, k + threads, and so on. Each block is written
    // whole, so the parent can read it back. With no game target, the stream runs until a write
    // fails or the parent stops it. _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    datagen_prepare(o);
    for (uint64_t index = static_cast<uint64_t>(k); o.games == 0 || index < o.games;
         index += static_cast<uint64_t>(o.threads)) {
        const DatagenGame g = datagen_play_game(o, starts, index);
        std::string block = "game " + std::to_string(index) + " " + std::to_string(g.lines.size()) + "\n";
        for (const std::string& line : g.lines) block += line + "\n";
        if (!write_all(fd, block)) _exit(1);
    }
    close(fd);
    _exit(0);
}

// buffer holds bytes received that do not yet form a whole block; exited is set once the child has
// been reaped.
struct Stream {
    pid_t pid = -1;
    int fd = -1;
    std::string buffer;
    bool exited = false;
};

struct GameBlock {
    std::vector<std::string> lines;
};

// Takes every complete block off the front of a stream's buffer. False when
// the stream sent something that is not a block.
bool take_blocks(Stream& s, std::map<uint64_t, GameBlock>& pending) {
    for (;;) {
        const size_t header_end = s.buffer.find('\n');
        if (header_end == std::string::npos) return true;
        unsigned long long index = 0, count = 0;
        if (std::sscanf(s.buffer.c_str(), "game %llu %llu", &index, &count) != 2) return false;
        size_t at = header_end + 1;
        GameBlock block;
        for (unsigned long long i = 0; i < count; ++i) {
            const size_t end = s.buffer.find('\n', at);
            if (end == std::string::npos) return true;
            block.lines.push_back(s.buffer.substr(at, end - at));
            at = end + 1;
        }
        pending[index] = std::move(block);
        s.buffer.erase(0, at);
    }
}

void print_progress(uint64_t games, uint64_t positions, std::chrono::steady_clock::time_point start) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "games %llu, positions %llu, positions/second %.1f\n", static_cast<unsigned long long>(games),
                 static_cast<unsigned long long>(positions), seconds > 0 ? positions / seconds : 0.0);
}

void stop_streams(std::vector<Stream>& streams) {
    for (Stream& s : streams) {
        // Read ends are closed before SIGTERM is sent, and every child is then waited for, so no
        // stream outlives the run.
        if (s.fd >= 0) close(s.fd);
        s.fd = -1;
        if (s.pid > 0 && !s.exited) kill(s.pid, SIGTERM);
    }
    for (Stream& s : streams)
        if (s.pid > 0) waitpid(s.pid, nullptr, 0);
}

}  // namespace

// Forks one stream per thread and reads their blocks over pipes. Games are written in index order,
// whichever stream finishes first, so the file depends only on the options and the seed.
int datagen_run(const DatagenOptions& o) {
    std::vector<std::string> starts;
    std::string error;
    if (!o.openings.empty() && !datagen_read_openings(o.openings, starts, error)) {
        std::fprintf(stderr, "corvane-datagen: %s\n", error.c_str());
        return 1;
    }
    FILE* out = o.output == "-" ? stdout : std::fopen(o.output.c_str(), "w");
    if (out == nullptr) {
        std::fprintf(stderr, "corvane-datagen: cannot write %s\n", o.output.c_str());
        return 1;
    }
    // Buffered output is flushed before fork, so the children do not write a copy of it.
    std::fflush(nullptr);
    std::vector<Stream> streams(static_cast<size_t>(o.threads));
    for (int k = 0; k < o.threads; ++k) {
        int fds[2];
        if (pipe(fds) != 0) {
            std::fprintf(stderr, "corvane-datagen: no pipe for stream %d\n", k);
            stop_streams(streams);
            return 1;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // The child drops the read ends of earlier streams. Once the parent closes one, no
            // other process holds it open, and that stream's writes fail instead of blocking.
            for (int j = 0; j < k; ++j) close(streams[static_cast<size_t>(j)].fd);
            run_stream(o, starts, k, fds[1]);
        }
        // The parent closes its write end so that the read end sees end of file when the child
        // exits.
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            std::fprintf(stderr, "corvane-datagen: cannot start stream %d\n", k);
            stop_streams(streams);
            return 1;
        }
        streams[static_cast<size_t>(k)].pid = pid;
        streams[static_cast<size_t>(k)].fd = fds[0];
    }

    const auto start = std::chrono::steady_clock::now();
    auto last_report = start;
    std::map<uint64_t, GameBlock> pending;
    uint64_t next_game = 0, written = 0;
    bool done = false, failed = false;
    while (!done) {
        // 1. Wait for a stream to send something (or end).
        std::vector<pollfd> fds;
        for (const Stream& s : streams)
            if (s.fd >= 0) fds.push_back({s.fd, POLLIN, 0});
        if (fds.empty()) break;
        // The one-second timeout lets the progress lines appear even while no stream is sending.
        if (poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) break;
        for (Stream& s : streams) {
            if (s.fd < 0) continue;
            const auto f = std::find_if(fds.begin(), fds.end(), [&](const pollfd& p) { return p.fd == s.fd; });
            if ((f->revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            char chunk[65536];
            const ssize_t n = read(s.fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            // At end of file or on a read error, the child is reaped. A child that was killed,
            // exited with a nonzero status, or left a partial block marks the run failed.
            if (n <= 0) {
                close(s.fd);
                s.fd = -1;
                int status = 0;
                waitpid(s.pid, &status, 0);
                s.exited = true;
                failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !s.buffer.empty();
                continue;
            }
            s.buffer.append(chunk, static_cast<size_t>(n));
            failed |= !take_blocks(s, pending);
        }
        // 2. Write the games in their order, up to the target.
        for (auto it = pending.find(next_game); it != pending.end() && !done; it = pending.find(next_game)) {
            for (const std::string& line : it->second.lines) {
                // The positions target can cut a game's lines off partway.
                if (o.positions != 0 && written >= o.positions) break;
                std::fprintf(out, "%s\n", line.c_str());
                ++written;
            }
            pending.erase(it);
            ++next_game;
            done = (o.positions != 0 && written >= o.positions) || (o.games != 0 && next_game >= o.games);
        }
        done |= failed;
        const auto now = std::chrono::steady_clock::now();
        if (o.progress && now - last_report >= std::chrono::seconds(2)) {
            print_progress(next_game, written, start);
            last_report = now;
        }
    }
    stop_streams(streams);
    std::fflush(out);
    const bool write_failed = std::ferror(out) != 0;
    if (out != stdout) std::fclose(out);
    if (o.progress) print_progress(next_game, written, start);
    if (failed || write_failed) {
        std::fprintf(stderr, "corvane-datagen: %s\n", failed ? "a game stream failed" : "writing failed");
        return 1;
    }
    // When the games target was set and not reached, the run fails unless the positions target was
    // met first.
    if (o.games != 0 && next_game < o.games && (o.positions == 0 || written < o.positions)) {
        std::fprintf(stderr, "corvane-datagen: only %llu of %llu games came back\n",
                     static_cast<unsigned long long>(next_game), static_cast<unsigned long long>(o.games));
        return 1;
    }
    return 0;
}
