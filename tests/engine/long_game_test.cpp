// SPDX-License-Identifier: GPL-3.0-or-later
// Long games through the real program: well over a thousand plies of
// "usermove" in force mode, a search at the end, every move taken back again,
// and the edge of the game history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/draw_board.h"
#include "board/make_move.h"
#include "book/book_builder.h"
#include "book/book_test_helpers.h"
#include "moves/notation.h"
#include "support/engine_process.h"

namespace {

// Knights out and home again: four plies that change nothing.
const char* const knight_shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};

// 14 rounds of 88 shuffling plies followed by one pawn step a side: 1260 plies.
// The pawns step one rank at a time on every file but f (the knights use f3 and
// f6), White's up to the fourth rank and Black's down to the fifth, so no move
// captures or gives check and the fifty-move count never passes 88. The game
// ends with a pawn move: no repetition and no draw at its end.
std::vector<std::string> long_game() {
    const char files[] = {'a', 'b', 'c', 'd', 'e', 'g', 'h'};
    std::vector<std::string> moves;
    for (int round = 0; round < 14; ++round) {
        for (int ply = 0; ply < 88; ++ply) moves.push_back(knight_shuffle[ply % 4]);
        const char file = files[round / 2];
        const int step = round % 2;
        moves.push_back(std::string{file, static_cast<char>('2' + step), file, static_cast<char>('3' + step)});
        moves.push_back(std::string{file, static_cast<char>('7' - step), file, static_cast<char>('6' - step)});
    }
    return moves;
}

// Sends the commands in chunks, each followed by a "ping" that must be
// answered; returns every line printed meanwhile.
std::vector<std::string> send_synced(EngineProcess& engine, const std::vector<std::string>& commands, int& ping) {
    std::vector<std::string> seen;
    for (size_t at = 0; at < commands.size(); at += 200) {
        for (size_t i = at; i < commands.size() && i < at + 200; ++i) engine.send(commands[i]);
        engine.send("ping " + std::to_string(++ping));
        EXPECT_TRUE(engine.wait_for("pong " + std::to_string(ping), 60000, &seen)) << "no answer after " << at;
    }
    return seen;
}

// The lines of one "db" display (up to the next "pong").
std::vector<std::string> board_display(EngineProcess& engine, int& ping) {
    std::vector<std::string> seen = send_synced(engine, {"db"}, ping);
    seen.pop_back();  // the pong
    return seen;
}

// What draw_board prints for the position, as lines.
std::vector<std::string> expected_display(const Position& position) {
    testing::internal::CaptureStdout();
    draw_board(position);
    const std::string text = testing::internal::GetCapturedStdout();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST(LongGame, ThousandsOfPliesThenASearchThenEveryMoveTakenBack) {
    // A book whose one move from the start (e4, seen in ten games) is found only
    // when the position's key is right.
    ScratchWorkDir dir;
    std::string pgn;
    for (int n = 0; n < 10; ++n) pgn += "[Event \"x\"]\n\n1. e4 e5 *\n\n";
    {
        FILE* file = std::fopen("games.pgn", "w");
        ASSERT_NE(file, nullptr);
        std::fputs(pgn.c_str(), file);
        std::fclose(file);
    }
    build_book_captured("games.pgn", 1000);

    EngineProcess engine({}, dir.path());
    int ping = 0;
    engine.send("ping 0");  // past the greeting
    ASSERT_TRUE(engine.wait_for("pong 0", 20000));
    const std::vector<std::string> start_display = board_display(engine, ping);
    ASSERT_EQ(start_display.size(), 10u);
    std::vector<std::string> seen = send_synced(engine, {"book"}, ping);
    EXPECT_EQ(count_prefix(seen, "selected book move: e4"), 1u);

    const std::vector<std::string> moves = long_game();
    ASSERT_GT(moves.size(), 1200u);
    std::vector<std::string> commands = {"force"};
    for (const std::string& move : moves) commands.push_back("usermove " + move);
    seen = send_synced(engine, commands, ping);
    EXPECT_EQ(count_prefix(seen, "Illegal move"), 0u);
    EXPECT_EQ(count_prefix(seen, "skipping search (in force mode)"), moves.size());

    // The same game in this process, for the expected display and the check of
    // the engine's reply.
    Position position;
    settspos(position, START_FEN);
    static UndoRecord history[MAX_UNDO];
    position.history = history;
    for (const std::string& move : moves) {
        const Move parsed = parse_move(move.c_str(), position).move;
        ASSERT_NE(parsed, 0u) << move;
        make_move(position, parsed);
    }
    EXPECT_EQ(board_display(engine, ping), expected_display(position));

    // A search at the end of the game plays a legal move.
    engine.send("st 1");
    engine.send("sd 4");
    engine.send("go");
    seen.clear();
    ASSERT_TRUE(engine.wait_for("move ", 60000, &seen));
    const std::string reply = seen.back().substr(5);
    EXPECT_NE(parse_move(reply.c_str(), position).move, 0u) << reply;
    EXPECT_EQ(count_prefix(seen, "no move in pv"), 0u);

    // Every move taken back, the engine's included: the starting position again,
    // down to its key (the book finds its move again).
    commands = {"force"};
    for (size_t n = 0; n < moves.size() + 1; ++n) commands.push_back("undo");
    seen = send_synced(engine, commands, ping);
    EXPECT_EQ(count_prefix(seen, "undoing last move..."), moves.size() + 1);
    EXPECT_EQ(count_prefix(seen, "Error"), 0u);
    EXPECT_EQ(board_display(engine, ping), start_display);
    seen = send_synced(engine, {"book", "undo"}, ping);
    EXPECT_EQ(count_prefix(seen, "selected book move: e4"), 1u);
    EXPECT_EQ(count_prefix(seen, "Error (no move to undo): undo"), 1u);

    EXPECT_EQ(engine.quit(), 0);
}

TEST(LongGame, AMoveBeyondTheHistoryIsRefusedAndTheEnginePlaysOn) {
    EngineProcess engine;
    int ping = 0;
    std::vector<std::string> commands = {"xboard", "force"};
    for (int ply = 0; ply < MAX_GAME_PLIES; ++ply) commands.push_back(std::string("usermove ") + knight_shuffle[ply % 4]);
    std::vector<std::string> seen = send_synced(engine, commands, ping);
    EXPECT_EQ(count_prefix(seen, "parsed: "), static_cast<size_t>(MAX_GAME_PLIES));
    EXPECT_EQ(count_prefix(seen, "Illegal move"), 0u);

    // One more does not fit; taking one back makes room again.
    seen = send_synced(engine, {"usermove Nf3", "undo", "usermove Ng8", "usermove Nf3"}, ping);
    EXPECT_EQ(count_prefix(seen, "Illegal move (the game is too long): Nf3"), 2u) << testing::PrintToString(seen);
    EXPECT_EQ(count_prefix(seen, "parsed: f6g8 (not predicted)"), 1u);

    // A search on the full history: the game is a repetition, and says so.
    engine.send("go");
    seen.clear();
    ASSERT_TRUE(engine.wait_for("1/2-1/2 {draw by rep}", 60000, &seen));
    EXPECT_EQ(count_prefix(seen, "move "), 0u);
    seen = send_synced(engine, {"new", "force", "usermove e4"}, ping);
    EXPECT_EQ(count_prefix(seen, "parsed: e2e4 (not predicted)"), 1u);
    EXPECT_EQ(engine.quit(), 0);
}

}  // namespace
