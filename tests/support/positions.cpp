// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/positions.h"

#include <cctype>
#include <fstream>
#include <sstream>

const std::vector<PerftCase>& perft_cases() {
    // These are built once, on the first call, and returned by reference. The count lists differ
    // in length, from 5 to 7 depths.
    static const std::vector<PerftCase> cases = {
        {"initial", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         {20, 400, 8902, 197281, 4865609, 119060324, 3195901860ULL}},
        {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
         {48, 2039, 97862, 4085603, 193690690, 8031647685ULL}},
        {"position3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
         {14, 191, 2812, 43238, 674624, 11030083, 178633661}},
        {"position4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
         {6, 264, 9467, 422333, 15833292, 706045033}},
        {"position4 mirrored", "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
         {6, 264, 9467, 422333, 15833292, 706045033}},
        {"position5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
         {44, 1486, 62379, 2103487, 89941194}},
        {"position6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
         {46, 2079, 89890, 3894594, 164075551, 6923051137ULL}},
    };
    return cases;
}

const std::vector<const char*>& varied_fens() {
    static const std::vector<const char*> fens = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "rnbqkb1r/pp1p1ppp/5n2/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 4",
        "8/8/8/K2pP2q/8/8/8/7k w - d6 0 1",
        "4k3/1P6/8/8/8/8/6p1/4K3 b - - 0 1",
        "2r1k3/1P6/8/8/8/8/8/4K3 w - - 0 1",
        "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
        "r3k2r/8/8/8/4q3/8/8/R3K2R w KQkq - 0 1",
        "r3k2r/8/8/8/8/8/5b2/R3K2R w KQkq - 0 1",
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
        "8/8/4k3/8/2N5/8/4K3/8 w - - 0 1",
        "7k/8/8/8/8/8/8/K5Q1 w - - 0 1",
        "2kr3r/ppp2ppp/2n1bn2/2bqp3/8/2NP1NP1/PPPBPPBP/R2Q1RK1 b - - 0 9",
    };
    return fens;
}

namespace {

// "name|FEN|count,count,..." per line; '#' starts a comment line.
std::vector<Chess960Case> load_chess960_cases() {
    std::vector<Chess960Case> cases;
    // A missing file fails the first getline, so the list is just empty.
    std::ifstream file(std::string(CORVANE_TEST_DATA) + "/chess960_perft.txt");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        // A line lacking either bar is skipped silently.
        const size_t bar1 = line.find('|'), bar2 = line.find('|', bar1 + 1);
        if (bar1 == std::string::npos || bar2 == std::string::npos) continue;
        // For example, "a|FEN|20,400" gives name "a", fen "FEN" and counts 20 and 400.
        Chess960Case c{line.substr(0, bar1), line.substr(bar1 + 1, bar2 - bar1 - 1), {}};
        // std::stoull throws on a count that is not a number, so a malformed count field aborts
        // the load instead of being skipped.
        std::istringstream counts(line.substr(bar2 + 1));
        std::string count;
        while (std::getline(counts, count, ',')) c.counts.push_back(std::stoull(count));
        cases.push_back(c);
    }
    return cases;
}

}  // namespace

const std::vector<Chess960Case>& chess960_cases() {
    // The file is read once per test binary, on the first call.
    static const std::vector<Chess960Case> cases = load_chess960_cases();
    return cases;
}

// This expects the placement, side, castling and en-passant fields separated by single spaces.
// Only ranks are reversed; files stay in place. Example: the initial position gives the same
// placement, then "b kqKQ - 0 1", since castling letters swap case but keep their order.
std::string flip_fen(const std::string& fen) {
    const size_t placement_end = fen.find(' ');
    const std::string placement = fen.substr(0, placement_end);
    std::vector<std::string> ranks;
    size_t start = 0;
    for (;;) {
        const size_t slash = placement.find('/', start);
        // For the last rank, slash is npos and substr takes the rest of the placement.
        ranks.push_back(placement.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // Digits, '/' and '-' pass through unchanged, since toupper leaves them as they are.
    auto swap_case = [](char c) {
        return std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                           : static_cast<char>(std::toupper(c));
    };
    std::string out;
    for (size_t i = ranks.size(); i-- > 0;) {
        for (char c : ranks[i]) out += swap_case(c);
        if (i > 0) out += '/';
    }
    std::string rest = fen.substr(placement_end + 1);
    // rest: side castling ep [counters]
    const char side = rest[0] == 'w' ? 'b' : 'w';
    out += ' ';
    out += side;
    const size_t castling_start = 2;
    const size_t castling_end = rest.find(' ', castling_start);
    std::string castling = rest.substr(castling_start, castling_end - castling_start);
    for (char& c : castling) c = swap_case(c);
    out += ' ' + castling;
    std::string ep = rest.substr(castling_end + 1);
    const size_t ep_end = ep.find(' ');
    // The counters keep their leading space and are copied unchanged; the tail is empty when the
    // FEN ends after the en-passant field.
    std::string tail = ep_end == std::string::npos ? "" : ep.substr(ep_end);
    ep = ep.substr(0, ep_end);
    // Rank r becomes 9 - r, for example e6: '1' + ('8' - '6') = '3', giving e3. "-" is left alone.
    if (ep.size() == 2) ep[1] = static_cast<char>('1' + ('8' - ep[1]));
    out += ' ' + ep + tail;
    return out;
}
