// SPDX-License-Identifier: GPL-3.0-or-later
// The UCI mode: its move text, scores and search limits, and whole sessions
// with the real program through its pipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "app/version.h"
#include "board/make_move.h"
#include "book/book_test_helpers.h"
#include "engine/game_state.h"
#include "engine/timeman.h"
#include "engine/uci.h"
#include "moves/movegen.h"
#include "search/search.h"
#include "search/tt.h"
#include "support/clock.h"
#include "support/engine_process.h"
#include "support/scratch.h"

namespace {

using Lines = std::vector<std::string>;

bool starts(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

size_t count_prefix(const Lines& lines, const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return starts(l, prefix); });
}

bool has_line(const Lines& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

std::string tail(const Lines& lines, size_t n = 25) {
    std::string text;
    for (size_t i = lines.size() > n ? lines.size() - n : 0; i < lines.size(); ++i) text += lines[i] + "\n";
    return text;
}

// The words of a line.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> result;
    size_t at = 0;
    while (at < line.size()) {
        const size_t end = line.find(' ', at);
        if (end != at) result.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return result;
}

// The value after a word of an "info" line ("depth" -> "5"), or "".
std::string info_value(const std::string& line, const std::string& word) {
    const std::vector<std::string> w = words(line);
    for (size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == word) return w[i + 1];
    return "";
}

// The most nodes a search of "go nodes N" on `threads` threads may report:
// every thread compares the total with the budget within a check interval of
// its own nodes (N / 64, at least 1 and at most DEFAULT_CHECK_INTERVAL), and
// once stopped goes at most one line deeper.
uint64_t node_budget_bound(uint64_t nodes, uint64_t threads) {
    return nodes + threads * (std::clamp<uint64_t>(nodes / 64, 1, DEFAULT_CHECK_INTERVAL) + 2 + MAX_PLY);
}

// The move of a "bestmove" line.
std::string best_of(const std::string& line) {
    const std::vector<std::string> w = words(line);
    return w.size() >= 2 && w[0] == "bestmove" ? w[1] : "";
}

// Every line a UCI interface may read after the handshake has begun.
bool is_uci_line(const std::string& line) {
    for (const char* prefix : {"id name ", "id author ", "option name ", "info ", "bestmove "})
        if (starts(line, prefix)) return true;
    return line == "uciok" || line == "readyok";
}

// Generous bounds that only catch hangs: an answer that must come at once, and
// one that must come after a short search or the start-up, which commits the
// hash tables (sanitized builds on a busy machine are slow).
constexpr int PROMPT_MS = 5000;
constexpr int SEARCH_MS = 60000;

// The engine in UCI mode. Every line read after the handshake's first line is
// kept in `lines`, and at the end every one of them must be a UCI line.
class UciEngine {
  public:
    explicit UciEngine(const std::vector<std::string>& arguments = {}, const std::string& dir = "")
        : process_(arguments, dir) {
        process_.send("uci");
        std::string line;
        while (process_.read_line(line, SEARCH_MS)) {
            if (starts(line, "id name ")) handshake_started_ = true;
            if (handshake_started_) lines.push_back(line);
            if (line == "uciok") return;
        }
        ADD_FAILURE() << "no uciok\n" << tail(lines);
    }

    // Every session of a test that has not failed ends with quit(), whose exit
    // status the test checks.
    ~UciEngine() {
        for (const std::string& line : lines) EXPECT_TRUE(is_uci_line(line)) << "not a UCI line: " << line;
        if (!quit_sent_ && !testing::Test::HasFailure()) ADD_FAILURE() << "the session did not end with quit()";
    }

    void send(const std::string& line) { process_.send(line); }

    // Reads up to a line that starts with the prefix; the lines read are kept
    // in `lines` and, from the call on, in `seen`. False on timeout.
    bool wait_for(const std::string& prefix, int timeout_ms, Lines* seen = nullptr) {
        std::string line;
        while (process_.read_line(line, timeout_ms)) {
            lines.push_back(line);
            if (seen) seen->push_back(line);
            if (starts(line, prefix)) return true;
        }
        return false;
    }

    // The lines up to and with the next "bestmove"; a failure when none comes
    // (then the last line is empty, never missing).
    Lines search(int timeout_ms = SEARCH_MS) {
        Lines seen;
        const bool answered = wait_for("bestmove ", timeout_ms, &seen);
        EXPECT_TRUE(answered) << "no bestmove\n" << tail(seen);
        if (!answered) seen.push_back("");
        return seen;
    }

    // Waits until the log file (where a UCI session writes what it does not
    // tell the interface, the statistics block that closes every search among
    // it) holds the text. False on timeout.
    bool wait_for_log(const std::string& text, int timeout_ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (log().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // "isready", answered by "readyok": everything the earlier commands
    // printed is out by then.
    Lines sync() {
        send("isready");
        Lines seen;
        EXPECT_TRUE(wait_for("readyok", PROMPT_MS, &seen)) << "no readyok\n" << tail(seen);
        return seen;
    }

    // "quit": the rest of the output and the exit status.
    int quit(Lines* rest = nullptr) {
        quit_sent_ = true;
        send("quit");
        for (const std::string& line : process_.read_all(SEARCH_MS)) {
            lines.push_back(line);
            if (rest) rest->push_back(line);
        }
        return process_.wait_exit(SEARCH_MS);
    }

    std::string log() const { return read_file(process_.dir() + "/logfile.00"); }
    const std::string& dir() const { return process_.dir(); }
    int thread_count() const { return process_.thread_count(); }

    Lines lines;

  private:
    EngineProcess process_;
    bool handshake_started_ = false;
    bool quit_sent_ = false;
};

// ---------------------------------------------------------------------------
// Move text and scores.

Position position_of(const char* fen) {
    init_engine_tables();
    Position p;
    EXPECT_NE(settspos(p, fen), nullptr) << fen;
    return p;
}

TEST(UciText, MovesBothWays) {
    struct Case {
        const char* fen;
        const char* text;
        bool legal;
    };
    const Case cases[] = {
        {START_FEN, "e2e4", true},
        {START_FEN, "g1f3", true},
        {START_FEN, "e2e5", false},           // not a move of the pawn
        {START_FEN, "e7e5", false},           // the other side's
        {START_FEN, "e2e4q", false},          // no promotion there
        {START_FEN, "E2E4", false},           // squares in lower case only
        {START_FEN, "e2", false},
        {START_FEN, "e2e4e5", false},
        {START_FEN, "0000", false},           // no null move
        {START_FEN, "i2i4", false},
        {"4k3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8", false},  // blocked
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", true},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", true},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8", false},  // a promotion needs its piece
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8k", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", true},  // castling as the king's move
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", false},  // not as the king taking its rook
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", true},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", true},  // en passant
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.text);
        Position p = position_of(c.fen);
        const Move move = parse_uci_move(c.text, p);
        EXPECT_EQ(move != 0, c.legal);
        if (move == 0) continue;
        MoveEntry list[MAX_MOVES];
        MoveEntry* end = generate_legal_moves(list, p);
        EXPECT_TRUE(std::any_of(list, end, [&](const MoveEntry& e) { return e.move == move; }));
        char text[6];
        move_to_uci(text, move);
        EXPECT_STREQ(text, c.text);
    }
    char text[6];
    move_to_uci(text, 0);
    EXPECT_STREQ(text, "0000");
    // Every legal move of a varied position comes back from its own text.
    Position p = position_of("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    MoveEntry list[MAX_MOVES];
    for (MoveEntry* e = list, *end = generate_legal_moves(list, p); e != end; ++e) {
        move_to_uci(text, e->move);
        EXPECT_EQ(parse_uci_move(text, p), e->move) << text;
    }
}

