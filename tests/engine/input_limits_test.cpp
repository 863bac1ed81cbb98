// SPDX-License-Identifier: GPL-3.0-or-later
// Values from the interface far outside what a game needs: the engine keeps
// them within what it can do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_process.h"

namespace {

// "sd" beyond the deepest ply the search has: an analysis of bare kings (which
// finds nothing to end it) stops after its 99th iteration instead of counting
// iterations for ever, until the depth in twentieths of a ply overflows.
TEST(InputLimits, HugeSearchDepthEndsAtTheLastPly) {
    for (const char* depth : {"1000", "2147483647"}) {
        SCOPED_TRACE(depth);
        EngineProcess engine;
        engine.send("setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1");
        engine.send(std::string("sd ") + depth);
        engine.send("analyze");
        std::vector<std::string> seen;
        ASSERT_TRUE(engine.wait_for("nodes  ==> ", 60000, &seen));  // the analysis ended by itself
        EXPECT_GE(count_prefix(seen, "99. "), 1u);
        EXPECT_EQ(count_prefix(seen, "100"), 0u);
        engine.send("ping 1");
        ASSERT_TRUE(engine.wait_for("pong 1", 10000));
        EXPECT_EQ(engine.quit(), 0);
    }
}

}  // namespace
