// SPDX-License-Identifier: GPL-3.0-or-later
// Test entry: every test runs in a scratch working directory, so that log files
// and books the engine writes never land in the source tree. The directory is
// removed at the end, or kept (and its path printed) when a test failed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "app/startup.h"
#include "support/scratch.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const std::string dir = make_scratch_dir("corvane-unit");
    if (chdir(dir.c_str()) != 0) return 2;
    init_engine_tables();
    const int result = RUN_ALL_TESTS();
    remove_scratch_dir(dir, result != 0);
    return result;
}
