// SPDX-License-Identifier: GPL-3.0-or-later
// The numbered log file: the first free number is taken, and logfile.00 is
// reused when all hundred exist.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/engine_process.h"
#include "support/scratch.h"

namespace {

// Pads the number to two digits, so 3 gives "logfile.03" and every name from 00 to 99 has the same
// width.
std::string log_name(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "logfile.%02d", n);
    return name;
}

// Starts the engine in the directory with no commands, so it only starts up and quits; the tests
// then look for its goodbye in the log it chose.
void run_and_quit(const std::string& dir) { run_session({}, {}, dir); }

TEST(LogFile, TakesTheFirstGap) {
    const ScratchDir scratch("corvane-log");
    const std::string& dir = scratch.path();
    write_file(dir + "/" + log_name(0), "old0");
    write_file(dir + "/" + log_name(1), "old1");
    write_file(dir + "/" + log_name(3), "old3");
    // Numbers 0, 1 and 3 are taken, so the first free one is 2; number 4 must stay absent, showing
    // the search stops at the first gap and does not go past the highest taken number.
    run_and_quit(dir);
    EXPECT_NE(read_file(dir + "/" + log_name(2)).find("bye..."), std::string::npos);
    EXPECT_EQ(read_file(dir + "/" + log_name(0)), "old0");
    EXPECT_EQ(read_file(dir + "/" + log_name(3)), "old3");
    EXPECT_FALSE(file_exists(dir + "/" + log_name(4)));
}

TEST(LogFile, AllHundredTakenReusesTheFirst) {
    const ScratchDir scratch("corvane-log");
    const std::string& dir = scratch.path();
    for (int n = 0; n < 100; ++n) write_file(dir + "/" + log_name(n), "old");
    run_and_quit(dir);
    const std::string first = read_file(dir + "/" + log_name(0));
    // None of the old text remains, so the reused file is truncated rather than appended to.
    EXPECT_EQ(first.find("old"), std::string::npos);
    EXPECT_NE(first.find("bye..."), std::string::npos);
    EXPECT_EQ(read_file(dir + "/" + log_name(99)), "old");
}

TEST(LogFile, UncreatableLogEndsTheProcess) {
    const ScratchDir scratch("corvane-log");
    const std::string& dir = scratch.path();
    // All hundred names taken, and logfile.00, the one to reuse, is a directory.
    for (int n = 1; n < 100; ++n) write_file(dir + "/" + log_name(n), "old");
    // A directory cannot be opened as the log file, so start-up fails with status 1 and names the
    // file.
    ASSERT_EQ(std::system(("mkdir " + dir + "/" + log_name(0)).c_str()), 0);
    EngineProcess engine({}, dir);
    const std::vector<std::string> lines = engine.read_all(10000);
    EXPECT_EQ(engine.wait_exit(), 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "*** couldn't open log_file: logfile.00");
}

}  // namespace