TEST(UciText, Scores) {
    struct Case {
        int32_t score;
        const char* text;
    };
    const Case cases[] = {
        {0, "cp 0"},
        {31, "cp 31"},
        {-250, "cp -250"},
        {MATE_BOUND - 1, "cp 49699"},
        {MATE_SCORE - 1, "mate 1"},    // mates with its move
        {MATE_SCORE - 3, "mate 2"},
        {MATE_SCORE - 5, "mate 3"},
        {-(MATE_SCORE - 2), "mate -1"},  // mated after one move of its own
        {-(MATE_SCORE - 4), "mate -2"},
    };
    for (const Case& c : cases) {
        char text[32];
        format_uci_score(text, sizeof text, c.score);
        EXPECT_STREQ(text, c.text) << c.score;
    }
}

// ---------------------------------------------------------------------------
// The limits of "go".

class GoLimits : public testing::Test {
  protected:
    void TearDown() override {
        reset_game_state();
        game.time_margin = TIME_MARGIN_BASE;
    }
};

TEST_F(GoLimits, ClockAndBounds) {
    struct Case {
        const char* name;
        GoCommand go;
        int side;
        int32_t fixed, time_left, increment, max_depth;
        uint64_t node_limit;
        uint32_t interval;
        int32_t kind;  // the UciGo
    };
    auto go = [](auto setup) {
        GoCommand g;
        setup(g);
        return g;
    };
    const int32_t no_clock = INT32_MAX;
    const Case cases[] = {
        {"the clock of White", go([](GoCommand& g) { g.time_left[WHITE] = 60000; g.time_left[BLACK] = 30000;
                                                     g.increment[WHITE] = 1000; g.increment[BLACK] = 500; }),
         WHITE, 0, 60000, 1000, DEFAULT_MAX_DEPTH, 0, DEFAULT_CHECK_INTERVAL, UCI_GO_TIMED},
        {"the clock of Black", go([](GoCommand& g) { g.time_left[WHITE] = 60000; g.time_left[BLACK] = 30000;
                                                     g.increment[WHITE] = 1000; g.increment[BLACK] = 500; }),
         BLACK, 0, 30000, 500, DEFAULT_MAX_DEPTH, 0, DEFAULT_CHECK_INTERVAL, UCI_GO_TIMED},
        {"only the other side's time: none left", go([](GoCommand& g) { g.time_left[WHITE] = 60000; }),
         BLACK, 0, 0, 0, DEFAULT_MAX_DEPTH, 0, DEFAULT_CHECK_INTERVAL, UCI_GO_TIMED},
        {"a time already overstepped", go([](GoCommand& g) { g.time_left[WHITE] = -150; }),
         WHITE, 0, 0, 0, DEFAULT_MAX_DEPTH, 0, DEFAULT_CHECK_INTERVAL, UCI_GO_TIMED},
        {"huge numbers are clamped", go([](GoCommand& g) { g.time_left[WHITE] = INT64_MAX / 20;
                                                           g.increment[WHITE] = INT64_MAX / 20; }),
         WHITE, 0, INT32_MAX, INT32_MAX, DEFAULT_MAX_DEPTH, 0, DEFAULT_CHECK_INTERVAL, UCI_GO_TIMED},
        {"movetime wins over the clock", go([](GoCommand& g) { g.time_left[WHITE] = 60000; g.move_time = 2500; }),
         WHITE, 2500, 0, 0, DEFAULT_MAX_DEPTH, 0, DEFAULT_CHECK_INTERVAL, UCI_GO_TIMED},
        {"movetime 0 is the shortest time", go([](GoCommand& g) { g.move_time = 0; }),
         WHITE, 1, 0, 0, DEFAULT_MAX_DEPTH, 0, DEFAULT_CHECK_INTERVAL, UCI_GO_TIMED},
        {"depth alone: no clock", go([](GoCommand& g) { g.depth = 7; }),
         WHITE, no_clock, 0, 0, 7, 0, DEFAULT_CHECK_INTERVAL, UCI_GO_TIMED},
        {"depth beyond the plies there are", go([](GoCommand& g) { g.depth = INT64_MAX / 20; }),
         WHITE, no_clock, 0, 0, MAX_PLY - 1, 0, DEFAULT_CHECK_INTERVAL, UCI_GO_TIMED},
        {"depth 0 and below search one ply", go([](GoCommand& g) { g.depth = -3; g.time_left[WHITE] = 1000; }),
         WHITE, 0, 1000, 0, 1, 0, DEFAULT_CHECK_INTERVAL, UCI_GO_TIMED},
        {"a mate in 0 or less: one ply", go([](GoCommand& g) { g.mate = -2; }),
         WHITE, no_clock, 0, 0, 1, 0, DEFAULT_CHECK_INTERVAL, UCI_GO_TIMED},
        {"a huge mate", go([](GoCommand& g) { g.mate = INT64_MAX / 20; }),
         WHITE, no_clock, 0, 0, MAX_PLY - 1, 0, DEFAULT_CHECK_INTERVAL, UCI_GO_TIMED},
        {"nodes 0 and below: one node", go([](GoCommand& g) { g.nodes = -7; }),
         WHITE, no_clock, 0, 0, DEFAULT_MAX_DEPTH, 1, 1, UCI_GO_TIMED},
        {"a negative movetime", go([](GoCommand& g) { g.move_time = -40; }),
         WHITE, 1, 0, 0, DEFAULT_MAX_DEPTH, 0, DEFAULT_CHECK_INTERVAL, UCI_GO_TIMED},
        {"mate in 3: five plies", go([](GoCommand& g) { g.mate = 3; }),
         WHITE, no_clock, 0, 0, 5, 0, DEFAULT_CHECK_INTERVAL, UCI_GO_TIMED},
        {"mate and a shallower depth", go([](GoCommand& g) { g.mate = 3; g.depth = 2; }),
         WHITE, no_clock, 0, 0, 2, 0, DEFAULT_CHECK_INTERVAL, UCI_GO_TIMED},
        {"nodes: checked every 64th of the budget", go([](GoCommand& g) { g.nodes = 64000; }),
         WHITE, no_clock, 0, 0, DEFAULT_MAX_DEPTH, 64000, 1000, UCI_GO_TIMED},
        {"a tiny node budget", go([](GoCommand& g) { g.nodes = 10; }),
         WHITE, no_clock, 0, 0, DEFAULT_MAX_DEPTH, 10, 1, UCI_GO_TIMED},
        {"a huge node budget", go([](GoCommand& g) { g.nodes = INT64_MAX / 20; }),
         WHITE, no_clock, 0, 0, DEFAULT_MAX_DEPTH, uint64_t(INT64_MAX / 20), DEFAULT_CHECK_INTERVAL, UCI_GO_TIMED},
        {"infinite", go([](GoCommand& g) { g.infinite = true; }),
         WHITE, no_clock, 0, 0, ANALYZE_MAX_DEPTH, 0, DEFAULT_CHECK_INTERVAL, UCI_GO_INFINITE},
        {"no limit at all is infinite", go([](GoCommand&) {}),
         WHITE, no_clock, 0, 0, ANALYZE_MAX_DEPTH, 0, DEFAULT_CHECK_INTERVAL, UCI_GO_INFINITE},
        {"movestogo alone is a clock", go([](GoCommand& g) { g.moves_to_go = 10; }),
         WHITE, 0, 0, 0, DEFAULT_MAX_DEPTH, 0, DEFAULT_CHECK_INTERVAL, UCI_GO_TIMED},
        {"ponder keeps its clock for ponderhit", go([](GoCommand& g) { g.ponder = true; g.time_left[BLACK] = 9000; }),
         BLACK, 0, 9000, 0, DEFAULT_MAX_DEPTH, 0, DEFAULT_CHECK_INTERVAL, UCI_GO_PONDER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.node_limit = 12345;  // left over from an earlier "go"
        game.check_interval = 7;
        apply_go_limits(c.go, c.side);
        EXPECT_EQ(game.fixed_move_time.load(), c.fixed);
        EXPECT_EQ(game.engine_time_left.load(), c.time_left);
        EXPECT_EQ(game.level_increment_ms.load(), c.increment);
        EXPECT_EQ(game.max_depth.load(), c.max_depth);
        EXPECT_EQ(game.node_limit.load(), c.node_limit);
        EXPECT_EQ(game.check_interval.load(), c.interval);
        EXPECT_EQ(game.uci_go.load(), c.kind);
        EXPECT_EQ(game.pondering.load(), 0) << "the search thread sets it when the search starts";
    }
}

TEST_F(GoLimits, MoveOverheadIsTheMarginOfTheCap) {
    // 1000 ms left and 1500 ms of increment: the increment alone would exceed
    // the clock, so both limits are the time left less the margin (the
    // overhead and a 32nd of the time left).
    struct Case {
        int32_t overhead;
        int32_t limit;
    };
    for (const Case& c : {Case{100, 869}, Case{0, 969}, Case{500, 469}, Case{5000, 0}}) {
        game.time_margin = c.overhead;
        GoCommand g;
        g.time_left[WHITE] = 1000;
        g.increment[WHITE] = 1500;
        apply_go_limits(g, WHITE);
        testing::internal::CaptureStdout();
        set_time_limits();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(game.soft_time_limit.load(), c.limit) << c.overhead;
        EXPECT_EQ(game.hard_time_limit.load(), c.limit) << c.overhead;
    }
}

TEST_F(GoLimits, SearchMovesAreKept) {
    GoCommand g;
    g.depth = 3;
    g.search_moves[0] = 0x1234;
    g.search_moves[1] = 0x5678;
    g.search_move_count = 2;
    apply_go_limits(g, WHITE);
    ASSERT_EQ(game.search_move_count.load(), 2);
    EXPECT_EQ(game.search_moves[0], 0x1234u);
    EXPECT_EQ(game.search_moves[1], 0x5678u);
    apply_go_limits(GoCommand{}, WHITE);  // the next "go" searches every move again
    EXPECT_EQ(game.search_move_count.load(), 0);
}

// The reports of a long search on a clock the test sets: the counters once no
// line has given them for a second, the root move only after three seconds.
std::atomic<int64_t> test_now{0};
int64_t test_clock() { return test_now.load(); }

TEST(UciReports, CountersEverySecondAndRootMovesAfterThree) {
    const ScopedClock clock(test_clock);
    init_engine_tables();
    if (trans_table.tables[0] == nullptr) {  // the lines are lengthened from the tables
        game.hash_size = 1 << 20;
        testing::internal::CaptureStdout();
        allocate_trans_table();
        testing::internal::GetCapturedStdout();
    }
    game.uci_mode = 1;  // the reports reach standard output
    Position root = position_of(START_FEN);
    PvLine line;
    line.count = 1;
    line.moves[0] = {parse_uci_move("e2e4", root), 20};
    struct Step {
        int64_t now;
        const char* report;  // "progress", "move" (the root move e2e4, number 3, at `now` ms) or "line"
        const char* expected;  // the output's start ("" none)
    };
    const Step steps[] = {
        {5000, "progress", "info depth 6 seldepth 11 nodes 9000 nps "},  // no counters since the start
        {5999, "progress", ""},
        {6000, "progress", "info depth 6 seldepth 11 nodes 9000 nps "},
        {6500, "line", "info depth 6 seldepth 11 score cp 20 nodes 9000 "},
        {7499, "progress", ""},  // the line gave the counters
        {7500, "progress", "info depth 6 seldepth 11 nodes 9000 nps "},
        {2999, "move", ""},
        {3000, "move", "info depth 6 currmove e2e4 currmovenumber 3\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.now) + " " + step.report);
        test_now = step.now;
        testing::internal::CaptureStdout();
        const std::string report = step.report;
        if (report == "line") {
            const ThinkingReport thinking{ThinkingKind::iteration_done, 6, 11, 20, 9000, step.now, &line, &root};
            uci_reporter.thinking(thinking);
        } else {
            const bool move = report == "move";
            const ProgressReport progress{6, 11, 9000, step.now, move ? line.moves[0].move : 0, move ? 3 : 0};
            uci_reporter.progress(progress);
        }
        const std::string output = testing::internal::GetCapturedStdout();
        if (step.expected[0] == '\0')
            EXPECT_EQ(output, "");
        else
            EXPECT_TRUE(starts(output, step.expected)) << output;
    }
    game.uci_mode = 0;
}

TEST(UciHash, MegabytesForBothTables) {
    EXPECT_EQ(hash_bytes_per_table(256), 134217728);  // the default, as "hash=128" gives each table
    EXPECT_EQ(hash_bytes_per_table(2), 1048576);
    EXPECT_EQ(hash_bytes_per_table(3), 1572864);
    // The largest size still fits the signed 32-bit byte count of a table.
    EXPECT_EQ(hash_bytes_per_table(UCI_HASH_MAX), 2146435072);
    EXPECT_LE(int64_t{UCI_HASH_MAX} * 1048576 / 2, int64_t{INT32_MAX});
}

// ---------------------------------------------------------------------------
// Sessions.

const char* const fools_mate = "position startpos moves f2f3 e7e5 g2g4";  // Black mates with d8h4

TEST(Uci, Handshake) {
    UciEngine engine;
    const Lines expected = {
        std::string("id name Corvane ") + CORVANE_VERSION,
        "id author the Corvane developers",
        "option name Hash type spin default 256 min 2 max 4094",
        "option name Clear Hash type button",
        "option name Ponder type check default false",
        "option name OwnBook type check default true",
        "option name Book File type string default book.dat",
        "option name Move Overhead type spin default 100 min 0 max 5000",
        "option name Threads type spin default 1 min 1 max 256",
        "option name UCI_Chess960 type check default false",
        "option name Style type combo default classic var classic var modern",
        "option name MultiPV type spin default 1 min 1 max 256",
        "option name UCI_LimitStrength type check default false",
        "option name UCI_Elo type spin default 1800 min 1030 max 1940",
        "option name Skill Level type spin default 20 min 0 max 20",
        "uciok",
    };
    EXPECT_EQ(engine.lines, expected);
    EXPECT_EQ(engine.sync(), Lines{"readyok"});
    Lines rest;
    EXPECT_EQ(engine.quit(&rest), 0);
    // No goodbye on standard output; the log has it.
    EXPECT_TRUE(rest.empty()) << tail(rest);
    EXPECT_NE(engine.log().find("bye..."), std::string::npos);
}

TEST(Uci, OnlyBeforeXboard) {
    EngineProcess engine;
    engine.send("xboard");
    engine.send("uci");
    engine.send("ping 1");
    Lines seen;
    ASSERT_TRUE(engine.wait_for("pong 1", PROMPT_MS, &seen));
    EXPECT_TRUE(has_line(seen, "Error (unknown command): uci")) << tail(seen);
    EXPECT_FALSE(has_line(seen, "uciok"));
    engine.send("quit");
    engine.read_all(PROMPT_MS);
    EXPECT_EQ(engine.wait_exit(PROMPT_MS), 0);
}

TEST(Uci, OptionsTakeEffectOrAreRefused) {
    struct Case {
        const char* command;
        const char* answer;  // the info string, or "" for none
    };
    const Case cases[] = {
        {"setoption name Hash value 16", ""},
        {"setoption name hash value 8", ""},  // names in any case
        {"setoption name Move   Overhead value 250", ""},  // and blanks
        {"setoption name OwnBook value false", ""},
        {"setoption name Ponder value TRUE", ""},
        {"setoption name Clear Hash", ""},
        {"setoption name Hash value 4095", "info string option Hash: 4095 is outside 2 to 4094; nothing changed"},
        {"setoption name Hash value 1", "info string option Hash: 1 is outside 2 to 4094; nothing changed"},
        {"setoption name Hash value 99999999999999999999999",
         "info string option Hash: 99999999999999999999999 is outside 2 to 4094; nothing changed"},
        {"setoption name Hash value lots", "info string option Hash: \"lots\" is not a whole number; nothing changed"},
        {"setoption name Hash", "info string option Hash: \"\" is not a whole number; nothing changed"},
        {"setoption name Move Overhead value -1",
         "info string option Move Overhead: -1 is outside 0 to 5000; nothing changed"},
        {"setoption name OwnBook value maybe",
         "info string option OwnBook: \"maybe\" is neither true nor false; nothing changed"},
        {"setoption name Threads value 3", ""},
        {"setoption name Threads value 0", "info string option Threads: 0 is outside 1 to 256; nothing changed"},
        {"setoption name threads value 257", "info string option Threads: 257 is outside 1 to 256; nothing changed"},
        {"setoption name Threads value x", "info string option Threads: \"x\" is not a whole number; nothing changed"},
        {"setoption name Threads value 2.5",
         "info string option Threads: \"2.5\" is not a whole number; nothing changed"},
        {"setoption name Threadz value 2", "info string no such option: Threadz"},
        {"setoption name Style value modern", ""},
        {"setoption name style value Classic", ""},  // values in any case too
        {"setoption name Style value fast", "info string option Style: \"fast\" is not one of its values; nothing changed"},
        {"setoption name Style", "info string option Style: \"\" is not one of its values; nothing changed"},
        {"setoption name Style value MODERN", ""},
        {"setoption name Style value modern classic",
         "info string option Style: \"modern classic\" is not one of its values; nothing changed"},
        {"setoption name", "info string setoption: expected \"setoption name NAME [value VALUE]\""},
        {"setoption Hash 16", "info string setoption: expected \"setoption name NAME [value VALUE]\""},
        {"setoption name Book File value no such book.bin", "info string opening book no such book.bin NOT found."},
        {"setoption name MultiPV value 3", ""},
        {"setoption name MultiPV value 257", "info string option MultiPV: 257 is outside 1 to 256; nothing changed"},
        {"setoption name UCI_LimitStrength value true", ""},
        {"setoption name UCI_Elo value 1500", ""},
        {"setoption name UCI_Elo value 1029", "info string option UCI_Elo: 1029 is outside 1030 to 1940; nothing changed"},
        {"setoption name Skill Level value 3", ""},
        {"setoption name Skill Level value 21",
         "info string option Skill Level: 21 is outside 0 to 20; nothing changed"},
    };
    UciEngine engine;
    for (const Case& c : cases) {
        engine.send(c.command);
        const Lines seen = engine.sync();
        const Lines expected = c.answer[0] ? Lines{c.answer, "readyok"} : Lines{"readyok"};
        EXPECT_EQ(seen, expected) << c.command;
    }
    // The accepted values are the ones "uci" now shows; the refused ones changed nothing.
    engine.send("uci");
    Lines seen;
    ASSERT_TRUE(engine.wait_for("uciok", PROMPT_MS, &seen));
    for (const char* line : {"option name Hash type spin default 8 min 2 max 4094",
                             "option name Ponder type check default true",
                             "option name OwnBook type check default false",
                             "option name Book File type string default no such book.bin",
                             "option name Move Overhead type spin default 250 min 0 max 5000",
                             "option name Threads type spin default 3 min 1 max 256",
                             "option name Style type combo default modern var classic var modern",
                             "option name MultiPV type spin default 3 min 1 max 256",
                             "option name UCI_LimitStrength type check default true",
                             "option name UCI_Elo type spin default 1500 min 1030 max 1940",
                             "option name Skill Level type spin default 3 min 0 max 20"})
        EXPECT_TRUE(has_line(seen, line)) << line << "\n" << tail(seen);
    EXPECT_EQ(engine.quit(), 0);
    // The Hash changes reached the tables: 8 megabytes are 4 a table.
    EXPECT_NE(engine.log().find("hash size=4194304,"), std::string::npos);
}

// Sends the commands to a new engine: the position they set gets the info
// string (none when it is ""), and a search to the depth answers `best` (any
// move when it is "").
void check_position_commands(const std::vector<std::string>& commands, const std::string& info,
                             const std::string& best, int depth) {
    UciEngine engine;
    for (const std::string& command : commands) engine.send(command);
    const Lines seen = engine.sync();
    if (info.empty())
        EXPECT_EQ(count_prefix(seen, "info string"), 0u) << tail(seen);
    else
        EXPECT_TRUE(has_line(seen, info)) << tail(seen);
    engine.send("go depth " + std::to_string(depth));
    const Lines search = engine.search();
    if (!best.empty()) {
        EXPECT_TRUE(starts(search.back(), "bestmove " + best)) << tail(search);
    }
    EXPECT_EQ(engine.quit(), 0);
}

TEST(Uci, PositionsAndMoves) {
    struct Case {
        const char* name;
        std::vector<std::string> commands;
        std::string info;  // the info string the position gets ("" none)
        std::string best;  // the one right answer
    };
    const Case cases[] = {
        {"moves from the start", {fools_mate}, "", "d8h4"},
        {"a FEN with its counters", {"position fen 7k/8/8/8/8/8/8/R6K w - - 0 1 moves a1a2 h8g8 a2a1 g8h8"}, "", ""},
        {"a FEN of four fields, then moves", {"position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - moves g1f1 g8f8 f1g1 f8g8"},
         "", "a1a8"},
        // The position before an illegal move stays: Black to mate.
        {"an illegal move in the list", {"position startpos moves f2f3 e7e5 g2g4 e2e5 d8h4"},
         "info string illegal move: e2e5 (the position is the one before it)", "d8h4"},
        {"a move without its promotion piece", {"position fen 6k1/4P3/6K1/8/8/8/8/8 w - - 0 1 moves e7e8 g8h8"},
         "info string illegal move: e7e8 (the position is the one before it)", "e7e8"},
        // A refused FEN keeps the last position.
        {"a refused FEN", {fools_mate, "position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves a1a2"},
         "info string illegal position (refused; the position stays as it was): 8/8/8/8/8/8/8/8 w - - 0 1", "d8h4"},
        {"a FEN of three fields", {fools_mate, "position fen 8/8/8/8/8/8/8/K6k w -"},
         "info string illegal position (refused; the position stays as it was): 8/8/8/8/8/8/8/K6k w -", "d8h4"},
        {"a FEN of seven fields", {fools_mate, "position fen 7k/8/8/8/8/8/8/K7 w - - 0 1 9"},
         "info string illegal position (refused; the position stays as it was): 7k/8/8/8/8/8/8/K7 w - - 0 1", "d8h4"},
        // Fields the lenient reader would take are refused, with the reason.
        {"a castling field of other letters", {fools_mate, "position fen r3k2r/8/8/8/8/8/8/R3K2R w XYZ - 0 1"},
         "info string illegal position (castling XYZ: \"-\" or letters of KQkq, each once and in this order; refused, "
         "the position stays as it was): r3k2r/8/8/8/8/8/8/R3K2R w XYZ - 0 1",
         "d8h4"},
        {"a castling right without its rook", {fools_mate, "position fen r3k3/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
         "info string illegal position (castling KQkq: each right needs its king and rook on their home squares; "
         "refused, the position stays as it was): r3k3/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
         "d8h4"},
        {"an en passant square off ranks 3 and 6", {fools_mate, "position fen 4k3/8/8/8/8/8/8/4K3 w - z9 0 1"},
         "info string illegal position (en passant z9: \"-\" or a square on rank 3 or 6; refused, the position stays "
         "as it was): 4k3/8/8/8/8/8/8/4K3 w - z9 0 1",
         "d8h4"},
        {"a move number that is no number", {fools_mate, "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 abc moves e1e2"},
         "info string illegal position (move number abc: a number of up to nine digits; refused, the position stays "
         "as it was): 4k3/8/8/8/8/8/8/4K3 w - - 0 abc",
         "d8h4"},
        {"neither startpos nor fen", {fools_mate, "position e2e4"},
         "info string position: expected \"startpos\" or \"fen\", not e2e4; the position stays as it was", "d8h4"},
        {"a word in place of moves", {"position startpos e2e4"}, "info string position: expected \"moves\", not e2e4", ""},
        // Castling and its rook: after O-O the rook stands on f1 and h1 is
        // free, so Black's rook can go there and the king can take it.
        {"castling moves its rook", {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 h8h1 g1h1 a8a1"},
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check_position_commands(c.commands, c.info, c.best, 3);
    }
}

// UCI_Chess960: castling is the king taking its own rook, read and written.
// Castling mates here (the king f1 to g1, the rook h1 to f1), and no other
// move does.
TEST(Uci, Chess960Castling) {
    const std::string mate = "position fen 4rkr1/4p1p1/8/8/8/8/P7/5K1R w H - 0 1";
    struct Case {
        std::vector<std::string> commands;
        std::string info;  // the info string the position gets ("" none)
        std::string best;
    } cases[] = {
        {{"setoption name UCI_Chess960 value true", mate}, "", "f1h1"},
        // X-FEN's K names the same rook; after castling (with check: g7 is
        // free now) the rook moves on from f1 and the king from g1.
        {{"setoption name UCI_Chess960 value true",
          "position fen 4rkr1/4p3/6p1/8/8/8/P7/5K1R w K - 0 1 moves f1h1 f8g7 f1f7 g7h6 g1h2"},
         "", ""},
        // The king's two-square step is no castling in Chess960.
        {{"setoption name UCI_Chess960 value true", "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1"},
         "info string illegal move: e1g1 (the position is the one before it)", ""},
        // Without the option a file letter is no castling right: refused.
        {{mate},
         "info string illegal position (castling H: \"-\" or letters of KQkq, each once and in this order; refused, "
         "the position stays as it was): 4rkr1/4p1p1/8/8/8/8/P7/5K1R w H - 0 1",
         ""},
        // Switched off again, standard castling is e1g1.
        {{"setoption name UCI_Chess960 value true", "setoption name UCI_Chess960 value false",
          "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8"},
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands.back());
        check_position_commands(c.commands, c.info, c.best, 2);
    }
}

TEST(Uci, TheGameComesFromTheInterface) {
    // The engine never plays its move on the game: the same position searched
    // twice gives a move for the same side.
    UciEngine engine;
    engine.send("position startpos moves e2e4");
    for (int i = 0; i < 2; ++i) {
        engine.send("go depth 2");
        const std::string best = best_of(engine.search().back());
        init_engine_tables();
        Position p;
        settspos(p, START_FEN);
        make_move(p, parse_uci_move("e2e4", p));
        EXPECT_NE(parse_uci_move(best.c_str(), p), 0u) << best << " is no move of Black's";
    }
    // The start position when none was given ("go" before "position").
    UciEngine fresh;
    fresh.send("go depth 1 searchmoves g1f3");
    EXPECT_TRUE(starts(fresh.search().back(), "bestmove g1f3"));
    // "ucinewgame": the starting position again.
    fresh.send(fools_mate);
    fresh.send("ucinewgame");
    fresh.send("go depth 1 searchmoves e2e4");
    const Lines after_new_game = fresh.search();
    EXPECT_EQ(count_prefix(after_new_game, "info string"), 0u) << tail(after_new_game);
    EXPECT_TRUE(starts(after_new_game.back(), "bestmove e2e4"));
    EXPECT_EQ(engine.quit(), 0);
    EXPECT_EQ(fresh.quit(), 0);
}

TEST(Uci, LongGames) {
    // 1,000 plies of knight moves, then a search: the game is read in one pass.
    std::string moves;
    for (int i = 0; i < 250; ++i) moves += " g1f3 g8f6 f3g1 f6g8";
    UciEngine engine;
    engine.send("position startpos moves" + moves + " e2e4");
    engine.send("go depth 3");
    const Lines search = engine.search();
    EXPECT_EQ(count_prefix(search, "info string"), 0u) << tail(search);
    const std::string best = best_of(search.back());
    init_engine_tables();
    Position p;
    settspos(p, START_FEN);
    make_move(p, parse_uci_move("e2e4", p));
    EXPECT_NE(parse_uci_move(best.c_str(), p), 0u) << best;

    // Past the length a game can have: the moves beyond are refused, and the
    // engine still answers on the game as far as it goes.
    std::string too_long;
    for (int i = 0; i < MAX_GAME_PLIES / 4 + 1; ++i) too_long += " b1c3 b8c6 c3b1 c6b8";
    engine.send("position startpos moves" + too_long);
    const Lines seen = engine.sync();
    EXPECT_TRUE(has_line(seen, "info string the game is too long: b1c3 and the moves after it are ignored"))
        << tail(seen);
    engine.send("go depth 1");
    EXPECT_NE(best_of(engine.search().back()), "0000");
    EXPECT_EQ(engine.quit(), 0);
}

TEST(Uci, GoModes) {
    struct Case {
        const char* name;
        std::string position;
        std::string go;
        int depth;          // the last completed depth that must show (0: any)
        std::string best;   // the answer ("" any legal move)
        std::string score;  // the score of the last info line ("" any)
    };
    const Case cases[] = {
        {"depth", "position startpos", "go depth 4", 4, "", ""},
        {"the clock", "position startpos moves e2e4", "go wtime 3000 btime 2000 winc 100 binc 100 movestogo 20", 0, "",
         ""},
        {"a clock with no time left", "position startpos", "go wtime 0 btime 0", 0, "", ""},
        {"movetime", "position startpos", "go movetime 200", 0, "", ""},
        {"nodes", "position startpos", "go nodes 20000", 0, "", ""},
        {"mate", "position startpos moves f2f3 e7e5 g2g4", "go mate 1", 1, "d8h4", "mate 1"},
        // Either pawn move of White's allows Ra1 mate.
        {"mated", "position fen 8/8/3b4/8/8/r7/5k1P/7K w - - 0 1", "go depth 3", 0, "", "mate -1"},
        {"searchmoves", "position startpos", "go depth 3 searchmoves a2a3 h2h3", 3, "", ""},
        // Answers without a search have their info line all the same.
        {"one legal move: played without a search", "position fen 6rk/8/8/8/8/8/8/7K w - - 0 1", "go depth 5", 1,
         "h1h2", "cp "},
        {"one move in searchmoves", "position startpos", "go depth 5 searchmoves g1h3", 1, "g1h3", "cp "},
        {"a budget of one node", "position startpos", "go nodes 1", 1, "", "cp "},
        {"no legal move: mate", "position startpos moves f2f3 e7e5 g2g4 d8h4", "go depth 3", 0, "0000", "mate 0"},
        {"no legal move: stalemate", "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 3", 0, "0000", "cp 0"},
        // A drawn game goes on: the interface judges draws.
        {"a third repetition", "position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", "go depth 2", 0, "",
         ""},
        {"kings alone", "position fen 8/8/8/4k3/8/8/8/4K3 w - - 0 1", "go depth 2", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UciEngine engine;
        engine.send(c.position);
        engine.send(c.go);
        const Lines search = engine.search();
        ASSERT_FALSE(search.empty());
        const std::string best = best_of(search.back());
        EXPECT_EQ(count_prefix(search, "bestmove "), 1u);
        if (!c.best.empty()) {
            EXPECT_EQ(best, c.best) << tail(search);
        }
        if (c.best != "0000") {
            EXPECT_NE(best, "0000") << tail(search);
        }
        if (c.name == std::string("searchmoves")) {
            EXPECT_TRUE(best == "a2a3" || best == "h2h3") << best;
        }
        std::string last_info;
        for (const std::string& line : search)
            if (starts(line, "info depth")) last_info = line;
        if (c.depth > 0) {
            EXPECT_EQ(info_value(last_info, "depth"), std::to_string(c.depth)) << tail(search);
        }
        if (!c.score.empty()) {
            EXPECT_NE(last_info.find("score " + c.score), std::string::npos) << tail(search);
        }
        // The last line shows the move played.
        EXPECT_EQ(last_info.empty() ? "" : info_value(last_info, "pv"), best == "0000" ? "" : best) << tail(search);
        for (const std::string& line : search) {
            // Lines with a line of play (not the answer when there is no move).
            if (!starts(line, "info depth") || line.find(" pv ") == std::string::npos) continue;
            // The words in their order, each with its value.
            const std::vector<std::string> w = words(line);
            ASSERT_GE(w.size(), 16u) << line;
            EXPECT_EQ(w[1], "depth");
            EXPECT_EQ(w[3], "seldepth");
            EXPECT_EQ(w[5], "score");
            EXPECT_TRUE(w[6] == "cp" || w[6] == "mate") << line;
            EXPECT_GE(std::stoi(w[4]), std::stoi(w[2])) << line;
            for (const char* word : {"nodes", "nps", "time", "hashfull"})
                EXPECT_FALSE(info_value(line, word).empty()) << word << " in " << line;
            EXPECT_NE(line.find(" pv "), std::string::npos) << line;
        }
        if (c.name == std::string("nodes")) {
            // The budget holds, up to one check interval beyond it.
            for (const std::string& line : search)
                if (starts(line, "info depth")) {
                    EXPECT_LE(std::stoull(info_value(line, "nodes")), node_budget_bound(20000, 1)) << line;
                }
        }
        // No result lines: they are not UCI's.
        engine.sync();
        EXPECT_EQ(engine.quit(), 0);
    }
}

TEST(Uci, InfiniteWaitsForStop) {
    UciEngine engine;
    engine.send("position startpos");
    engine.send("go infinite");
    Lines seen;
    ASSERT_TRUE(engine.wait_for("info depth 3", SEARCH_MS, &seen)) << tail(seen);
    // "isready" is answered while it searches.
    seen = engine.sync();
    EXPECT_EQ(count_prefix(seen, "bestmove"), 0u) << tail(seen);
    engine.send("stop");
    const Lines search = engine.search(PROMPT_MS);
    EXPECT_EQ(count_prefix(search, "bestmove"), 1u);
    EXPECT_NE(best_of(search.back()), "0000");
    // A "stop" with no search running says nothing.
    engine.send("stop");
    EXPECT_EQ(engine.sync(), Lines{"readyok"});
    EXPECT_EQ(engine.quit(), 0);
}

TEST(Uci, AnswerHeldUntilReleased) {
    // An infinite or ponder search that ends by itself (a mate in one, its
    // depth) holds its answer until the command that releases it.
    struct Case {
        const char* go;
        const char* release;
    };
    const Case cases[] = {
        {"go infinite", "stop"},
        {"go infinite depth 2", "stop"},
        {"go ponder wtime 3000 btime 3000 depth 2", "ponderhit"},
        {"go ponder wtime 3000 btime 3000", "stop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        UciEngine engine;
        engine.send(fools_mate);
        engine.send(c.go);
        // The search has ended (its statistics close it in the log; an answer
        // not held would go out right behind them), and up to an "isready"
        // sent after that no answer came.
        ASSERT_TRUE(engine.wait_for_log("prunes ==> ", SEARCH_MS)) << engine.log();
        const Lines held = engine.sync();
        EXPECT_EQ(count_prefix(held, "bestmove"), 0u) << tail(held);
        engine.send(c.release);
        EXPECT_TRUE(starts(engine.search(PROMPT_MS).back(), "bestmove d8h4"));
        EXPECT_EQ(engine.sync(), Lines{"readyok"});
        EXPECT_EQ(engine.quit(), 0);
    }
}

TEST(Uci, EveryGoGetsOneBestmove) {
    UciEngine engine;
    engine.send("position startpos");
    engine.send("go infinite");
    engine.send("go depth 2");  // the first search answers, then the second
    engine.send("go movetime 100");
    engine.send("go depth 1");
    Lines all;
    for (int i = 0; i < 4; ++i) {
        const Lines search = engine.search();
        all.insert(all.end(), search.begin(), search.end());
    }
    const Lines after = engine.sync();
    EXPECT_EQ(count_prefix(after, "bestmove"), 0u) << tail(after);
    EXPECT_EQ(count_prefix(all, "bestmove"), 4u);
    EXPECT_EQ(engine.quit(), 0);
}

// The "time" of an info line; -1 when it has none.
int64_t info_time(const std::string& line) {
    const std::string value = info_value(line, "time");
    return value.empty() ? -1 : std::stoll(value);
}

TEST(Uci, PonderHit) {
    UciEngine engine;
    engine.send("setoption name Ponder value true");
    // The engine ponders on 1...e5 with 3 seconds on its clock: its time
    // limits (0.12 s soft, 0.3 s hard) do not apply while it ponders. It
    // ponders until its own reports count more than the whole clock.
    constexpr int64_t CLOCK_MS = 3000;
    engine.send("position startpos moves e2e4 e7e5");
    engine.send("go ponder wtime 3000 btime 3000");
    Lines pondering;
    int64_t pondered = -1;
    while (pondered <= CLOCK_MS) {
        ASSERT_TRUE(engine.wait_for("info ", SEARCH_MS, &pondering)) << tail(pondering);
        pondered = std::max(pondered, info_time(pondering.back()));
    }
    EXPECT_EQ(count_prefix(pondering, "bestmove"), 0u) << tail(pondering);
    // The reply came: the clock applies, measured from the start of the ponder
    // search, so it is spent and the search ends at once, well within the
    // clock. Its closing report counts from the start of the ponder search: a
    // clock started again at the ponderhit would count from there, and end
    // the search within its limits from there, short of the time pondered.
    engine.send("ponderhit");
    const Lines search = engine.search(static_cast<int>(CLOCK_MS));
    ASSERT_EQ(count_prefix(search, "bestmove"), 1u);
    EXPECT_NE(best_of(search.back()), "0000");
    ASSERT_GE(search.size(), 2u);
    EXPECT_GE(info_time(search[search.size() - 2]), pondered) << tail(search);
    // ponderhit with nothing to hit.
    engine.send("ponderhit");
    EXPECT_EQ(engine.sync(), (Lines{"info string ponderhit: no ponder search runs", "readyok"}));
    EXPECT_EQ(engine.quit(), 0);
}

TEST(Uci, PonderMiss) {
    UciEngine engine;
    engine.send("position startpos moves e2e4 e7e5");
    engine.send("go ponder wtime 60000 btime 60000");
    Lines seen;
    ASSERT_TRUE(engine.wait_for("info depth 2", SEARCH_MS, &seen)) << tail(seen);
    // The opponent played something else: the ponder search stops and
    // answers, then the real position is searched.
    engine.send("stop");
    const Lines stopped = engine.search(PROMPT_MS);
    EXPECT_EQ(count_prefix(stopped, "bestmove"), 1u);
    engine.send(fools_mate);
    engine.send("go wtime 60000 btime 60000 depth 2");
    EXPECT_TRUE(starts(engine.search().back(), "bestmove d8h4"));
    EXPECT_EQ(engine.quit(), 0);
}

TEST(Uci, BadInput) {
    struct Case {
        const char* command;
        Lines answer;  // up to "readyok"
    };
    const Case cases[] = {
        {"foo", {"info string unknown command: foo", "readyok"}},
        // An unknown word is skipped and the rest of the line read as usual.
        {"joho debug on", {"info string unknown command: joho", "readyok"}},
        {"debug on", {"readyok"}},
        {"register later", {"readyok"}},
        {"xboard", {"info string unknown command: xboard", "readyok"}},
        {"usermove e2e4", {"info string unknown command: usermove", "info string unknown command: e2e4", "readyok"}},
        {"position", {"info string position: expected \"startpos\" or \"fen\"; the position stays as it was", "readyok"}},
        {"position fen", {"info string illegal position (refused; the position stays as it was): ", "readyok"}},
        {"ponderhit", {"info string ponderhit: no ponder search runs", "readyok"}},
    };
    UciEngine engine;
    for (const Case& c : cases) {
        engine.send(c.command);
        EXPECT_EQ(engine.sync(), c.answer) << c.command;
    }
    // Numbers out of range, and words where numbers belong.
    engine.send("go depth -5 wtime lots btime 99999999999999999999999 movestogo -1 bogus");
    const Lines search = engine.search();
    EXPECT_TRUE(has_line(search, "info string go: wtime needs a number; ignored")) << tail(search);
    EXPECT_TRUE(has_line(search, "info string go: unknown word lots; ignored")) << tail(search);
    EXPECT_TRUE(has_line(search, "info string go: unknown word bogus; ignored")) << tail(search);
    EXPECT_NE(best_of(search.back()), "0000");
    engine.send("go movetime 99999999999999999999");
    Lines running;
    ASSERT_TRUE(engine.wait_for("info depth 1", SEARCH_MS, &running)) << tail(running);
    engine.send("stop");
    EXPECT_NE(best_of(engine.search(PROMPT_MS).back()), "0000");
    engine.send("go depth 2 searchmoves e2e5 e7e5");
    const Lines moves = engine.search();
    EXPECT_TRUE(has_line(moves, "info string go: searchmoves: e2e5 is not a legal move here; ignored"));
    EXPECT_TRUE(has_line(moves, "info string go: searchmoves: e7e5 is not a legal move here; ignored"));
    EXPECT_NE(best_of(moves.back()), "0000");  // none of them legal: every move is searched
    EXPECT_EQ(engine.quit(), 0);
}

TEST(Uci, QuitDuringASearch) {
    for (const char* go : {"go infinite", "go ponder wtime 1000 btime 1000", "go depth 60"}) {
        SCOPED_TRACE(go);
        UciEngine engine;
        engine.send("position startpos");
        engine.send(go);
        Lines seen;
        ASSERT_TRUE(engine.wait_for("info depth 2", SEARCH_MS, &seen));
        EXPECT_EQ(engine.quit(), 0);
    }
}

// Commands piped in: at the end of the input the search of the last "go"
// answers before the process ends. One with a limit of its own runs to it; one
// that would wait for "stop" is stopped.
TEST(Uci, EndOfInputAnswersTheSearch) {
    const struct {
        const char* go;
        const char* last_depth;  // the depth of the last info line ("" any)
    } cases[] = {
        {"go depth 7", "7"},
        {"go nodes 20000", ""},
        {"go movetime 300", ""},
        {"go wtime 2000 btime 2000", ""},
        {"go infinite", ""},
        {"go ponder wtime 1000 btime 1000", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        EngineProcess engine;
        engine.send("uci");
        engine.send("position startpos moves e2e4");
        engine.send(c.go);
        engine.close_input();
        const Lines rest = engine.read_all(SEARCH_MS);
        EXPECT_EQ(engine.wait_exit(SEARCH_MS), 0);
        ASSERT_EQ(count_prefix(rest, "bestmove "), 1u) << tail(rest);
        const auto answer = std::find_if(rest.begin(), rest.end(), [](const std::string& l) { return starts(l, "bestmove "); });
        ASSERT_NE(answer, rest.begin());
        const std::string& last_info = *(answer - 1);
        EXPECT_EQ(info_value(last_info, "pv"), best_of(*answer)) << tail(rest);
        if (c.last_depth[0] != '\0') {
            EXPECT_EQ(info_value(last_info, "depth"), c.last_depth) << tail(rest);
        }
    }
}

// Over many short searches from varied positions, the last line before the
// answer shows the move played, with its score, and every line shown is
// playable from the position; a ponder move is the reply that line expects.
TEST(Uci, TheLastLineShowsTheMovePlayed) {
    const char* const positions[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
        "2r3k1/pp3ppp/8/3q4/3P4/1Q6/PP3PPP/2R3K1 b - - 0 20",
    };
    const char* const searches[] = {"go nodes 3000", "go nodes 40000", "go movetime 30", "go depth 5"};
    for (const char* fen : positions) {
        SCOPED_TRACE(fen);
        UciEngine engine;
        engine.send(std::string("position fen ") + fen);
        for (const char* go : searches) {
            SCOPED_TRACE(go);
            engine.send(go);
            const Lines search = engine.search();
            const std::vector<std::string> answer = words(search.back());
            std::string last_info;
            for (const std::string& line : search) {
                if (!starts(line, "info depth") || line.find(" pv ") == std::string::npos) continue;
                last_info = line;
                // Every move of the line is legal where it is played.
                Position p = position_of(fen);
                const std::vector<std::string> w = words(line);
                for (auto m = std::find(w.begin(), w.end(), "pv") + 1; m != w.end(); ++m) {
                    ASSERT_TRUE(history_has_room(p));
                    const Move move = parse_uci_move(m->c_str(), p);
                    ASSERT_NE(move, 0u) << *m << " in " << line;
                    make_move(p, move);
                }
            }
            ASSERT_FALSE(last_info.empty()) << tail(search);
            EXPECT_EQ(info_value(last_info, "pv"), answer[1]) << tail(search);
            EXPECT_NE(last_info.find(" score "), std::string::npos) << last_info;
            if (answer.size() == 4) {
                const std::vector<std::string> w = words(last_info);
                const auto pv = std::find(w.begin(), w.end(), "pv");
                ASSERT_GE(w.end() - pv, 3) << last_info;
                EXPECT_EQ(pv[2], answer[3]) << last_info;
            }
        }
        EXPECT_EQ(engine.quit(), 0);
    }
}

TEST(Uci, OwnBook) {
    // A one-entry .bin book: 1. e4 from the start.
    const ScratchDir scratch("corvane-uci-book");  // outlives the engine below
    const std::string& dir = scratch.path();
    write_file(dir + "/opening.bin", bin_bytes({{bin_key_of_fen(START_FEN), bin_move("e2e4"), 1}}));
    UciEngine engine({}, dir);
    engine.send("setoption name Book File value opening.bin");
    EXPECT_EQ(engine.sync(), (Lines{"info string opening book opening.bin", "readyok"}));
    engine.send("position startpos");
    engine.send("go wtime 60000 btime 60000");
    const Lines booked = engine.search();
    // At once, without a search: a line without a score, then the move.
    ASSERT_EQ(booked.size(), 2u) << tail(booked);
    EXPECT_TRUE(starts(booked[0], "info depth 0 ")) << booked[0];
    EXPECT_EQ(info_value(booked[0], "nodes"), "0") << booked[0];
    EXPECT_EQ(info_value(booked[0], "pv"), "e2e4") << booked[0];
    EXPECT_EQ(booked[0].find(" score "), std::string::npos) << booked[0];
    EXPECT_EQ(best_of(booked[1]), "e2e4");
    engine.send("setoption name OwnBook value false");
    engine.send("go depth 2");
    const Lines searched = engine.search();
    EXPECT_GT(count_prefix(searched, "info depth"), 0u) << tail(searched);
    // An empty name: no book.
    engine.send("setoption name OwnBook value true");
    engine.send("setoption name Book File value <empty>");
    EXPECT_EQ(engine.sync(), (Lines{"info string no opening book", "readyok"}));
    engine.send("go depth 1");
    EXPECT_GT(count_prefix(engine.search(), "info depth"), 0u);
    EXPECT_EQ(engine.quit(), 0);
}

TEST(Uci, NoChangesDuringASearch) {
    UciEngine engine;
    engine.send("go infinite");
    Lines seen;
    ASSERT_TRUE(engine.wait_for("info depth 2", SEARCH_MS, &seen));
    engine.send("setoption name Hash value 4");
    engine.send("setoption name Clear Hash");
    engine.send("setoption name Book File value x.bin");
    engine.send("setoption name Threads value 2");
    const Lines refused = engine.sync();
    for (const char* name : {"Hash", "Clear Hash", "Book File", "Threads"})
        EXPECT_TRUE(has_line(refused, std::string("info string ") + name +
                                          ": not while a search runs (send \"stop\" first); nothing changed"))
            << name << "\n" << tail(refused);
    engine.send("stop");
    engine.search(PROMPT_MS);
    // After the answer the same options are taken.
    engine.send("setoption name Hash value 4");
    engine.send("setoption name Threads value 2");
    EXPECT_EQ(engine.sync(), Lines{"readyok"});
    engine.send("uci");
    Lines shown;
    ASSERT_TRUE(engine.wait_for("uciok", PROMPT_MS, &shown));
    EXPECT_TRUE(has_line(shown, "option name Threads type spin default 2 min 1 max 256")) << tail(shown);
    EXPECT_EQ(engine.quit(), 0);
    EXPECT_NE(engine.log().find("hash size=2097152,"), std::string::npos);
}

// The legal moves of the position after the moves from the start, in UCI text.
bool legal_after(const std::vector<std::string>& moves, const std::string& move) {
    init_engine_tables();
    Position p;
    settspos(p, START_FEN);
    for (const std::string& m : moves) {
        const Move played = parse_uci_move(m.c_str(), p);
        if (played == 0) return false;
        make_move(p, played);
    }
    return parse_uci_move(move.c_str(), p) != 0;
}

TEST(Uci, SearchOnSeveralThreads) {
    UciEngine engine;
    EXPECT_EQ(engine.sync(), Lines{"readyok"});
    const int one_thread = engine.thread_count();
    ASSERT_GT(one_thread, 0);

    // Started with threads=N, the engine shows that count as the option's
    // value, and its helpers exist before the first "go": no search pays for
    // making them.
    UciEngine started({"threads=4"});
    EXPECT_TRUE(has_line(started.lines, "option name Threads type spin default 4 min 1 max 256"))
        << tail(started.lines);
    EXPECT_EQ(started.sync(), Lines{"readyok"});
    EXPECT_EQ(started.thread_count(), one_thread + 3);
    EXPECT_EQ(started.quit(), 0);

    const std::vector<std::string> moves = {"e2e4", "c7c5", "g1f3", "d7d6"};
    engine.send("position startpos moves e2e4 c7c5 g1f3 d7d6");
    engine.send("go depth 2");
    EXPECT_TRUE(legal_after(moves, best_of(engine.search().back())));
    EXPECT_EQ(engine.thread_count(), one_thread);

    // Two threads: the helper is made by the option, before the next search,
    // and the search to its depth gives a legal move with the nodes of both
    // threads.
    engine.send("setoption name Threads value 2");
    EXPECT_EQ(engine.sync(), Lines{"readyok"});
    EXPECT_EQ(engine.thread_count(), one_thread + 1);
    engine.send("go depth 6");
    const Lines search = engine.search();
    EXPECT_EQ(engine.thread_count(), one_thread + 1);
    EXPECT_EQ(count_prefix(search, "info string"), 0u) << tail(search);
    EXPECT_TRUE(legal_after(moves, best_of(search.back()))) << tail(search);
    std::string last_info;
    for (const std::string& line : search)
        if (starts(line, "info depth")) last_info = line;
    EXPECT_EQ(info_value(last_info, "depth"), "6") << tail(search);
    EXPECT_GT(std::stoull(info_value(last_info, "nodes")), 0u) << last_info;

    // A node budget holds for both threads together.
    engine.send("go nodes 30000");
    const Lines budget = engine.search();
    EXPECT_TRUE(legal_after(moves, best_of(budget.back()))) << tail(budget);
    for (const std::string& line : budget)
        if (starts(line, "info depth")) {
            EXPECT_LE(std::stoull(info_value(line, "nodes")), node_budget_bound(30000, 2)) << line;
        }

    // Back to one thread: the helper ends with the option.
    engine.send("setoption name Threads value 1");
    EXPECT_EQ(engine.sync(), Lines{"readyok"});
    EXPECT_EQ(engine.thread_count(), one_thread);
    engine.send("go depth 2");
    EXPECT_TRUE(legal_after(moves, best_of(engine.search().back())));
    EXPECT_EQ(engine.quit(), 0);
}

}  // namespace
