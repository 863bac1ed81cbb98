// SPDX-License-Identifier: GPL-3.0-or-later
// The chess-server relay: while the engine plays on an Internet chess server,
// a watchdog thread asks the interface to end the game ("tellics gameend")
// after ten minutes without a command from it.
#pragma once

#include <cstdint>

constexpr int64_t ICS_SILENCE_MS = 600000;

// Starts the relay thread (detached, once per process; the caller ensures it).
void start_ics_thread();

// The thread's body: forever, sleep for the interval, then check once.
void ics_thread_main();

// One check: prints "tellics gameend" when more than `interval` milliseconds
// have passed between the last command and `now`. Returns 1 when it printed.
int ics_check(int64_t now, int64_t last_command, int64_t interval);
