// SPDX-License-Identifier: GPL-3.0-or-later
// Suite files that are no suites: the runner reads them with bounded memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "suites/testsuite.h"
#include "support/engine_process.h"
#include "support/scratch.h"

namespace {

const std::string WHITE_MATES = "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#;";

std::vector<std::string> run_suite(const std::string& contents, int& status) {
    const ScratchDir dir("corvane-suite");
    write_file(dir.file("suite.epd"), contents);
    EngineProcess engine({"hash=1", "time=1", "ts=suite.epd"}, dir.path());
    std::vector<std::string> lines = engine.read_all(120000);
    status = engine.wait_exit();
    return lines;
}

// A file without line ends (a binary file given by mistake, or an endless
// device) used to be gathered into one line in memory until the allocation
// failed and the program aborted. A line longer than the limit is now skipped,
// with or without its line end, and the suite goes on.
TEST(SuiteLimits, AnOverlongLineIsSkippedNotGathered) {
    const std::string skipped =
        "a line of more than " + std::to_string(MAX_SUITE_LINE) + " characters is no suite line; skipped.";
    const std::string huge(3 * MAX_SUITE_LINE, 'x');
    const std::string almost(MAX_SUITE_LINE - 60, ' ');  // blanks before the fields, within the limit
    int status = -1;
    const std::vector<std::string> lines =
        run_suite(WHITE_MATES + "\n" + huge + "\n" + almost + WHITE_MATES + "\n" + huge, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count_line(lines, skipped), 2u);
    EXPECT_EQ(count_line(lines, "right! (1/1)"), 1u);
    EXPECT_EQ(count_line(lines, "right! (2/2)"), 1u);
    EXPECT_EQ(count_line(lines, "right: 2"), 1u);
}

}  // namespace
