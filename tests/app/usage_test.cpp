// SPDX-License-Identifier: GPL-3.0-or-later
// `corvane --help` and `corvane --version`, run as a user runs them: the text,
// exit status 0, and no start-up work at all (no greeting, no log file, no
// waiting for input). Other arguments keep starting the engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/version.h"
#include "support/engine_process.h"

namespace {

const std::string version_line = std::string("Corvane ") + CORVANE_VERSION;

bool is_help(const std::vector<std::string>& lines) {
    return !lines.empty() && lines[0] == "Usage: corvane [OPTION]...";
}

bool is_version(const std::vector<std::string>& lines) {
    return !lines.empty() && lines[0] == version_line &&
           has_prefix(lines, "License GPLv3+: GNU GPL version 3 or later");
}

struct InfoCase {
    std::vector<std::string> arguments;
    bool (*expected)(const std::vector<std::string>&);
    const char* what;
};

TEST(Usage, HelpAndVersionAnswerAndExitWithoutStartingTheEngine) {
    const InfoCase cases[] = {
        {{"--help"}, is_help, "--help"},
        {{"--version"}, is_version, "--version"},
        // The first of the two wins, wherever it stands; nothing else runs, not
        // even a batch mode given before it.
        {{"--version", "--help"}, is_version, "--version first"},
        {{"hash=64", "--help", "--version"}, is_help, "--help after an option"},
        {{"ts=missing.epd", "--version"}, is_version, "--version after a batch mode"},
        {{"bench", "1", "--help"}, is_help, "--help after bench"},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Standard input stays open: the answer must not wait for it.
        EngineProcess engine(c.arguments);
        const std::vector<std::string> lines = engine.read_all(10000);
        EXPECT_EQ(engine.wait_exit(10000), 0);
        EXPECT_TRUE(c.expected(lines)) << (lines.empty() ? "no output" : lines[0]);
        EXPECT_FALSE(has_prefix(lines, "Hello!"));
        EXPECT_FALSE(has_prefix(lines, "processing test suite"));
        EXPECT_FALSE(has_prefix(lines, "Nodes searched"));
        // No log file, no book, nothing at all in the working directory.
        EXPECT_EQ(rmdir(engine.dir().c_str()), 0) << "the working directory is not empty";
    }
}

TEST(Usage, AnswersInADirectoryWhereNothingCanBeWritten) {
    // Not even root may create files in /proc. The engine proper cannot start
    // there (no log file: exit status 1), which shows the directory is what the
    // test needs; --help and --version answer all the same.
    if (access("/proc/self", F_OK) != 0) GTEST_SKIP() << "no /proc";
    EngineProcess start({}, "/proc");
    ASSERT_EQ(start.quit(), 1);
    for (const char* option : {"--help", "--version"}) {
        EngineProcess engine({option}, "/proc");
        const std::vector<std::string> lines = engine.read_all(10000);
        EXPECT_EQ(engine.wait_exit(10000), 0) << option;
        EXPECT_GT(lines.size(), 3u) << option;
    }
}

TEST(Usage, HelpListsEveryOptionAndTheConsoleCommands) {
    EngineProcess engine({"--help"});
    const std::vector<std::string> lines = engine.read_all(10000);
    ASSERT_EQ(engine.wait_exit(10000), 0);
    for (const char* option : {"noponder", "hash=N", "threads=N", "style=STYLE", "book=FILE", "time=N", "pgntobook=FILE", "ts=FILE",
                               "bench [DEPTH]", "--help", "--version"})
        EXPECT_TRUE(has_prefix(lines, std::string("  ") + option + " ")) << option;
    EXPECT_TRUE(has_prefix(lines, "Console commands: db, eval, perft N, reps, see MOVE, book, help"));
    for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
}

TEST(Usage, GreetingAndVersionShowTheSameVersion) {
    EngineProcess engine({"--version"});
    const std::vector<std::string> version = engine.read_all(10000);
    ASSERT_EQ(engine.wait_exit(10000), 0);
    ASSERT_FALSE(version.empty());
    EngineProcess session;
    std::vector<std::string> greeting;
    ASSERT_EQ(session.quit(&greeting), 0);
    ASSERT_FALSE(greeting.empty());
    EXPECT_EQ("Hello!  This is the Corvane Chess Engine, version " + version[0].substr(std::string("Corvane ").size()) + ".",
              greeting[0]);
}

TEST(Usage, OtherArgumentsStillStartTheEngine) {
    // Only the exact words --help and --version are answered; look-alikes are
    // ignored as any unknown argument is, and the engine starts as always.
    EngineProcess engine({"-h", "--helpme", "help", "-version", "--Version", "--help=1"});
    engine.send("ping 7");
    std::vector<std::string> lines;
    EXPECT_EQ(engine.quit(&lines), 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("Hello!  This is the Corvane Chess Engine, version ", 0), 0u);
    EXPECT_TRUE(has_prefix(lines, "pong 7"));
    EXPECT_FALSE(has_prefix(lines, "Usage:"));
    EXPECT_FALSE(has_prefix(lines, version_line));
}

}  // namespace
