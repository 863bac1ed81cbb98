// SPDX-License-Identifier: GPL-3.0-or-later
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
        {"search on the clock, input closed", {"st 30", "go"}, " 3. ", true},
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
        // The search is stopped first: it plays nothing, and nothing of it
        // follows the goodbye, on the output or in the log.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("move ", 0) == 0; }),
                  0);
        const auto bye = std::find(lines.begin(), lines.end(), "bye...");
        ASSERT_NE(bye, lines.end());
        EXPECT_EQ(std::vector<std::string>(bye + 1, lines.end()), std::vector<std::string>{"cleaning up..."});
        const std::string log = engine.log();
        const size_t log_bye = log.find("bye...\n");
        ASSERT_NE(log_bye, std::string::npos);
        std::string after = log.substr(log_bye + 7);
        // Only the relay writes on, from its own thread.
        for (size_t at; (at = after.find("creating ICS thread...\n")) != std::string::npos;) after.erase(at, 23);
        EXPECT_EQ(after, "");
    }
}

}  // namespace
