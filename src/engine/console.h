// SPDX-License-Identifier: GPL-3.0-or-later
// Console commands for a person at the keyboard, offered the tokens that the
// protocol handler declines while the engine is not in xboard mode.
#pragma once

// Returns 1 when the token is a console command, 0 otherwise.
int handle_console_command(const char* token);
