// SPDX-License-Identifier: GPL-3.0-or-later
// The program as an interface or a person meets it: greeting, unknown commands,
// quitting, and the end of the input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/version.h"
#include "support/engine_process.h"
#include "support/scratch.h"

namespace {

const std::string greeting_first = std::string("Hello!  This is the Corvane Chess Engine, version ") + CORVANE_VERSION + ".";

TEST(Startup, GreetingUnknownCommandAndQuit) {
    const Session run = run_session({"foo"});
    const Lines& lines = run.lines;
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[0], greeting_first);
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "Type \"help\" for a list of commands.");
    EXPECT_EQ(lines[6], "opening book book.dat NOT found.");
    EXPECT_EQ(lines[7], "hash size=134217728, max entries=2796202, actual entries=2097152");
    EXPECT_EQ(lines[8], "Error (unknown command): foo");
    EXPECT_EQ(lines[9], "bye...");
    EXPECT_EQ(lines[10], "cleaning up...");
    // The log holds what went through the output routine, not the greeting and
    // not the clean-up line.
    EXPECT_EQ(run.log,
              "opening book book.dat NOT found.\n"
              "hash size=134217728, max entries=2796202, actual entries=2097152\n"
              "Error (unknown command): foo\nbye...\n");
}

TEST(Startup, EndOfInputShutsDownCleanly) {
    EngineProcess engine;
    engine.send("foo");
    std::vector<std::string> lines;
    EXPECT_EQ(engine.end_input(&lines), 0);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "bye...");
    EXPECT_EQ(lines.back(), "cleaning up...");
}

TEST(Startup, OverlongAndBinaryTokensAreCutNotOverrun) {
    EngineProcess engine;
    engine.send(std::string(5000, 'x'));
    engine.send_raw(std::string("\x01\x02\xff\xfe", 4) + "\n");
    std::vector<std::string> lines;
    EXPECT_EQ(engine.quit(&lines), 0);
    std::vector<std::string> errors;
    for (const std::string& line : lines)
        if (line.rfind("Error (unknown command): ", 0) == 0) errors.push_back(line);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Error (unknown command): " + std::string(255, 'x'));
}

// A book with no records is a sound book: it is opened without a word (neither
// "NOT found" nor "damaged"), and it has no move to offer.
TEST(Startup, AnEmptyBookIsOpenedWithoutComplaint) {
    const ScratchDir dir("corvane-book");
    write_file(dir.file("book.dat"), std::string("\0\0\0\0", 4));
    const Session run = run_session({"book"}, {}, dir.path());
    ASSERT_GE(run.lines.size(), 9u);
    EXPECT_EQ(run.lines[5], "Type \"help\" for a list of commands.");
    EXPECT_EQ(run.lines[6], "hash size=134217728, max entries=2796202, actual entries=2097152");
    EXPECT_EQ(run.lines[7], "no book move selected");
    EXPECT_EQ(run.log.rfind("hash size=", 0), 0u) << run.log;
}

}  // namespace
