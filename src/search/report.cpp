// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/report.h"

#include <atomic>

#include "engine/protocol.h"

namespace {

std::atomic<const SearchReporter*> current_reporter{&xboard_reporter};

}  // namespace

const SearchReporter& search_reporter() { return *current_reporter.load(); }

void set_search_reporter(const SearchReporter& reporter) { current_reporter = &reporter; }
