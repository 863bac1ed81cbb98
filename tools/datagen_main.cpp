// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-datagen: training positions from the modern style's self-play
// (tune/datagen.h; `corvane-datagen --help`).
#include <cstdio>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "tune/datagen.h"

int main(int argc, char** argv) {
    // --help or -h anywhere among the arguments prints the usage to stdout and exits 0 before any
    // parsing, so help works even beside flags the parser would refuse.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(datagen_usage(), stdout);
            return 0;
        }
    }
    DatagenOptions options;
    std::string error;
    // A refused flag sends the error and the usage to stderr with status 2, before the engine
    // tables are built.
    if (!parse_datagen_options(argc, argv, options, error)) {
        std::fprintf(stderr, "corvane-datagen: %s\n%s", error.c_str(), datagen_usage());
        return 2;
    }
    init_engine_tables();
    return datagen_run(options);
}
