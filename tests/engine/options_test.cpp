// Command-line options and the chess-server relay.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "engine/ics.h"
#include "support/engine_process.h"
#include "support/scratch.h"

namespace {

std::vector<std::string> run_with(const std::vector<std::string>& arguments, const std::vector<std::string>& commands,
                                  std::string* log = nullptr) {
    Session run = run_session(commands, arguments);
    if (log) *log = run.log;
    return run.lines;
}

TEST(Options, HashSizes) {
    EXPECT_TRUE(has_line(run_with({"hash=1"}, {}), "hash size=1048576, max entries=21845, actual entries=16384"));
    EXPECT_TRUE(has_line(run_with({"hash=64"}, {}), "hash size=67108864, max entries=1398101, actual entries=1048576"));
    for (const char* refused : {"hash=0", "hash=99999", "hash=", "hash=abc"}) {
        const std::vector<std::string> lines = run_with({refused}, {});
        EXPECT_TRUE(has_line(lines, "hash size=134217728, max entries=2796202, actual entries=2097152")) << refused;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.rfind("Error (hash must be 1 to 2047 megabytes", 0) == 0 && l.find(refused) != std::string::npos;
        })) << refused;
    }
}

TEST(Options, OtherArgumentsAreIgnoredAndAnyLengthIsSafe) {
    const std::string huge(100000, '9');
    const std::vector<std::string> lines =
        run_with({"foo", "bar=1", "=", "hash=" + huge, "time=" + huge, std::string(100000, 'x')}, {"ping 4"});
    EXPECT_TRUE(has_line(lines, "pong 4"));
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
    EXPECT_EQ(engine.quit(), 0);
}

size_t count_in(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST(Ics, SecondCommandCreatesNoSecondThread) {
    EngineProcess engine;
    engine.send("ics freechess.org");
    engine.send("ics freechess.org");
    engine.send("ping 3");
    std::vector<std::string> seen;
    ASSERT_TRUE(engine.wait_for("pong 3", 10000, &seen));
    // The relay thread announces itself in the log (only there: "ics" also
    // switches to xboard mode). Wait for it, then give a second thread time.
    const std::string log_path = engine.dir() + "/logfile.00";
    for (int i = 0; i < 200 && count_in(read_file(log_path), "creating ICS thread...\n") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(count_in(read_file(log_path), "creating ICS thread...\n"), 1u);
    EXPECT_EQ(engine.quit(), 0);
}

TEST(Ics, DashMeansNoChessServer) {
    std::string log;
    const std::vector<std::string> lines = run_with({}, {"ics -", "ping 3", "?"}, &log);
    EXPECT_TRUE(has_line(lines, "pong 3"));
    EXPECT_FALSE(has_line(lines, "aborting search..."));  // xboard mode all the same
    EXPECT_EQ(count_in(log, "creating ICS thread"), 0u);
}

TEST(Ics, RelayAsksToEndTheGameAfterSilence) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(ics_check(1000, 0, 600), 1);
    EXPECT_EQ(ics_check(1000, 400, 600), 0);  // exactly the interval: not yet
    EXPECT_EQ(ics_check(1001, 400, 600), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tellics gameend\ntellics gameend\n");
}

}  // namespace
