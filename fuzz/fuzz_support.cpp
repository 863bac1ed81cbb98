// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/startup.h"
#include "board/make_move.h"
#include "engine/game_state.h"
#include "eval/eval.h"
#include "moves/movegen.h"
#include "moves/notation.h"
#include "moves/see.h"
#include "moves/validate.h"

namespace {

// Set once by fuzz_init; the failure messages and remove_scratch_dir at exit both read it.
std::string scratch_dir;

// $TMPDIR when set, else a memory file system when there is one.
std::string make_dir() {
    const char* tmpdir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, and /dev/shm is taken only when it is writable, so /tmp is
    // the last resort.
    const char* base = tmpdir && *tmpdir ? tmpdir : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/corvane-fuzz-XXXXXX";
    // mkdtemp overwrites the trailing XXXXXX in place, so the pattern is copied into a writable
    // buffer that ends in a zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // The run cannot continue without a directory of its own, so a failure names the error and
    // aborts.
    if (mkdtemp(buffer.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    return buffer.data();
}

// At a normal end of the run (libFuzzer exits through exit()), the scratch
// directory goes; after a crash or a failed check it stays for a look.
void remove_scratch_dir() {
    // The process leaves the directory before removing it; if that chdir fails, nothing is
    // removed, and errors from the removal are ignored.
    if (chdir("/") != 0) return;
    std::error_code ignored;
    std::filesystem::remove_all(scratch_dir, ignored);
}

}  // namespace

void fuzz_init(bool quiet_stdout) {
    init_engine_tables();
    settspos(game.game_position, START_FEN);
    scratch_dir = make_dir();
    // From here on, every relative path the engine opens, such as the log files, resolves inside
    // the scratch directory.
    if (chdir(scratch_dir.c_str()) != 0) std::abort();
    // Registered only after the directory exists; atexit handlers run on exit() but not on
    // abort(), which is why a failed check keeps the files.
    std::atexit(remove_scratch_dir);
    // Only stdout is redirected; stderr still carries the failure messages of fuzz_check.
    if (quiet_stdout && std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

const std::string& fuzz_dir() { return scratch_dir; }

// abort() instead of a return, so libFuzzer treats the input as a crash and keeps it.
void fuzz_check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s (the engine's files are kept in %s)\n", what, scratch_dir.c_str());
    std::abort();
}

void fuzz_check_same(const Position& a, const Position& b, const char* what) {
    const char* field = position_difference(a, b);
    if (field == nullptr) return;
    std::fprintf(stderr, "fuzz check failed: %s (%s differs; the engine's files are kept in %s)\n", what, field,
                 scratch_dir.c_str());
    std::abort();
}

const char* position_difference(const Position& a, const Position& b) {
    // The board array is compared byte by byte before any other field, so a board difference is
    // the one reported even when other fields differ too.
    if (std::memcmp(a.board, b.board, sizeof a.board) != 0) return "board";
    struct Field {
        const char* name;
        bool same;
    };
    // Every comparison is made up front; the loop then returns the name of the first false entry,
    // e.g. "side_to_move" when only that field differs.
    const Field fields[] = {
        {"side_to_move", a.side_to_move == b.side_to_move},
        {"ep_square", a.ep_square == b.ep_square},
        {"castling", a.castling == b.castling},
        {"white_castled", a.white_castled == b.white_castled},
        {"black_castled", a.black_castled == b.black_castled},
        {"ply_count", a.ply_count == b.ply_count},
        {"fifty_count", a.fifty_count == b.fifty_count},
        {"white_king_square", a.white_king_square == b.white_king_square},
        {"black_king_square", a.black_king_square == b.black_king_square},
        {"white_material", a.white_material == b.white_material},
        {"black_material", a.black_material == b.black_material},
        {"hash_key", a.hash_key == b.hash_key},
        {"white_pawns", a.white_pawns == b.white_pawns},
        {"black_pawns", a.black_pawns == b.black_pawns},
        {"white_knights", a.white_knights == b.white_knights},
        {"black_knights", a.black_knights == b.black_knights},
        {"white_bishops", a.white_bishops == b.white_bishops},
        {"black_bishops", a.black_bishops == b.black_bishops},
        {"white_rooks", a.white_rooks == b.white_rooks},
        {"black_rooks", a.black_rooks == b.black_rooks},
        {"white_queens", a.white_queens == b.white_queens},
        {"black_queens", a.black_queens == b.black_queens},
        {"white_pieces", a.white_pieces == b.white_pieces},
        {"black_pieces", a.black_pieces == b.black_pieces},
        {"occupied", a.occupied == b.occupied},
        {"game_stage", a.game_stage == b.game_stage},
        {"history", a.history == b.history},
    };
    // history is compared as a pointer, so two positions with equal contents but different history
    // storage are reported as different.
    for (const Field& field : fields)
        if (!field.same) return field.name;
    return nullptr;
}

bool same_position(const Position& a, const Position& b) { return position_difference(a, b) == nullptr; }

std::string fuzz_text(const uint8_t* data, size_t size, size_t max_length) {
    // At most max_length bytes are copied, then the text is cut at the first zero so that c_str()
    // matches the string; e.g. the bytes 'e','4',0,'x' give "e4".
    std::string text(reinterpret_cast<const char*>(data), size < max_length ? size : max_length);
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

void check_accepted_position(Position& position) {
    fuzz_check(position_is_consistent(position), "accepted position is consistent");
    const Position before = position;
    MoveEntry list[MAX_MOVES];
    MoveEntry* const end = generate_legal_moves(list, position);
    // Strictly fewer than MAX_MOVES entries are required, since list has exactly MAX_MOVES slots.
    fuzz_check(end - list < MAX_MOVES, "legal moves fit a move list");
    fuzz_check_same(position, before, "generation leaves the position as it was");
    (void)evaluate(position);
    for (MoveEntry* entry = list; entry != end; ++entry) {
        const Move move = entry->move;
        fuzz_check(is_move_valid(position, move) != 0, "a generated move is valid");
        char san[SAN_SIZE];
        move_to_san(san, move, position);
        // strlen counts up to the terminator, so the SAN text must be at most seven characters
        // long.
        fuzz_check(std::strlen(san) < 8, "SAN text is at most seven characters");
        fuzz_check(parse_move(san, position).move == move, "SAN text parses back to its move");
        char coord[6];
        move_to_coord(coord, move);
        // Promotions are converted to coordinate text but are not parsed back from it.
        if (move_promotion(move) == 0)
            fuzz_check(parse_move(coord, position).move == move, "coordinate text parses back to its move");
        (void)see_move(position, move);  // the console's "see" takes any legal move
        // Each move is made on the caller's position and taken back below, so every iteration
        // starts from the same position.
        make_move(position, move);
        fuzz_check(position_is_consistent(position), "position after a move is consistent");
        (void)evaluate(position);
        Unmake(position);
        // Taking back a capture recomputes the stage, which may lag otherwise.
        Position expected = before;
        if (is_capture(move)) expected.game_stage = compute_game_stage(before);
        fuzz_check_same(position, expected, "Unmake restores the position");
        // The stage is reset to its original value, so the next move starts from exactly before
        // and the caller gets its position back unchanged.
        position.game_stage = before.game_stage;
    }
}
