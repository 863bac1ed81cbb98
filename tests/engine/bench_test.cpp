// The bench command and its node signature. A change that only makes the engine
// faster must leave the total unchanged; a change of behaviour changes it, and
// then this figure is updated in the same commit (with "Bench: N").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bench.h"
#include "support/engine_process.h"

namespace {

constexpr const char* signature_depth_4 = "Nodes searched: 341961";

// One run checks the signature, the depth given as name=value, and that the
// bench sizes its own tables: with the 1 MB tables of "hash=1" the same
// searches would take 341995 nodes.
TEST(Bench, NodeSignatureAtDepthFourWhateverTheHashSize) {
    EngineProcess engine({"hash=1", "bench=4"});
    const std::vector<std::string> lines = engine.read_all(300000);
    EXPECT_EQ(engine.wait_exit(), 0);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], signature_depth_4);
    EXPECT_EQ(lines[lines.size() - 2].rfind("Nodes/second: ", 0), 0u);
    EXPECT_EQ(lines.back(), "cleaning up...");
    // One line per position, each with a best move.
    int positions = 0;
    for (const std::string& line : lines)
        if (line.rfind("position ", 0) == 0) {
            ++positions;
            EXPECT_EQ(line.find("(none)"), std::string::npos) << line;
        }
    EXPECT_EQ(positions, bench_position_count);
}

}  // namespace
