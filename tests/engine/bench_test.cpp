// SPDX-License-Identifier: GPL-3.0-or-later
// The bench command and its node signature. A change that only makes the engine
// faster must leave the total unchanged; a change of behaviour changes it, and
// then this figure is updated in the same commit (with "Bench: N").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/make_move.h"
#include "engine/bench.h"
#include "moves/notation.h"
#include "support/engine_process.h"

namespace {

// The node signatures of both search styles at depth 4.
constexpr const char* signature_depth_4 = "Nodes searched: 341961";
constexpr const char* modern_signature_depth_4 = "Nodes searched: 41336";

// Runs the bench with the arguments; every position gets a legal best move.
// The signature is the last line but two, before the speed and the goodbye.
struct BenchCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* signature;  // the node total the run gives; null: any total (several threads)
};

TEST(Bench, NodeSignatureAndMovesWhateverTheHashSizeAndThreadCount) {
    const BenchCase cases[] = {
        // The depth given as name=value, and the bench sizes its own tables:
        // with the 1 MB tables of "hash=1" the same searches take 341995 nodes.
        {"hash=1 bench=4", {"hash=1", "bench=4"}, signature_depth_4},
        // One thread given explicitly is the default, and so is the classic style.
        {"threads=1 bench 4", {"threads=1", "bench", "4"}, signature_depth_4},
        {"style=classic bench 4", {"style=classic", "bench", "4"}, signature_depth_4},
        // Several threads: a node total, not the signature.
        {"threads=2 bench 4", {"threads=2", "bench", "4"}, nullptr},
        // The modern style has a signature of its own, whatever the hash size.
        {"style=modern bench 4", {"style=modern", "bench", "4"}, modern_signature_depth_4},
        {"hash=1 style=modern bench=4", {"hash=1", "style=modern", "bench=4"}, modern_signature_depth_4},
        {"style=modern threads=2 bench 4", {"style=modern", "threads=2", "bench", "4"}, nullptr},
    };
    for (const BenchCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess engine(c.arguments);
        const std::vector<std::string> lines = engine.read_all(300000);
        EXPECT_EQ(engine.wait_exit(), 0);
        ASSERT_GE(lines.size(), 3u);
        if (c.signature)
            EXPECT_EQ(lines[lines.size() - 3], c.signature);
        else
            EXPECT_EQ(lines[lines.size() - 3].rfind("Nodes searched: ", 0), 0u);
        EXPECT_EQ(lines[lines.size() - 2].rfind("Nodes/second: ", 0), 0u);
        EXPECT_EQ(lines.back(), "cleaning up...");
        // One line per position, each with a legal best move.
        int positions = 0;
        for (const std::string& line : lines) {
            if (line.rfind("position ", 0) != 0) continue;
            ASSERT_LT(positions, bench_position_count) << line;
            const size_t best = line.find("best ");
            ASSERT_NE(best, std::string::npos) << line;
            const std::string san = line.substr(best + 5, line.find(' ', best + 5) - best - 5);
            Position position;
            UndoRecord history[8];
            position.history = history;
            ASSERT_NE(settspos(position, bench_positions[positions]), nullptr);
            EXPECT_NE(parse_move(san.c_str(), position).move, 0u) << line;
            ++positions;
        }
        EXPECT_EQ(positions, bench_position_count);
    }
}

}  // namespace
