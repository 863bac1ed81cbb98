// SPDX-License-Identifier: GPL-3.0-or-later
// parse_move on arbitrary text against a list of positions (the first byte
// picks one): the result is 0 or one of the position's legal moves, and the
// position is the same afterwards. A legal move's own SAN text parses back.
#include <iterator>

#include "board/make_move.h"
#include "fuzz_support.h"
#include "moves/movegen.h"
#include "moves/notation.h"

namespace {

// Castling both ways, en passant, promotions with and without capture,
// ambiguous knights and rooks, checks and mates, black to move.
constexpr const char* seed_fens[] = {
    START_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2",
    "3r2k1/4P3/8/8/8/8/6p1/4K2R w K - 0 1",
    "4k3/8/8/8/8/8/1p4p1/R3K2N b Q - 0 1",
    "4k3/8/8/8/8/5N2/8/1N2K1N1 w - - 0 1",
    "R6R/8/8/8/8/8/8/R3K1k1 w - - 0 1",
    "6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "1QQQQQQQ/QQQQQQQQ/8/8/8/8/6pp/K6k w - - 0 1",
    "4k3/P7/8/8/8/8/8/4K3 w - - 0 1",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_init(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Position position;
    fuzz_check(settspos(position, seed_fens[data[0] % std::size(seed_fens)]) != nullptr, "a seed position is accepted");
    const std::string text = fuzz_text(data + 1, size - 1, 1024);
    const Position before = position;
    const Move move = parse_move(text.c_str(), position).move;
    fuzz_check_same(position, before, "parse_move leaves the position as it was");
    if (move == 0) return 0;
    MoveEntry list[MAX_MOVES];
    MoveEntry* const end = generate_legal_moves(list, position);
    bool legal = false;
    for (MoveEntry* entry = list; entry != end; ++entry) legal = legal || entry->move == move;
    fuzz_check(legal, "a parsed move is one of the legal moves");
    char san[SAN_SIZE];
    move_to_san(san, move, position);
    fuzz_check(parse_move(san, position).move == move, "the SAN text of a parsed move parses back to it");
    make_move(position, move);
    fuzz_check(position_is_consistent(position), "the position after a parsed move is consistent");
    return 0;
}
