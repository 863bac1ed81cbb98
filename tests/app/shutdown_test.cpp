// Ending the program while other threads are busy: the chess-server relay, a
// search on the clock, an analysis and a ponder search. Each ends with status 0
// and its goodbye; under ThreadSanitizer a race between the shutdown and the
// thread still at work ends the program with another status instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/engine_process.h"
#include "support/scratch.h"

namespace {

struct ShutdownCase {
    const char* name;
    std::vector<std::string> commands;
    const char* wait_for;  // output to see before ending; null: end at once
    bool close_input;      // end by closing the input instead of "quit"
};

TEST(ThreadedShutdown, EndsCleanlyWhateverRuns) {
    const ShutdownCase cases[] = {
        // The relay writes to the log from its own thread from its first moment.
        {"relay", {"ics chess.example.org"}, nullptr, false},
        {"relay, input closed", {"ics chess.example.org", "ping 1"}, "pong 1", true},
        {"search on the clock", {"st 30", "go"}, " 3. ", false},
        {"analysis", {"analyze"}, " 3. ", false},
        {"analysis, input closed", {"analyze"}, " 3. ", true},
        {"ponder search", {"hard", "st 1", "go"}, "=== ANALYZING ", false},
        {"relay and analysis", {"ics chess.example.org", "analyze"}, "=== ANALYZING ", false},
    };
    for (const ShutdownCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess engine;
        for (const std::string& command : c.commands) engine.send(command);
        if (c.wait_for != nullptr) {
            ASSERT_TRUE(engine.wait_for(c.wait_for, 20000));
        }
        std::vector<std::string> lines;
        EXPECT_EQ(c.close_input ? engine.end_input(&lines) : engine.quit(&lines), 0);
        ASSERT_GE(lines.size(), 2u);
        const auto bye = std::find(lines.begin(), lines.end(), "bye...");
        EXPECT_NE(bye, lines.end());
        EXPECT_NE(std::find(bye, lines.end(), "cleaning up..."), lines.end());
        EXPECT_NE(engine.log().find("bye...\n"), std::string::npos);
    }
}

}  // namespace
