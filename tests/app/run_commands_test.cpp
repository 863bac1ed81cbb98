// SPDX-License-Identifier: GPL-3.0-or-later
// Running a stream of command tokens in the test's own process.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/startup.h"
#include "engine/game_state.h"

namespace {

TEST(RunCommands, RunsAStreamToItsEndAndReturns) {
    // The last command's argument is cut off by the end of the stream: "ping"
    // without a number keeps its 0, the word of "name" is empty.
    std::string text = "ping 4\nfoo\n  computer ?\tname";
    FILE* stream = fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(stream, nullptr);
    testing::internal::CaptureStdout();
    run_commands(stream);
    const std::string output = testing::internal::GetCapturedStdout();
    std::fclose(stream);
    EXPECT_EQ(output,
              "pong 4\nError (unknown command): foo\nopponent is a computer.\naborting search...\nopponent is: \n");
    EXPECT_EQ(game.opponent_is_computer.load(), 1);
    EXPECT_EQ(game.stop_search.load(), 1);
    game.opponent_is_computer = 0;
    game.stop_search = 0;
}

}  // namespace
