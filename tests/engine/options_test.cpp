// Command-line options and the chess-server relay.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ics.h"
#include "support/engine_process.h"
#include "support/scratch.h"

namespace {

std::vector<std::string> run_with(const std::vector<std::string>& arguments, const std::vector<std::string>& commands,
                                  std::string* log = nullptr) {
    EngineProcess engine(arguments);
    for (const std::string& c : commands) engine.send(c);
    engine.send("quit");
    std::vector<std::string> lines = engine.read_all(20000);
    EXPECT_EQ(engine.wait_exit(10000), 0);
    if (log) *log = read_file(engine.dir() + "/logfile.00");
    return lines;
}

bool contains_line(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

TEST(Options, HashSizes) {
    EXPECT_TRUE(contains_line(run_with({"hash=1"}, {}), "hash size=1048576, max entries=21845, actual entries=16384"));
    EXPECT_TRUE(contains_line(run_with({"hash=64"}, {}), "hash size=67108864, max entries=1398101, actual entries=1048576"));
    for (const char* refused : {"hash=0", "hash=99999", "hash=", "hash=abc"}) {
        const std::vector<std::string> lines = run_with({refused}, {});
        EXPECT_TRUE(contains_line(lines, "hash size=134217728, max entries=2796202, actual entries=2097152")) << refused;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.rfind("Error (hash must be 1 to 2047 megabytes", 0) == 0 && l.find(refused) != std::string::npos;
        })) << refused;
    }
}

TEST(Options, OtherArgumentsAreIgnoredAndAnyLengthIsSafe) {
    const std::string huge(100000, '9');
    const std::vector<std::string> lines =
        run_with({"foo", "bar=1", "=", "hash=" + huge, "time=" + huge, std::string(100000, 'x')}, {"ping 4"});
    EXPECT_TRUE(contains_line(lines, "pong 4"));
}

TEST(Options, NoponderUntilHard) {
    // Without pondering the engine waits after its move; "hard" turns it on.
    EngineProcess engine({"noponder"});
    engine.send("st 1");
    engine.send("go");
    std::vector<std::string> seen;
    ASSERT_TRUE(engine.wait_for("move ", 10000, &seen));
    engine.send("ping 1");
    seen.clear();
    ASSERT_TRUE(engine.wait_for("pong 1", 5000, &seen));
    for (const std::string& line : seen) EXPECT_EQ(line.find("=== ANALYZING"), std::string::npos);
    engine.send("hard");
    engine.send("force");
    engine.send("usermove a7a6");
    engine.send("go");
    ASSERT_TRUE(engine.wait_for("move ", 10000));
    ASSERT_TRUE(engine.wait_for("=== ANALYZING", 5000));
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(10000), 0);
}

TEST(Ics, SecondCommandCreatesNoSecondThread) {
    std::string log;
    const std::vector<std::string> lines = run_with({}, {"ics freechess.org", "ics freechess.org", "ping 3"}, &log);
    EXPECT_TRUE(contains_line(lines, "pong 3"));
    size_t created = 0;
    for (size_t at = log.find("creating ICS thread...\n"); at != std::string::npos;
         at = log.find("creating ICS thread...\n", at + 1))
        ++created;
    EXPECT_EQ(created, 1u);
    // "ics" also switches to xboard mode: level-1 lines leave standard output.
    EXPECT_FALSE(contains_line(lines, "creating ICS thread..."));
}

TEST(Ics, RelayAsksToEndTheGameAfterSilence) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(ics_check(1000, 0, 600), 1);
    EXPECT_EQ(ics_check(1000, 400, 600), 0);  // exactly the interval: not yet
    EXPECT_EQ(ics_check(1001, 400, 600), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tellics gameend\ntellics gameend\n");
}

}  // namespace
