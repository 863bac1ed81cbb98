// SPDX-License-Identifier: GPL-3.0-or-later
// The XBoard protocol (version 2) command handler.
#pragma once

#include "search/report.h"

// Offered every command token first. Returns 1 when the token is a protocol
// command (its arguments are read from the command input), 0 otherwise.
// Records the time of every token in last_command_time.
int handle_protocol_command(const char* token);

// The XBoard reports: the thinking lines (after "nopost" to the log only), the
// "move" line and the result lines. The reporter in use until "uci".
extern const SearchReporter xboard_reporter;

// Around a setting that the running search must not see change (the tables,
// the threads, the book, the style), outside UCI mode: the first waits until
// no search runs and holds position_lock, stopping a ponder search or an
// analysis first (the engine's own search on the clock is waited for); the
// second lets it go and starts a stopped analysis again. Main thread.
void take_position_for_setting();
void give_back_position_after_setting();
